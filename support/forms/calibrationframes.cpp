/*
 * Builds the widgets of the calibration pages and keeps the teach-tool pages in step with a
 * TeachToolPages object. The build functions return structs of pointers to widgets placed under
 * the given Qt parents, and hand each button with its index to the caller's ButtonAdder; button
 * clicks are not handled here. TeachToolFrames passes check box changes on to the pages object,
 * then asks it whether Continue may be pressed. Its constructor hides no page, so Show has to run
 * before the pages are seen and again at each page change.
 */
#include "calibrationframes.h"

#include "calibrationwidgets.h"
#include "formlanguage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace calibration {

namespace {

QLabel *NamedLabel(QWidget *parent, const QString &name, const QString &caption) {
  return PageLabel(parent, name, caption);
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

namespace {

// The button starts without a parent: `add` is told the intended one, and placing the returned
// button in a layout is left to the caller.
QAbstractButton *PushButton(QWidget *parent, int index, const QString &caption, const ButtonAdder &add) {
  auto *button = new QPushButton(caption);
  add(parent, index, button);
  return button;
}

} // namespace

QPushButton *AddContinueRow(QWidget *page, QVBoxLayout *box, int index, const QString &caption,
                            const ButtonAdder &add) {
  auto *row = new QHBoxLayout;
  row->addStretch();
  auto *push = new QPushButton(caption);
  add(page, index, push);
  row->addWidget(push);
  box->addLayout(row);
  // Takes the spare height, which keeps the row directly below the content; anything added to
  // `box` later would land beneath the gap.
  box->addStretch();
  return push;
}

JogFrames BuildJogFrames(QWidget *frame, const ButtonAdder &add, const XYJogNames &names) {
  const auto arrow = [&add](QWidget *parent, int index, Qt::ArrowType type, const QString &name) {
    QAbstractButton *button = ArrowButton(type, name);
    add(parent, index, button);
    return button;
  };
  JogFrames f;
  f.Stage = new QGroupBox(names.Caption, frame);
  f.Stage->setObjectName(QStringLiteral("fraStage"));
  auto *stage = new QGridLayout(f.Stage);
  f.XYStep = JogStepList(f.Stage, names.StepList);
  stage->addWidget(FieldLabel(f.Stage, 26, QStringLiteral("Step size")), 0, 0);
  stage->addWidget(f.XYStep, 0, 1, 1, 2);
  // "Move Stage (X and Y)" gives "Move Stage Back (Y)", "Move Stage Left (X)",
  // ...: the upper arrow moves away from the operator, the lower one towards.
  const QString move = names.Caption.left(names.Caption.indexOf(QStringLiteral(" (")));
  // With the default names, "Left" and "SD X" give "Move Serial Dilute Axis Left (SD X)". A
  // caption without " (" is used whole, because indexOf then gives -1 and left takes that as
  // everything.
  const auto named = [&move](const char *direction, const QString &axis) {
    return QStringLiteral("%1 %2 (%3)").arg(move, QLatin1String(direction), axis);
  };
  stage->addWidget(arrow(f.Stage, 12, Qt::UpArrow, named("Back", names.YCaption)), 1, 1);
  stage->addWidget(arrow(f.Stage, 13, Qt::LeftArrow, named("Left", names.XCaption)), 2, 0);
  stage->addWidget(arrow(f.Stage, 14, Qt::RightArrow, named("Right", names.XCaption)), 2, 2);
  stage->addWidget(arrow(f.Stage, 15, Qt::DownArrow, named("Forward", names.YCaption)), 3, 1);
  f.XCurrent = PositionBox(f.Stage, names.XBox);
  f.YCurrent = PositionBox(f.Stage, names.YBox);
  // Label indexes count within lblField and button indexes within the array `add` fills, so label
  // 13 and arrow 13 do not clash.
  stage->addWidget(FieldLabel(f.Stage, 13, names.XCaption), 4, 0);
  stage->addWidget(f.XCurrent, 4, 1, 1, 2);
  stage->addWidget(FieldLabel(f.Stage, 15, names.YCaption), 5, 0);
  stage->addWidget(f.YCurrent, 5, 1, 1, 2);
  stage->addWidget(PushButton(f.Stage, 4, QStringLiteral("Save"), add), 6, 2);
  // Has to follow the addWidget calls, as it reads the finished grid. It pairs rows 0, 4 and 5;
  // the arrow rows have no label in column 0 and are passed over.
  NameByLabels(stage);
  // The page shows the location's reference X and Y and a step size for Z
  // beside these: the current position and the frame's step size read
  // apart from them ("Current X", "Stage step size").
  f.XCurrent->setAccessibleName(QStringLiteral("Current ") + names.XCaption);
  f.YCurrent->setAccessibleName(QStringLiteral("Current ") + names.YCaption);
  // Drops the first five characters, so the caption has to begin with "Move ": "Move Stage"
  // becomes "Stage step size".
  f.XYStep->setAccessibleName(move.mid(QStringLiteral("Move ").size()) + QStringLiteral(" step size"));

  f.ZAxis = new QGroupBox(QStringLiteral("Move Z Axis"), frame);
  f.ZAxis->setObjectName(QStringLiteral("fraZAxis"));
  auto *zAxis = new QGridLayout(f.ZAxis);
  f.ZStep = JogStepList(f.ZAxis, QStringLiteral("cboZStep"));
  zAxis->addWidget(FieldLabel(f.ZAxis, 16, QStringLiteral("Step size")), 0, 0);
  zAxis->addWidget(f.ZStep, 0, 1);
  zAxis->addWidget(arrow(f.ZAxis, 6, Qt::UpArrow, QStringLiteral("Move Z Axis Up")), 1, 1);
  zAxis->addWidget(arrow(f.ZAxis, 9, Qt::DownArrow, QStringLiteral("Move Z Axis Down")), 2, 1);
  f.ZCurrent = PositionBox(f.ZAxis, QStringLiteral("txtZCurrentStep"));
  zAxis->addWidget(FieldLabel(f.ZAxis, 28, QStringLiteral("Z")), 3, 0);
  zAxis->addWidget(f.ZCurrent, 3, 1);
  // Row 4 holds no widget; its stretch absorbs the spare height and keeps rows 0 to 3 together at
  // the top.
  zAxis->setRowStretch(4, 1);
  NameByLabels(zAxis);
  // An explicit accessible name takes precedence over the buddy label set just above.
  f.ZStep->setAccessibleName(QStringLiteral("Z step size"));
  f.ZCurrent->setAccessibleName(QStringLiteral("Current Z"));
  return f;
}

// Fills a group box the caller made, which must not have a layout yet, since Qt does not install a
// second one.
PositionFrame BuildPositionFrame(QGroupBox *frame, const PositionFrameLayout &layout, const ButtonAdder &add) {
  PositionFrame f;
  auto *grid = new QGridLayout(frame);
  f.List = new QComboBox(frame);
  f.List->setObjectName(layout.List);
  // Without a name `Head` stays null, which also leaves out its row below.
  if (!layout.HeadBox.isEmpty())
    f.Head = PositionBox(frame, layout.HeadBox);
  f.XReference = PositionBox(frame, layout.XBox);
  f.YReference = PositionBox(frame, layout.YBox);
  // Counts rows so that the lower ones close up: X and Y land in rows 2 and 3 with a Head box, in
  // 1 and 2 without.
  int row = 0;
  grid->addWidget(FieldLabel(frame, 50, layout.ListCaption), row, 0);
  grid->addWidget(f.List, row++, 1, 1, 2);
  if (f.Head) {
    grid->addWidget(FieldLabel(frame, 4, QStringLiteral("Head")), row, 0);
    grid->addWidget(f.Head, row++, 1, 1, 2);
  }
  grid->addWidget(FieldLabel(frame, 1, layout.XCaption), row, 0);
  grid->addWidget(f.XReference, row, 1);
  grid->addWidget(FieldLabel(frame, 3, QStringLiteral("steps")), row++, 2);
  grid->addWidget(FieldLabel(frame, 0, layout.YCaption), row, 0);
  grid->addWidget(f.YReference, row, 1);
  grid->addWidget(FieldLabel(frame, 2, QStringLiteral("steps")), row, 2);
  auto *actions = new QVBoxLayout;
  for (const auto &[index, caption] : layout.Buttons)
    actions->addWidget(PushButton(frame, index, caption, add));
  // Spans rows 0 to 3, enough for the longest form: list, Head, X and Y.
  grid->addLayout(actions, 0, 3, 4, 1);
  // This is an absolute grid row, so the right value depends on Head: the first row below Y is 4
  // with it and 3 without.
  if (layout.StretchRow >= 0)
    grid->setRowStretch(layout.StretchRow, 1);
  NameByLabels(grid);
  return f;
}

// The check box handlers hold `this`, and `pages` is kept by reference. Both objects therefore
// have to stay alive, and this one at the same address, for as long as the boxes can change. `add`
// is used only during construction.
TeachToolFrames::TeachToolFrames(QWidget *frame, QVBoxLayout *layout, TeachToolPages &pages,
                                 const TeachButtons &buttons, const ButtonAdder &add, const TeachLabelNames &names,
                                 const TeachPageTexts &texts)
    : pages_(pages), buttons_(buttons) {
  const auto continueRow = [&add](QGroupBox *page, QVBoxLayout *box, int index, const QString &caption) {
    return AddContinueRow(page, box, index, caption, add);
  };

  initial_ = Page(frame, QStringLiteral("fraInitial"));
  auto *initial = new QVBoxLayout(initial_);
  initial->addWidget(NamedLabel(initial_, names.Initial,
                                QStringLiteral("Please ensure that the Pellion is switched on and is in Remote Mode "
                                               "before you continue with this calibration.")));
  continueRow(initial_, initial, buttons.InitialContinue, QStringLiteral("Continue"));

  warning_ = Page(frame, QStringLiteral("fraWarning"));
  auto *warning = new QVBoxLayout(warning_);
  warning->addWidget(NamedLabel(warning_, names.Warning0, texts.Warning0));
  warning->addWidget(NamedLabel(warning_, names.Warning1, texts.Warning1));
  toolInstalled_ = CheckBox(warning_, QStringLiteral("chkToolInstalled"), texts.Installed);
  toolUninstalled_ = CheckBox(warning_, QStringLiteral("chkToolUninstalled"), texts.Uninstalled);
  warning->addWidget(toolInstalled_);
  warning->addWidget(toolUninstalled_);
  warningContinue_ = continueRow(warning_, warning, buttons.WarningContinue, QStringLiteral("Continue"));
  warningContinue_->setEnabled(false);
  // The boxes follow their state however it changes (a click, the keyboard,
  // an assistive tool's Toggle), not only a click: a box ticked any other
  // way left Continue disabled and the pages unaware, so the next click
  // took the tick away again.
  QObject::connect(toolInstalled_, &QCheckBox::toggled, warning_, [this](bool on) {
    // The pages object hears of the change first; ChecksChanged then reads both boxes back from
    // it, so whatever it decided about the other box shows too.
    pages_.SetToolInstalled(on);
    ChecksChanged();
  });
  QObject::connect(toolUninstalled_, &QCheckBox::toggled, warning_, [this](bool on) {
    pages_.SetToolUninstalled(on);
    ChecksChanged();
  });

  eject_ = Page(frame, QStringLiteral("fraEject"));
  auto *eject = new QVBoxLayout(eject_);
  continue0_ = NamedLabel(eject_, ControlArrayName(QStringLiteral("lblContinue"), 0), QString());
  continue1_ = NamedLabel(eject_, ControlArrayName(QStringLiteral("lblContinue"), 1), QString());
  // Captioned for the stage the head goes to as the page is shown; until
  // then with the one it goes to without a slider, so that it never stands
  // without a name.
  stageEmpty_ = CheckBox(eject_, QStringLiteral("chkStageEmpty"), EjectPageTexts(2).StageEmpty);
  eject->addWidget(continue0_);
  eject->addWidget(continue1_);
  eject->addWidget(stageEmpty_);
  ejectContinue_ = continueRow(eject_, eject, buttons.EjectContinue, QStringLiteral("Continue"));
  ejectContinue_->setEnabled(false);
  QObject::connect(stageEmpty_, &QCheckBox::toggled, eject_, [this](bool on) {
    pages_.SetStageEmpty(on);
    ejectContinue_->setEnabled(pages_.ContinueEnabled(buttons_.EjectContinue));
  });

  doEject_ = Page(frame, QStringLiteral("fraDoEject"));
  auto *doEject = new QVBoxLayout(doEject_);
  ejecting_ = NamedLabel(doEject_, QStringLiteral("lblEjecting"), QString());
  doEject->addWidget(ejecting_);
  continueRow(doEject_, doEject, buttons.EjectStop, QStringLiteral("Stop"));

  ejectDone_ = Page(frame, QStringLiteral("fraEjectDone"));
  auto *done = new QVBoxLayout(ejectDone_);
  done->addWidget(NamedLabel(ejectDone_, names.EjectDone, texts.EjectDone));
  continueRow(ejectDone_, done, buttons.EjectDoneContinue, QStringLiteral("Continue"));

  // The list order is the order in the layout. A hidden page takes no room there, so the visible
  // one moves up into its place.
  for (QGroupBox *page : {initial_, warning_, eject_, doEject_, ejectDone_})
    layout->addWidget(page);
}

void TeachToolFrames::ChecksChanged() {
  // The boxes show what the pages hold; showing it is no tick of its own.
  const QSignalBlocker installed(toolInstalled_);
  // Without the blockers, a setChecked that changes a box would raise `toggled`, whose handler
  // sets the pages and calls this method again. Both lift on return.
  const QSignalBlocker uninstalled(toolUninstalled_);
  toolInstalled_->setChecked(pages_.ToolInstalled());
  toolUninstalled_->setChecked(pages_.ToolUninstalled());
  warningContinue_->setEnabled(pages_.ContinueEnabled(buttons_.WarningContinue));
}

// Move the pages object on before calling this: captions and ticks are read from it at once, and a
// text that changes afterwards stays unseen until the next call. The calibration frames are hidden
// for every other page.
void TeachToolFrames::Show(TeachPage page, std::initializer_list<QWidget *> calibrationFrames) {
  initial_->setVisible(page == TeachPage::Initial);
  warning_->setVisible(page == TeachPage::Warning);
  eject_->setVisible(page == TeachPage::Eject);
  doEject_->setVisible(page == TeachPage::DoEject);
  ejectDone_->setVisible(page == TeachPage::EjectDone);
  for (QWidget *frame : calibrationFrames)
    frame->setVisible(page == TeachPage::Calibration);
  if (page == TeachPage::Warning)
    ChecksChanged();
  if (page == TeachPage::Eject) {
    continue0_->setText(pages_.Texts().Continue0);
    continue1_->setText(pages_.Texts().Continue1);
    stageEmpty_->setText(pages_.Texts().StageEmpty);
    const QSignalBlocker quiet(stageEmpty_);
    stageEmpty_->setChecked(pages_.StageEmpty());
    // The blocked `toggled` handler does not run for the setChecked above, so Continue is brought
    // up to date here.
    ejectContinue_->setEnabled(pages_.ContinueEnabled(buttons_.EjectContinue));
  }
  if (page == TeachPage::DoEject)
    ejecting_->setText(pages_.Texts().Ejecting);
}

} // namespace calibration
