#include "frmcmd.h"

#include "checkfollow.h"
#include "cmdfields.h"
#include "fields.h"
#include "formlanguage.h"
#include "imagecombo.h"
#include "instrumentlists.h"
#include "keyboardaccess.h"
#include "listhelpers.h"
#include "move.h"
#include "movepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QTableWidget>

namespace move {

namespace {

const LanguageStrings &MoveStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::Move, {{1406, "Move to"}});
  return table;
}

// The captions of the fields that have one, by key.
const QList<std::pair<const char *, const char *>> &FieldCaptions() {
  static const QList<std::pair<const char *, const char *>> captions = {
      {"cboPosition", "Position"},
      {"chkStageRiser", "Use stage riser"},
      {"cboStageRiser", "Stage riser type"},
      {"cboVesselType", "Vessel type"},
      {"cboPipetteModule", "Pipette Module"},
      {"cboHeadType", "Head Type"},
      {"optByIncrement", "By Incremental movements"},
      {"cboIncrSequence", "Direction"},
      {"cboRowStart", "Row Start"},
      {"cboRowEnd", "Row End"},
      {"cboRowIncrement", "Row Step"},
      {"cboColumnStart", "Column Start"},
      {"cboColumnEnd", "Column End"},
      {"cboColumnIncrement", "Column Step"},
      {"optByWell", "By Well"},
      {"SequenceList", "Well sequence"},
      {"CurrentIndex", "Current Index"},
  };
  return captions;
}

QComboBox *DropDownList(QWidget *parent, const char *name) {
  auto *combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->setEditable(false); // entries can only be picked
  return combo;
}

} // namespace

