/*
 * Builds a two-option choice from bare radio buttons with separate text labels, and does the work
 * of keeping the two exclusive itself. Build parents every widget to the frame, which therefore
 * owns them, and returns a struct of plain pointers that is valid only while those widgets live.
 * Clicks reach the caller through the handlers connected in Build, while Set bypasses them because
 * setChecked does not emit clicked.
 */
#include "continueoptions.h"

#include "formlanguage.h"
#include "optionpair.h"
#include "twips.h"

#include <QLabel>
#include <QRadioButton>

namespace {
// The text given here is a fallback: LoadFormLanguage finds the label by its name, such as
// lblField_3, and replaces the text if the language has a string for it.
QLabel *FieldLabel(QWidget *frame, int index, const char *text) {
  auto *label = new QLabel(QString::fromLatin1(text), frame);
  label->setObjectName(ControlArrayName(QStringLiteral("lblField"), index));
  return label;
}
} // namespace

ContinueOptions ContinueOptions::Build(QWidget *frame, int top, const std::function<void()> &changed) {
  ContinueOptions o;
  o.Heading = FieldLabel(frame, 3, "Continue");
  PlaceInTwips(o.Heading, 720, top, 1095, 255);
  o.Manual = new QRadioButton(frame);
  o.Manual->setObjectName(QStringLiteral("optManual"));
  PlaceInTwips(o.Manual, 1800, top, 255, 255);
  o.ManualText = FieldLabel(frame, 5, "Wait for user");
  PlaceInTwips(o.ManualText, 2265, top, 3495, 255);
  o.Automatic = new QRadioButton(frame);
  o.Automatic->setObjectName(QStringLiteral("optAutomatic"));
  PlaceInTwips(o.Automatic, 1800, top + 480, 255, 255);
  o.AutomaticText = FieldLabel(frame, 6, "Automatic (using tip and door sensors)");
  PlaceInTwips(o.AutomaticText, 2265, top + 480, 3495, 255);
  // A stored command may name neither option, so the page keeps them apart
  // by hand: a click selects one and clears the other.
  o.Manual->setAutoExclusive(false);
  o.Automatic->setAutoExclusive(false);
  MarkOptionPair(o.Manual, o.Automatic, frame);
  QRadioButton *manual = o.Manual;
  QRadioButton *automatic = o.Automatic;
  // The pointers are captured by value because o is a local of Build. With the frame as context,
  // the connection ends when the frame is destroyed.
  QObject::connect(manual, &QRadioButton::clicked, frame, [manual, automatic, changed] {
    // Without auto-exclusion, clicking a checked button unchecks it, so it is checked again here.
    manual->setChecked(true);
    automatic->setChecked(false);
    if (changed)
      changed();
  });
  QObject::connect(automatic, &QRadioButton::clicked, frame, [manual, automatic, changed] {
    automatic->setChecked(true);
    manual->setChecked(false);
    if (changed)
      changed();
  });
  return o;
}

void ContinueOptions::Enable(bool enabled) const {
  for (QWidget *w :
       {static_cast<QWidget *>(Heading), static_cast<QWidget *>(Manual), static_cast<QWidget *>(ManualText),
        static_cast<QWidget *>(Automatic), static_cast<QWidget *>(AutomaticText)})
    w->setEnabled(enabled);
}

void ContinueOptions::Set(bool manual, bool automatic) const {
  Manual->setChecked(manual);
  Automatic->setChecked(automatic);
}
