/*
 * Builds the two panels of the module change page and makes the single switch from the first to
 * the second. Ticking the box on the precondition panel enables Continue; a click there runs
 * CheckChangePreconditions, and only a positive answer brings up the panel with the installed
 * module, the message line and Start and Stop. Nothing here goes back to the first panel. The
 * constructor builds the page, then loads the language, then takes the accessible names, and that
 * order matters because each stage reads what the one before it left.
 */
#include "frmaddin.h"

#include "checkfollow.h"
#include "formlanguage.h"
#include "instrumentlists.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace changecage {

namespace {

const QString kAborted =
    QStringLiteral("Pipetting Module change aborted.\r\n\r\nClick the 'Start' button to restart the change process.");

LanguageStrings ToolStrings() { return LanguageStrings{{1101, "Change Pipetting Module"}}; }

// The object name is more than a label for tests or styles: the constructor finds the heading
// again by "Label1".
QLabel *NamedLabel(QWidget *parent, const QString &name, const QString &caption) {
  auto *label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

} // namespace

frmAddIn::frmAddIn() : WizardFormBase(3102, ToolStrings(), kAborted) {
  LoadingScope loading(*this);
  // No answer about the exclusion counts as not excluded.
  kvxExcluded_ = IsKVXExcluded().value_or(false);
  BuildPage();
  // Runs after BuildPage, since it needs the widgets, and before the accessible names are copied,
  // so that they take the captions as they stand afterwards. The heading loses its closing colon:
  // "To calibrate using this module:" is read as "To calibrate using this module".
  LoadLanguage();
  // The two panels, one shown at a time, read as what they hold.
  if (auto *heading = fraInitial_->findChild<QLabel *>(QStringLiteral("Label1")))
    fraInitial_->setAccessibleName(heading->text().remove(QRegularExpression(QStringLiteral(":$"))));
  // The title is a child of the page and not of mainPage_, so it is searched for from Frame().
  if (auto *title = Frame()->findChild<QLabel *>(QStringLiteral("lblTitle")))
    mainPage_->setAccessibleName(title->text());
}

frmAddIn::~frmAddIn() = default;

// Both panels sit in the same layout with the same stretch. A hidden widget takes no room there,
// so whichever panel is visible fills the place above the Close row.
void frmAddIn::BuildPage() {
  QWidget *page = Frame();
  auto *layout = new QVBoxLayout(page);
  layout->addWidget(AddTitle(page, QStringLiteral("Change Pipetting Module")));

  // The preconditions lie over the page until the instrument confirms them.
  fraInitial_ = new QFrame(page);
  fraInitial_->setObjectName(QStringLiteral("fraInitial"));
  auto *initial = new QVBoxLayout(fraInitial_);
  initial->setContentsMargins(0, 0, 0, 0);
  auto *heading = NamedLabel(fraInitial_, QStringLiteral("Label1"), QStringLiteral("To calibrate using this module:"));
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  initial->addWidget(heading);
  initial->addWidget(NamedLabel(fraInitial_, QStringLiteral("Label4"),
                                QStringLiteral("1. Ensure that the Pellion is switched on and in Remote Mode")));
  initial->addWidget(NamedLabel(fraInitial_, QStringLiteral("Label2"),
                                QStringLiteral("2. Ensure that a pipette head is not installed")));
  initial->addWidget(NamedLabel(fraInitial_, QStringLiteral("Label5"),
                                QStringLiteral("3. Ensure that a Fenrix tip magazine is not installed")));
  initial->addWidget(
      NamedLabel(fraInitial_, QStringLiteral("Label6"), QStringLiteral("4. Ensure all stage locations are EMPTY")));
  // The doubled ampersand shows as one; a single one would be taken as a shortcut mark.
  chkToolInstalled_ = new QCheckBox(
      QStringLiteral("Pipette Head && Tips are NOT installed, all stage locations are empty"), fraInitial_);
  chkToolInstalled_->setObjectName(QStringLiteral("chkToolInstalled"));
  initial->addSpacing(8);
  initial->addWidget(chkToolInstalled_);
  auto *continueButton = new QPushButton(QStringLiteral("Continue"), fraInitial_);
  continueButton->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), 8));
  // Matches the unticked box; FollowCheck below keeps the two in step from then on.
  continueButton->setEnabled(false);
  auto *continueRow = new QHBoxLayout;
  continueRow->addStretch();
  continueRow->addWidget(continueButton);
  initial->addLayout(continueRow);
  initial->addStretch();
  layout->addWidget(fraInitial_, 1);

  mainPage_ = new QWidget(page);
  mainPage_->setObjectName(QStringLiteral("fraMain"));
  auto *main = new QVBoxLayout(mainPage_);
  main->setContentsMargins(0, 0, 0, 0);
  auto *current = new QHBoxLayout;
  auto *currentLabel = new QLabel(QStringLiteral("Current Module"), mainPage_);
  currentLabel->setObjectName(ControlArrayName(QStringLiteral("lblField"), 0));
  txtCurrentType_ = new QLineEdit(mainPage_);
  txtCurrentType_->setObjectName(QStringLiteral("txtCurrentType"));
  txtCurrentType_->setReadOnly(true);
  current->addWidget(currentLabel);
  current->addWidget(txtCurrentType_, 1);
  main->addLayout(current);
  QLabel *message = AddMessageLine(
      mainPage_, QStringLiteral("Please ensure that the currently installed pipette module does not have a pipette "
                                "head or tips loaded. Click the 'Start' button to begin the cage change process. You "
                                "can stop the process at any time by clicking the 'Stop' button."));
  // Reserves five text lines, so that longer step messages have room.
  message->setMinimumHeight(message->fontMetrics().height() * 5);
  main->addWidget(message, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(AddStartButton(mainPage_));
  buttons->addWidget(AddStopButton(mainPage_));
  main->addLayout(buttons);
  // Hidden before the page is measured, so the size hint below covers the first panel only. A hint
  // of 400 by 300 would give a page of 480 by 300.
  mainPage_->hide();
  layout->addWidget(mainPage_, 1);
  // The host hides its OK and Cancel: the page's own way out, on either panel.
  auto *closeRow = new QHBoxLayout;
  closeRow->addStretch();
  closeRow->addWidget(AddCloseButton(page));
  layout->addLayout(closeRow);

  FollowCheck(chkToolInstalled_, continueButton, [continueButton](bool on) { continueButton->setEnabled(on); });
  connect(continueButton, &QPushButton::clicked, this, [this] { ContinueClicked(); });
  page->resize(page->sizeHint().expandedTo(QSize(480, 260)));
}

// There is nothing to store on OK; only the host's changed mark is cleared.
void frmAddIn::SaveChanges() { SetHostChanged(false); }

// Tests the box again rather than relying on the button state. If the check fails or does not run,
// the precondition panel stays and Continue can be clicked again.
void frmAddIn::ContinueClicked() {
  if (!chkToolInstalled_->isChecked())
    return;
  bool passed = false;
  // The lambda writes to a local by reference, so it has to finish before RunClick returns;
  // `passed` starts as false, so an unfinished check never opens the main panel.
  RunClick([this, &passed] { passed = CheckChangePreconditions(); });
  if (!passed)
    return;
  // The preconditions are not asked again while the page lives.
  fraInitial_->hide();
  mainPage_->show();
}

} // namespace changecage