// The picture of a pattern: its walk over three by three wells.
QIcon PatternIcon(const QString &key) {
  static QHash<QString, QIcon> drawn;
  if (const auto found = drawn.constFind(key); found != drawn.cend())
    return *found;
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool top = key.startsWith(u'T'), left = key.mid(1, 1) == u"L";
  const QStringList wells =
      WalkPattern(key, top ? 1 : 3, top ? 3 : 1, 1, left ? 1 : 3, left ? 3 : 1, 1).split(u',', Qt::SkipEmptyParts);
  QPolygonF path;
  for (const QString &well : wells)
    if (const auto at = ParseWellName(well))
      path << QPointF(3 + 5 * at->Column, 3 + 5 * at->Row);
  painter.setPen(QPen(Qt::darkBlue, 1.2));
  painter.drawPolyline(path);
  if (!path.isEmpty()) {
    painter.setBrush(Qt::red);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(path.first(), 2, 2);
  }
  painter.end();
  return drawn[key] = QIcon(pixmap);
}

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::Move, MoveStrings()) {
  setHelpContextID(9003);
  QWidget *frame = Frame();
  auto *grid = new QGridLayout(frame);

  const auto [picture, title] = AddTitle(frame, QStringLiteral("Move to Position"));
  grid->addWidget(picture, 0, 0);
  grid->addWidget(title, 0, 1, 1, 3);

  int row = 1;
  const auto addRow = [&](QWidget *label, QWidget *control, QWidget *box = nullptr) {
    if (box)
      grid->addWidget(box, row, 0, Qt::AlignRight);
    grid->addWidget(label, row, 1);
    grid->addWidget(control, row, 2, 1, 2);
    ++row;
  };
  addRow(AddFieldLabel(frame, 6, "Stage Position"), DropDownList(frame, "cboPosition"));
  auto *riserBox = new QCheckBox(frame);
  riserBox->setObjectName(QStringLiteral("chkStageRiser"));
  // The box switches the riser on; the list beside it, named by the row's
  // caption, picks which one. Each is told apart by name.
  riserBox->setAccessibleName(QStringLiteral("Use stage riser"));
  addRow(AddFieldLabel(frame, 5, "Stage Riser"), DropDownList(frame, "cboStageRiser"), riserBox);
  addRow(AddFieldLabel(frame, 8, "Vessel Type"), DropDownList(frame, "cboVesselType"));
  addRow(AddFieldLabel(frame, 13, "Pipette Module"), DropDownList(frame, "cboPipetteModule"));
  addRow(AddFieldLabel(frame, 3, "Head"), DropDownList(frame, "cboHeadType"));

  auto *wells = new QGroupBox(frame);
  wells->setObjectName(QStringLiteral("fraWells"));
  auto *wellGrid = new QGridLayout(wells);
  wellGrid->addWidget(AddFieldLabel(wells, 7, "Well Selection"), 0, 0, 1, 6);
  auto *byIncrement = new QRadioButton(QStringLiteral("Incremental"), wells);
  byIncrement->setObjectName(QStringLiteral("optByIncrement"));
  auto *pattern = new ImageCombo(wells);
  pattern->setObjectName(QStringLiteral("cboIncrSequence"));
  wellGrid->addWidget(byIncrement, 1, 0);
  wellGrid->addWidget(pattern, 1, 1, 1, 5);
  wellGrid->addWidget(AddFieldLabel(wells, 2, "Row"), 2, 0);
  wellGrid->addWidget(DropDownList(wells, "cboRowStart"), 2, 1);
  wellGrid->addWidget(AddFieldLabel(wells, 0, "to"), 2, 2);
  wellGrid->addWidget(DropDownList(wells, "cboRowEnd"), 2, 3);
  wellGrid->addWidget(AddFieldLabel(wells, 1, "Step"), 2, 4);
  wellGrid->addWidget(DropDownList(wells, "cboRowIncrement"), 2, 5);
  wellGrid->addWidget(AddFieldLabel(wells, 10, "Column"), 3, 0);
  wellGrid->addWidget(DropDownList(wells, "cboColumnStart"), 3, 1);
  wellGrid->addWidget(AddFieldLabel(wells, 9, "to"), 3, 2);
  wellGrid->addWidget(DropDownList(wells, "cboColumnEnd"), 3, 3);
  wellGrid->addWidget(AddFieldLabel(wells, 11, "Step"), 3, 4);
  wellGrid->addWidget(DropDownList(wells, "cboColumnIncrement"), 3, 5);
  auto *byWell =
      new QRadioButton(QStringLiteral("Individual Wells (click well location in grid to select/deselect)"), wells);
  byWell->setObjectName(QStringLiteral("optByWell"));
  wellGrid->addWidget(byWell, 4, 0, 1, 6);
  auto *wellTable = new QTableWidget(wells);
  wellTable->setObjectName(QStringLiteral("flxWellSelect"));
  wellGrid->addWidget(wellTable, 5, 0, 1, 6);
  // "Row [1] to [8] Step [1]": the lists after the first are named with
  // their row, and the grid of wells after the option that shows it.
  for (const auto &[list, spoken] :
       {std::pair{"cboRowEnd", "Row to"}, std::pair{"cboRowIncrement", "Row step"},
        std::pair{"cboColumnEnd", "Column to"}, std::pair{"cboColumnIncrement", "Column step"}})
    wells->findChild<QWidget *>(QLatin1String(list))->setAccessibleName(QLatin1String(spoken));
  wellTable->setAccessibleName(QStringLiteral("Individual Wells"));
  // The pattern list says what it holds: beside the option it would read as
  // a second "Incremental".
  pattern->setAccessibleName(QStringLiteral("Direction"));
  // The arrow keys go from well to well; Tab leaves the grid for the page.
  wellTable->setTabKeyNavigation(false);
  // Space or Enter picks or drops the well the arrow keys stand on, as a
  // click on it does.
  keyboardaccess::OnKeyPress(*wellTable, [this, wellTable](const QKeyEvent &key) {
    const bool pick = keyboardaccess::IsEnterKey(key) ||
                      (key.key() == Qt::Key_Space && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier);
    const int row = wellTable->currentRow();
    const int column = wellTable->currentColumn();
    if (!pick || row < 1 || column < 1 || !IsChecked("optByWell"))
      return false;
    WellGridClick(row, column);
    return true;
  });
  auto *sequence = new QLineEdit(wells);
  sequence->setObjectName(QStringLiteral("txtSequence"));
  wellGrid->addWidget(sequence, 6, 0, 1, 6);
  grid->addWidget(wells, row, 0, 1, 4);
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(3, 1);
  byIncrement->setChecked(true);

  riserBox->setTristate(true);
  // Nothing reads a typed text back: the list is made by the pattern or the grid.
  sequence->setReadOnly(true);
  // The label row and column are cells of the grid (row 0, column 0) so that
  // a well keeps its own row and column numbers; the headers show the same
  // labels and, unlike cells, stay in view while a large plate scrolls.
  for (QHeaderView *header : {wellTable->horizontalHeader(), wellTable->verticalHeader()}) {
    header->setSectionsClickable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignCenter);
  }
  wellTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A picked well shows its "x"; a highlighted cell would look picked too.
  wellTable->setSelectionMode(QAbstractItemView::NoSelection);
  wellTable->setRowCount(1);
  wellTable->setColumnCount(1);
  wellTable->setRowHidden(0, true);
  wellTable->setColumnHidden(0, true);

  const auto on = [frame](auto *sender, auto signal, auto handler) {
    QObject::connect(sender, signal, frame, handler);
  };
  on(Combo("cboPosition"), &QComboBox::currentIndexChanged, [this] { PositionClick(); });
  on(Combo("cboVesselType"), &QComboBox::currentIndexChanged, [this] { VesselTypeClick(); });
  on(Combo("cboPipetteModule"), &QComboBox::currentIndexChanged, [this] { PipetteModuleClick(); });
  on(Combo("cboHeadType"), &QComboBox::currentIndexChanged, [this] { HeadTypeClick(); });
  on(Combo("cboStageRiser"), &QComboBox::currentIndexChanged, [this] { StageRiserClick(); });
  for (const char *name :
       {"cboRowStart", "cboRowEnd", "cboRowIncrement", "cboColumnStart", "cboColumnEnd", "cboColumnIncrement"})
    on(Combo(name), &QComboBox::currentIndexChanged, [this] { RangeClick(); });
  on(pattern, &QComboBox::currentIndexChanged, [this] { PatternClick(); });
  FollowCheck(riserBox, frame, [this] { StageRiserBoxClick(); });
  // An option's click is its becoming selected.
  on(byIncrement, &QRadioButton::toggled, [this](bool checked) {
    if (checked)
      ByIncrementClick();
  });
  on(byWell, &QRadioButton::toggled, [this](bool checked) {
    if (checked)
      ByWellClick();
  });
  on(wellTable, &QTableWidget::cellClicked, [this](int r, int c) { WellGridClick(r, c); });
}

