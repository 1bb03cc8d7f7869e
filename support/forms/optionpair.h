#pragma once
// Two option buttons that exclude each other, yet may both be off: a stored
// command can choose neither, which Qt's exclusive groups cannot show.

#include <functional>

class QRadioButton;
class QObject;

// Choosing one clears the other; a click on a chosen option keeps it chosen.
// `changed` runs after every change of either button, the form's handler
// (enabling rules, then marking the command changed). The connections live
// as long as `context`.
void KeepOptionsApart(QRadioButton *first, QRadioButton *second, QObject *context, std::function<void()> changed);

// Makes the two one group of options to the keyboard (one Tab stop, the
// arrow keys between them) without the toolkit keeping them exclusive. The
// group lives as long as `context`.
void MarkOptionPair(QRadioButton *first, QRadioButton *second, QObject *context);
