#pragma once
// The short text naming the installed pipetting head and tips, shown in the
// main window's toolbar.

#include <QString>

#include <functional>

class QObject;

// Reads <data folder>/<module>.ini: [HeadType] and [TipType] Installed with
// their Item<n>, or, with no head type installed, the [Pipettor] item that
// [Pipettor] Default names. Each text is the first field of its item
// without double quotes.
QString GetPipettorDescription(const QString &sModule);

// Keeps the text in step with the file: `changed` runs whenever
// <data folder>/<module>.ini is written, by whichever part of the program
// (a tool, a wizard, the driver on connecting) and while any window stays
// open. The watch lives as a child of `owner`; a later call for the same
// owner moves it to another module.
void FollowPipettorFile(QObject *owner, const QString &sModule, std::function<void()> changed);
