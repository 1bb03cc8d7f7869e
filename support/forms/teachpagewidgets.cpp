/*
 * Builds five group boxes that take turns on the screen and ties their check boxes and Continue
 * buttons to one TeachToolPages object. A click hands the new state to that object first, and the
 * widgets are then set from what it answers, so they only mirror it. Show picks the visible page
 * and refreshes what can change on it. That object is kept by reference and the click handlers
 * hold `this`, so both must live as long as the boxes can be clicked.
 */
#include "teachpagewidgets.h"

#include "formlanguage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *NamedLabel(QWidget *parent, const QString &name, const QString &caption) {
  auto *label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

QGroupBox *Page(QWidget *frame, const QString &name) {
  auto *page = new QGroupBox(frame);
  page->setObjectName(name);
  return page;
}

QCheckBox *CheckBox(QWidget *parent, const QString &name, const QString &caption) {
  auto *box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  return box;
}

} // namespace

TeachPageWidgets::TeachPageWidgets(QWidget *frame, QVBoxLayout *layout, const TeachPageTexts &texts,
                                   const calibration::TeachButtons &buttons, calibration::TeachToolPages &pages,
                                   const AddButton &addButton)
    : buttons_(buttons), pages_(pages) {
  // The stretch before the button pushes it to the end of its row, and the one after the row keeps
  // the page's content at the top. Nothing is connected to the button here; a page whose button
  // depends on a check keeps the returned pointer.
  const auto continueRow = [&addButton](QGroupBox *page, QVBoxLayout *box, int index, const QString &caption) {
    auto *row = new QHBoxLayout;
    row->addStretch();
    QAbstractButton *button = addButton(page, index, caption);
    row->addWidget(button);
    box->addLayout(row);
    box->addStretch();
    return button;
  };
  const QString kContinue = QStringLiteral("Continue");

  fraInitial = Page(frame, QStringLiteral("fraInitial"));
  auto *initial = new QVBoxLayout(fraInitial);
  initial->addWidget(NamedLabel(fraInitial, QStringLiteral("lblInitial"),
                                QStringLiteral("Please ensure that the Pellion is switched on and is in Remote Mode "
                                               "before you continue with this calibration.")));
  continueRow(fraInitial, initial, buttons.InitialContinue, kContinue);

  fraWarning = Page(frame, QStringLiteral("fraWarning"));
  auto *warning = new QVBoxLayout(fraWarning);
  warning->addWidget(NamedLabel(fraWarning, QStringLiteral("lblWarning_0"), texts.Warning0));
  warning->addWidget(NamedLabel(fraWarning, QStringLiteral("lblWarning_1"), texts.Warning1));
  chkToolInstalled = CheckBox(fraWarning, QStringLiteral("chkToolInstalled"), texts.Installed);
  chkToolUninstalled = CheckBox(fraWarning, QStringLiteral("chkToolUninstalled"), texts.Uninstalled);
  warning->addWidget(chkToolInstalled);
  warning->addWidget(chkToolUninstalled);
  warningContinue_ = continueRow(fraWarning, warning, buttons.WarningContinue, kContinue);
  // Stays off until the pages object allows it: ChecksChanged asks after each click and whenever
  // Show brings this page up.
  warningContinue_->setEnabled(false);
  // Uses clicked, which setChecked does not emit, so ChecksChanged can set both boxes without
  // coming back in here. With toggled, each correction would be handed on as a new choice.
  QObject::connect(chkToolInstalled, &QCheckBox::clicked, fraWarning, [this](bool on) {
    pages_.SetToolInstalled(on);
    ChecksChanged();
  });
  QObject::connect(chkToolUninstalled, &QCheckBox::clicked, fraWarning, [this](bool on) {
    pages_.SetToolUninstalled(on);
    ChecksChanged();
  });

  fraEject = Page(frame, QStringLiteral("fraEject"));
  auto *eject = new QVBoxLayout(fraEject);
  // Made without text, as are the next label and the check box: Show fills them from
  // pages_.Texts().
  lblContinue0 = NamedLabel(fraEject, ControlArrayName(QStringLiteral("lblContinue"), 0), QString());
  lblContinue1 = NamedLabel(fraEject, ControlArrayName(QStringLiteral("lblContinue"), 1), QString());
  chkStageEmpty = CheckBox(fraEject, QStringLiteral("chkStageEmpty"), QString());
  eject->addWidget(lblContinue0);
  eject->addWidget(lblContinue1);
  eject->addWidget(chkStageEmpty);
  ejectContinue_ = continueRow(fraEject, eject, buttons.EjectContinue, kContinue);
  ejectContinue_->setEnabled(false);
  QObject::connect(chkStageEmpty, &QCheckBox::clicked, fraEject, [this](bool on) {
    pages_.SetStageEmpty(on);
    ejectContinue_->setEnabled(pages_.ContinueEnabled(buttons_.EjectContinue));
  });

  fraDoEject = Page(frame, QStringLiteral("fraDoEject"));
  auto *doEject = new QVBoxLayout(fraDoEject);
  lblEjecting = NamedLabel(fraDoEject, QStringLiteral("lblEjecting"), QString());
  doEject->addWidget(lblEjecting);
  continueRow(fraDoEject, doEject, buttons.EjectStop, QStringLiteral("Stop"));

  fraEjectDone = Page(frame, QStringLiteral("fraEjectDone"));
  auto *done = new QVBoxLayout(fraEjectDone);
  done->addWidget(NamedLabel(fraEjectDone, QStringLiteral("lblEjectDone"), texts.EjectDone));
  continueRow(fraEjectDone, done, buttons.EjectDoneContinue, kContinue);

  // The order here is the order down the layout. None is hidden yet, so Show has to run before one
  // page stands alone.
  for (QGroupBox *page : {fraInitial, fraWarning, fraEject, fraDoEject, fraEjectDone})
    layout->addWidget(page);
}

// Sets both boxes from the pages object, whichever was clicked, so that neither shows a state it
// does not hold.
void TeachPageWidgets::ChecksChanged() {
  chkToolInstalled->setChecked(pages_.ToolInstalled());
  chkToolUninstalled->setChecked(pages_.ToolUninstalled());
  warningContinue_->setEnabled(pages_.ContinueEnabled(buttons_.WarningContinue));
}

void TeachPageWidgets::Show(calibration::TeachPage page) {
  using calibration::TeachPage;
  fraInitial->setVisible(page == TeachPage::Initial);
  fraWarning->setVisible(page == TeachPage::Warning);
  fraEject->setVisible(page == TeachPage::Eject);
  fraDoEject->setVisible(page == TeachPage::DoEject);
  fraEjectDone->setVisible(page == TeachPage::EjectDone);
  if (page == TeachPage::Warning)
    ChecksChanged();
  // The texts and the check are read anew on each showing; a change to them while the page is up
  // appears only after another call.
  if (page == TeachPage::Eject) {
    lblContinue0->setText(pages_.Texts().Continue0);
    lblContinue1->setText(pages_.Texts().Continue1);
    chkStageEmpty->setText(pages_.Texts().StageEmpty);
    chkStageEmpty->setChecked(pages_.StageEmpty());
    ejectContinue_->setEnabled(pages_.ContinueEnabled(buttons_.EjectContinue));
  }
  if (page == TeachPage::DoEject)
    lblEjecting->setText(pages_.Texts().Ejecting);
}