QComboBox *frmCmd::Combo(const char *name) const { return Control<QComboBox>(QString::fromLatin1(name)); }

QString frmCmd::ComboText(const char *name) const {
  const QComboBox *combo = Combo(name);
  return combo ? combo->currentText() : QString();
}

qint32 frmCmd::ComboItemData(const char *name) const {
  const QComboBox *combo = Combo(name);
  return combo ? combo->currentData().toInt() : 0;
}

FormLoadResult frmCmd::Prepare() {
  ShowPendingPage();
  if (const auto excluded = IsKVXExcluded())
    kvxExcluded_ = *excluded;
  // The position and module lists depend on the flag: fill them afresh.
  memo_.reset();
  shownMemo_.Reset();
  shownLists_.Reset();
  HideWellSelection();
  return FormLoadResult::Ok();
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  const auto checked = [this](const char *name) {
    const auto *button = Control<QAbstractButton>(QString::fromLatin1(name));
    return button && button->isChecked();
  };
  const auto text = [this](const char *key) { return QVariant(ComboText(key)); };
  const auto integer = [](int value) { return QVariant::fromValue(qint16(value)); };

  record->Add(text("cboPosition"), QStringLiteral("cboPosition"));
  positionNumber_ = ComboItemData("cboPosition");
  record->Add(checked("chkStageRiser"), QStringLiteral("chkStageRiser"));
  record->Add(text("cboStageRiser"), QStringLiteral("cboStageRiser"));
  record->Add(text("cboVesselType"), QStringLiteral("cboVesselType"));
  vesselNumber_ = ComboItemData("cboVesselType");
  record->Add(text("cboPipetteModule"), QStringLiteral("cboPipetteModule"));
  moduleText_ = ComboText("cboPipetteModule");
  record->Add(text("cboHeadType"), QStringLiteral("cboHeadType"));
  headText_ = ComboText("cboHeadType");
  record->Add(checked("optByIncrement"), QStringLiteral("optByIncrement"));
  // The pattern the page shows, by its place in the list (from 1), as Set stores it.
  const auto *patterns = Control<ImageCombo>(QStringLiteral("cboIncrSequence"));
  record->Add(integer(patterns ? patterns->currentIndex() + 1 : 0), QStringLiteral("cboIncrSequence"));
  for (const char *key :
       {"cboRowStart", "cboRowEnd", "cboRowIncrement", "cboColumnStart", "cboColumnEnd", "cboColumnIncrement"})
    record->Add(text(key), QString::fromLatin1(key));
  record->Add(checked("optByWell"), QStringLiteral("optByWell"));
  record->Add(QStringLiteral("A1,"), QStringLiteral("SequenceList"));
  record->Add(integer(1), QStringLiteral("CurrentIndex"));
  // The registers: 4, 7 and the stage registers are defined here, the
  // others received; there is no register 5.
  for (const QString &key : FieldKeys().mid(17))
    record->Add(key.endsWith(u"Locked") ? QVariant(true) : integer(0), key);
  // The labware, position and stage registers of what the page shows, as
  // Set works them out: until then the new command would tell the commands
  // after it that it stands nowhere and every stage is empty.
  StoreRegisters(*record);

  for (const auto &[key, caption] : FieldCaptions())
    if (const auto field = record->Item(QString::fromLatin1(key)))
      field->Caption = QString::fromLatin1(caption);
  GetSummaryText(*record);
}

void frmCmd::GetSummaryText(Fields &record) const {
  record.Text = LoadLanguageString(406) + u' ' + record.Value(QStringLiteral("cboPosition")).toString();
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool bTestMode) {
  // The configuration as it is now: a tool may have changed it since the
  // last call.
  memo_.reset();
  LoadCurrentRecords(records_);
  return move::Execute(oCmdFields, sKey, records_, bTestMode);
}

std::shared_ptr<Fields> frmCmd::AddToList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                          const QString &sKey, bool &bResetHidden) {
  auto entry = CmdFormBase::AddToList(oIcmds, oCmdFields, oChildCmdFields, sKey, bResetHidden);
  const auto source = oCmdFields.Item(sKey);
  if (entry && source)
    AdvanceWellIndex(oChildCmdFields, *source, *entry, bResetHidden);
  return entry;
}

bool frmCmd::ValidateFields(Fields &oFields, bool bAutoCorrect) {
  memo_.reset();
  LoadCurrentRecords(records_);
  return move::ValidateFields(oFields, records_, bAutoCorrect);
}

} // namespace move
