#pragma once
// The controls the calibration tools' pages are made of: the title, labels,
// the read-only position boxes, the jog step lists and the buttons of the
// cmdButton array.

#include <QString>

class QAbstractButton;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace calibration {

// The tool's title above its pages ("lblTitle").
QLabel *TitleLabel(QWidget *parent, const QString &text);
// A word-wrapped label named `name`.
QLabel *PageLabel(QWidget *parent, const QString &name, const QString &caption);
// Element `index` of the label array lblField.
QLabel *FieldLabel(QWidget *parent, int index, const QString &caption);
// A read-only box for a position.
QLineEdit *PositionBox(QWidget *parent, const QString &name);
// A jog step list: "0.1 mm", "1 mm", "10 mm", "100 mm".
QComboBox *JogStepList(QWidget *parent, const QString &name);
// An arrow button of the jog arrows; `name` is what a screen reader says of
// it: the movement, its direction and the axis ("Move Stage Left (X)").
QAbstractButton *ArrowButton(Qt::ArrowType type, const QString &name);
// Each label in the first column of `grid` names the control beside it in
// the second (its buddy): a screen reader says the label's caption, not the
// caption of the group the control stands in.
void NameByLabels(QGridLayout *grid);

} // namespace calibration
