/*
 * Builds the labware editor page and moves entries between the library and its controls. A shown
 * entry goes from ReadPlateRecord through PageFromRecord to ShowPage; a save goes back from Page
 * through RecordFromPage to WritePlateRecord. Whether a save changes the chosen entry or adds one
 * depends on a single piece of state, the visibility of the "New Vessel Type" frame. Filling the
 * controls raises the same signals as typing, so methods that show a stored entry clear the
 * changed mark last. The type and shape lists must be filled before an entry is shown, because its
 * keys are looked up as positions in them.
 */
#include "frmaddin.h"

#include "checkfollow.h"
#include "dialogs.h"
#include "formlanguage.h"
#include "iniitemindex.h"
#include "instrumentlists.h"
#include "listhelpers.h"
#include "recordfields.h"
#include "recordreaders.h"
#include "recordwriters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace labwareeditor {

namespace {

// The button indexes are shared by the cmdButton object names, the click handlers and the switch
// in ButtonClick. They have gaps, so they are identifiers and not positions.
constexpr int kSave = 0;
constexpr int kCancel = 1;
constexpr int kDelete = 5;
constexpr int kNew = 7;
constexpr int kLoad = 9;

const QString kPlateSection = QStringLiteral("PlateType");
const QString kVesselSection = QStringLiteral("VesselType");
const QString kShapeSection = QStringLiteral("WellShape");

LanguageStrings ToolStrings() { return LanguageStrings{{1101, "Edit Labware Library"}}; }

QLineEdit *TextBox(QWidget *parent, const char *name, int width = 60) {
  auto *box = new QLineEdit(parent);
  box->setObjectName(QLatin1String(name));
  box->setFixedWidth(width);
  return box;
}

QLabel *Label(const QString &text, QWidget *parent) { return new QLabel(text, parent); }

// Stops at the shorter of the two, so six flags can be given to a head list of two items: the last
// four flags are then ignored. Items beyond the end of the ticks would keep their state.
void SetTicks(QListWidget *list, const auto &ticks) {
  for (int i = 0; i < list->count() && i < static_cast<int>(ticks.size()); ++i)
    list->item(i)->setCheckState(ticks[i] ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// The order matters: the exclusion flag decides how many heads FillHeadUsageList adds, and
// BuildPage must have created the list first. If IsKVXExcluded gives no answer, kvxExcluded_ keeps
// its default of true and the list has two heads.
frmAddIn::frmAddIn() : AddInFormBase(3103, ToolStrings(), LinkOnRelease::Leave) {
  LoadingScope loading(*this);
  if (const auto excluded = IsKVXExcluded())
    kvxExcluded_ = *excluded;
  BuildPage();
  FillHeadUsageList();
  LoadLanguage();
}

frmAddIn::~frmAddIn() = default;

// Creates the controls with parents, so Qt deletes them with the page and the member pointers need
// no cleanup. The change signals are connected at the end, after the controls have their first
// values.
void frmAddIn::BuildPage() {
  QWidget *page = Frame();
  auto *pageLayout = new QVBoxLayout(page);
  auto *title = new QLabel(QStringLiteral("Edit Labware Library"), page);
  title->setObjectName(QStringLiteral("lblTitle"));
  QFont titleFont = title->font();
  titleFont.setBold(true);
  titleFont.setPointSize(titleFont.pointSize() + 4);
  title->setFont(titleFont);
  pageLayout->addWidget(title);

  // The index is captured by value, since the handler runs long after this call has returned. The
  // button's object name and its action come from the same number, so they cannot drift apart.
  const auto button = [this](QWidget *parent, int index, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), index));
    connect(b, &QPushButton::clicked, this, [this, index] { ButtonClick(index); });
    return b;
  };

  // Choosing the entry, or the entry a new one starts from.
  auto *top = new QHBoxLayout;
  fraSelect_ = new QGroupBox(QStringLiteral("Vessel Selection"), page);
  fraSelect_->setObjectName(QStringLiteral("fraSelect"));
  auto *select = new QHBoxLayout(fraSelect_);
  select->addWidget(Label(QStringLiteral("Description"), fraSelect_));
  cboPlate_ = new QComboBox(fraSelect_);
  cboPlate_->setObjectName(QStringLiteral("cboPlate"));
  cboPlate_->setMinimumWidth(260);
  // Captioned "Description" as the detail's own box is: read as what it picks.
  cboPlate_->setAccessibleName(QStringLiteral("Vessel"));
  select->addWidget(cboPlate_, 1);
  select->addWidget(button(fraSelect_, kNew, QStringLiteral("New")));
  select->addWidget(button(fraSelect_, kDelete, QStringLiteral("Delete")));
  top->addWidget(fraSelect_);

  fraNewVessel_ = new QGroupBox(QStringLiteral("New Vessel Type"), page);
  fraNewVessel_->setObjectName(QStringLiteral("fraNewVessel"));
  auto *similar = new QHBoxLayout(fraNewVessel_);
  similar->addWidget(Label(QStringLiteral("Similar to ..."), fraNewVessel_));
  cboPlateSimilar_ = new QComboBox(fraNewVessel_);
  cboPlateSimilar_->setObjectName(QStringLiteral("cboPlateSimilar"));
  cboPlateSimilar_->setMinimumWidth(260);
  similar->addWidget(cboPlateSimilar_, 1);
  similar->addWidget(button(fraNewVessel_, kLoad, QStringLiteral("Load")));
  similar->addWidget(button(fraNewVessel_, kCancel, QStringLiteral("Cancel")));
  // This explicit hide is also the starting state of the save logic: NewEntryShown reads it, so
  // the page begins by editing existing entries.
  fraNewVessel_->hide();
  top->addWidget(fraNewVessel_);
  pageLayout->addLayout(top);

  // The detail fields.
  fraDetail_ = new QGroupBox(QStringLiteral("Detail for : "), page);
  fraDetail_->setObjectName(QStringLiteral("fraDetail"));
  auto *detail = new QGridLayout(fraDetail_);
  txtVesselCaption_ = TextBox(fraDetail_, "txtVesselCaption", 260);
  cboVessel_ = new QComboBox(fraDetail_);
  cboVessel_->setObjectName(QStringLiteral("cboVessel"));
  txtPlateHeight_ = TextBox(fraDetail_, "txtPlateHeight");
  txtTravelHeight_ = TextBox(fraDetail_, "txtTravelHeight");
  detail->addWidget(Label(QStringLiteral("Description"), fraDetail_), 0, 0);
  detail->addWidget(txtVesselCaption_, 0, 1, 1, 3);
  detail->addWidget(Label(QStringLiteral("Labware Type"), fraDetail_), 1, 0);
  detail->addWidget(cboVessel_, 1, 1, 1, 3);
  detail->addWidget(Label(QStringLiteral("Overall Height"), fraDetail_), 2, 0);
  detail->addWidget(txtPlateHeight_, 2, 1);
  detail->addWidget(Label(QStringLiteral("mm"), fraDetail_), 2, 2);
  detail->addWidget(Label(QStringLiteral("Safe Travel Offset"), fraDetail_), 3, 0);
  detail->addWidget(txtTravelHeight_, 3, 1);
  detail->addWidget(Label(QStringLiteral("mm  (from top of labware)"), fraDetail_), 3, 2, 1, 2);

  auto *layout = new QGroupBox(QStringLiteral("Well Layout"), fraDetail_);
  auto *wells = new QGridLayout(layout);
  txtRowCount_ = TextBox(layout, "txtRowCount");
  txtColumnCount_ = TextBox(layout, "txtColumnCount");
  txtSpacingX_ = TextBox(layout, "txtSpacingX");
  txtSpacingY_ = TextBox(layout, "txtSpacingY");
  txtOffsetX_ = TextBox(layout, "txtOffsetX");
  txtOffsetY_ = TextBox(layout, "txtOffsetY");
  txtWellWidth_ = TextBox(layout, "txtWellWidth");
  cboWellShape_ = new QComboBox(layout);
  cboWellShape_->setObjectName(QStringLiteral("cboWellShape"));
  chkAllowIncrements_ = new QCheckBox(QStringLiteral("Allow incremental movements"), layout);
  chkAllowIncrements_->setObjectName(QStringLiteral("chkAllowIncrements"));
  // Each row pairs two boxes under one heading. Only the counts go without "mm"; they get an empty
  // label so that the grid columns stay aligned. Column spacing is the X value and row spacing the
  // Y value.
  const struct {
    const char *heading, *first, *second;
    QLineEdit *a, *b;
    bool millimetres;
  } rows[] = {{"Well Count:", "Row", "Column", txtRowCount_, txtColumnCount_, false},
              {"Well Spacing:", "Col to Col", "Row to Row", txtSpacingX_, txtSpacingY_, true},
              {"A1 Offset:", "From Left Edge", "From Top Edge", txtOffsetX_, txtOffsetY_, true}};
  int r = 0;
  for (const auto &row : rows) {
    wells->addWidget(Label(QLatin1String(row.heading), layout), r, 0);
    wells->addWidget(Label(QLatin1String(row.first), layout), r, 1);
    wells->addWidget(row.a, r, 2);
    wells->addWidget(Label(row.millimetres ? QStringLiteral("mm") : QString(), layout), r, 3);
    wells->addWidget(Label(QLatin1String(row.second), layout), r, 4);
    wells->addWidget(row.b, r, 5);
    // "Row" and "Column" repeat as "Row to Row" and "Col to Col": a screen
    // reader hears each box with its row's heading ("Well Count: Row").
    row.a->setAccessibleName(QLatin1String(row.heading) + u' ' + QLatin1String(row.first));
    row.b->setAccessibleName(QLatin1String(row.heading) + u' ' + QLatin1String(row.second));
    wells->addWidget(Label(row.millimetres ? QStringLiteral("mm") : QString(), layout), r, 6);
    ++r;
  }
  // r has been left at 3 by the three rows above, so the well width goes into row 3 and the check
  // box into row 4. A row added to the table moves both down by itself.
  wells->addWidget(Label(QStringLiteral("Well width"), layout), r, 1);
  wells->addWidget(txtWellWidth_, r, 2);
  wells->addWidget(Label(QStringLiteral("mm"), layout), r, 3);
  wells->addWidget(Label(QStringLiteral("Well shape"), layout), r, 4);
  wells->addWidget(cboWellShape_, r, 5, 1, 2);
  wells->addWidget(chkAllowIncrements_, r + 1, 1, 1, 6);
  detail->addWidget(layout, 4, 0, 1, 4);

  auto *depths = new QGroupBox(QStringLiteral("Liquid Handling Depths"), fraDetail_);
  auto *depthGrid = new QGridLayout(depths);
  txtWellDepth_ = TextBox(depths, "txtWellDepth");
  txtWellAspirate_ = TextBox(depths, "txtWellAspirate");
  txtWellDispense_ = TextBox(depths, "txtWellDispense");
  const std::pair<const char *, QLineEdit *> depthRows[] = {
      {"Well Bottom", txtWellDepth_}, {"Aspirate", txtWellAspirate_}, {"Dispense", txtWellDispense_}};
  r = 0;
  for (const auto &[caption, box] : depthRows) {
    depthGrid->addWidget(Label(QLatin1String(caption), depths), r, 0);
    depthGrid->addWidget(box, r, 1);
    depthGrid->addWidget(Label(QStringLiteral("mm"), depths), r, 2);
    ++r;
  }
  detail->addWidget(depths, 5, 0, 1, 2);

  auto *stages = new QGroupBox(QStringLiteral("Stage Location Usage"), fraDetail_);
  auto *stageBox = new QVBoxLayout(stages);
  lstStageUsage_ = new QListWidget(stages);
  lstStageUsage_->setObjectName(QStringLiteral("lstStageUsage"));
  lstStageUsage_->setAccessibleName(stages->title()); // the list is all its frame holds
  // The six items match the six elements of PlatePage::StageUsage by position: "Stage 1" is item 0
  // and element 0. Giving the list to the item's constructor also adds the item to it.
  for (int i = 1; i <= 6; ++i) {
    auto *item = new QListWidgetItem(QStringLiteral("Stage %1").arg(i), lstStageUsage_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  stageBox->addWidget(lstStageUsage_);
  detail->addWidget(stages, 5, 2);

  auto *heads = new QGroupBox(QStringLiteral("Pipette Head Usage"), fraDetail_);
  auto *headBox = new QVBoxLayout(heads);
  lstHeadUsage_ = new QListWidget(heads);
  lstHeadUsage_->setObjectName(QStringLiteral("lstHeadUsage"));
  lstHeadUsage_->setAccessibleName(heads->title());
  headBox->addWidget(lstHeadUsage_);
  detail->addWidget(heads, 5, 3);

  chkAvailable_ =
      new QCheckBox(QStringLiteral("Available for selection (i.e. visible in drop down lists)"), fraDetail_);
  chkAvailable_->setObjectName(QStringLiteral("chkAvailable"));
  detail->addWidget(chkAvailable_, 6, 0, 1, 3);
  detail->addWidget(button(fraDetail_, kSave, QStringLiteral("Save")), 6, 3, Qt::AlignRight);
  pageLayout->addWidget(fraDetail_);

  // What marks the page changed: every edit of the entry, the usage ticks
  // and the selection box included (closing then asks to save them).
  for (QLineEdit *box :
       {txtVesselCaption_, txtRowCount_, txtColumnCount_, txtPlateHeight_, txtTravelHeight_, txtWellWidth_,
        txtSpacingX_, txtSpacingY_, txtOffsetX_, txtOffsetY_, txtWellDepth_, txtWellAspirate_, txtWellDispense_})
    connect(box, &QLineEdit::textChanged, this, [this] { SetChanged(); });
  CleanTyping(txtVesselCaption_, CleanDescription);
  // currentIndexChanged also fires when code sets the index, so showing another entry can mark the
  // page changed. PlateClicked and LoadDefaults clear the mark afterwards.
  for (QComboBox *combo : {cboVessel_, cboWellShape_})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { SetChanged(); });
  for (QCheckBox *box : {chkAllowIncrements_, chkAvailable_})
    FollowCheck(box, this, [this] { SetChanged(); });
  for (QListWidget *list : {lstStageUsage_, lstHeadUsage_})
    connect(list, &QListWidget::itemChanged, this, [this] { SetChanged(); });
  // activated fires only when the user picks an entry, not on setCurrentIndex. Code that selects
  // an entry must therefore show it itself, as LoadDefaults, SaveChanges and DeletePlateType do.
  connect(cboPlate_, &QComboBox::activated, this, [this] { PlateClicked(); });

  page->resize(page->sizeHint());
}

// Item order is what ties a tick to its head: Page and ShowPage match them by position alone. The
// list holds two items with the exclusion on and six with it off. itemChanged is already connected
// here, so setting the check states reaches SetChanged; the constructor calls this inside its
// LoadingScope.
void frmAddIn::FillHeadUsageList() {
  lstHeadUsage_->clear();
  for (const QString &caption : HeadUsageItems(kvxExcluded_)) {
    auto *item = new QListWidgetItem(caption, lstHeadUsage_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

void frmAddIn::ButtonClick(int index) {
  switch (index) {
  case kSave: SaveChanges(); break;
  case kCancel: CancelNewPlateType(); break;
  case kDelete: DeletePlateType(); break;
  case kNew: StartNewPlateType(); break;
  case kLoad:
    // Copies the similar entry into the detail fields but leaves the new entry frame open, so a
    // later Save still takes a free number and does not overwrite the source. The page counts as
    // changed even when nothing was chosen.
    if (const auto n = ChosenItem(cboPlateSimilar_))
      ShowPlateRecord(*n);
    SetChanged();
    break;
  default: break;
  }
}

// Fills the type and shape lists first, because ShowPlateRecord selects positions in them. In an
// empty library the index is -1, ChosenItem gives nothing and the detail fields are left alone.
// The mark is cleared after the loading scope has ended, as the last step.
void frmAddIn::LoadDefaults() {
  {
    LoadingScope loading(*this);
    FillListFromIni(cboVessel_, kVesselSection);
    FillListFromIni(cboWellShape_, kShapeSection);
    FillPlateList(cboPlate_);
    cboPlate_->setCurrentIndex(cboPlate_->count() > 0 ? 0 : -1);
    if (const auto n = ChosenItem(cboPlate_))
      ShowPlateRecord(*n);
  }
  SetHostChanged(false);
}

// The blocker keeps index changes during the refill from being signalled. It covers this combo
// only, and ends on return, before a caller sets the index it wants.
void frmAddIn::FillPlateList(QComboBox *combo) {
  const QSignalBlocker quiet(combo);
  FillListFromIni(combo, kPlateSection);
}

// Reads the entry again from the library, so unsaved edits in the fields are replaced; Cancel
// relies on this. The mark must be cleared after the fields are filled, since setText would set it
// again. Without a chosen entry only the mark is cleared.
void frmAddIn::PlateClicked() {
  if (const auto n = ChosenItem(cboPlate_))
    ShowPlateRecord(*n);
  SetHostChanged(false);
}

// The Item number comes from the entry's data and not from its position in the list. No list, no
// selection, or data that is not a number all give nothing, so callers need just one test.
std::optional<qint16> frmAddIn::ChosenItem(const QComboBox *combo) {
  if (!combo || combo->currentIndex() < 0)
    return std::nullopt;
  bool ok = false;
  const int n = combo->currentData().toInt(&ok);
  return ok ? std::optional<qint16>(static_cast<qint16>(n)) : std::nullopt;
}

// Goes from the chosen position to its Item number and from there to field 1 of that entry in the
// settings. The key is looked up at the time of the call and not stored in the combo. Nothing
// chosen gives nullopt, which makes RecordFromPage keep the key it read.
std::optional<QString> frmAddIn::ChosenKey(const QComboBox *combo, const QString &section) const {
  const auto n = ChosenItem(combo);
  if (!n)
    return std::nullopt;
  return records_internal::ItemFields(records_.Ini, section, QString::number(*n), DefaultInstrumentFile()).Text(1);
}

// A found index of 3 selects position 2. An index of 0 would give -1, Qt's "no selection";
// ChosenKey then returns nothing and a save leaves the record's key as it was.
void frmAddIn::SelectByKey(QComboBox *combo, const QString &section, const QString &key) {
  // The lists are numbered from 1 without gaps: entry k is position k - 1.
  combo->setCurrentIndex(FindIniItemIndex(section, key, 1) - 1);
}

// Uses isHidden and not isVisible: a frame whose window is not on screen is not visible either,
// although it has not been hidden. Only the explicit show and hide calls count here.
bool frmAddIn::NewEntryShown() const { return !fraNewVessel_->isHidden(); }

// Does not touch the selection in cboPlate_, which lets Load show one entry while another stays
// selected for Cancel to return to.
void frmAddIn::ShowPlateRecord(qint16 n) {
  const PlateTypeRecord record = ReadPlateRecord(records_, QString::number(n), QString());
  ShowPage(PageFromRecord(record, kvxExcluded_));
}

// A missing key leaves the combo's selection as it is. The setters raise the change signals, so
// the caller decides whether the page ends up marked changed or not.
void frmAddIn::ShowPage(const PlatePage &page) {
  txtVesselCaption_->setText(page.Description);
  if (page.VesselKey)
    SelectByKey(cboVessel_, kVesselSection, *page.VesselKey);
  txtPlateHeight_->setText(page.PlateHeight);
  txtTravelHeight_->setText(page.TravelHeight);
  txtRowCount_->setText(page.RowCount);
  txtColumnCount_->setText(page.ColumnCount);
  if (page.ShapeKey)
    SelectByKey(cboWellShape_, kShapeSection, *page.ShapeKey);
  txtWellWidth_->setText(page.WellWidth);
  txtSpacingX_->setText(page.SpacingX);
  txtSpacingY_->setText(page.SpacingY);
  txtOffsetX_->setText(page.OffsetX);
  txtOffsetY_->setText(page.OffsetY);
  chkAllowIncrements_->setChecked(page.AllowIncrements);
  txtWellDepth_->setText(page.WellDepth);
  txtWellAspirate_->setText(page.WellAspirate);
  txtWellDispense_->setText(page.WellDispense);
  SetTicks(lstHeadUsage_, page.HeadUsage);
  SetTicks(lstStageUsage_, page.StageUsage);
  chkAvailable_->setChecked(page.Available);
}

// The numbers stay as typed text; turning them into values is left to RecordFromPage. HeadUsage
// becomes as long as the list shown, two or six, and that length later tells which head flags the
// page may overwrite.
PlatePage frmAddIn::Page() const {
  PlatePage page;
  page.Description = txtVesselCaption_->text();
  page.RowCount = txtRowCount_->text();
  page.ColumnCount = txtColumnCount_->text();
  page.PlateHeight = txtPlateHeight_->text();
  page.TravelHeight = txtTravelHeight_->text();
  page.WellWidth = txtWellWidth_->text();
  page.SpacingX = txtSpacingX_->text();
  page.SpacingY = txtSpacingY_->text();
  page.OffsetX = txtOffsetX_->text();
  page.OffsetY = txtOffsetY_->text();
  page.WellDepth = txtWellDepth_->text();
  page.WellAspirate = txtWellAspirate_->text();
  page.WellDispense = txtWellDispense_->text();
  page.VesselKey = ChosenKey(cboVessel_, kVesselSection);
  page.ShapeKey = ChosenKey(cboWellShape_, kShapeSection);
  page.AllowIncrements = chkAllowIncrements_->isChecked();
  page.Available = chkAvailable_->isChecked();
  for (int i = 0; i < lstHeadUsage_->count(); ++i)
    page.HeadUsage.push_back(lstHeadUsage_->item(i)->checkState() == Qt::Checked);
  // StageUsage is a fixed array, so the limit of 6 guards the write whatever the list holds.
  for (int i = 0; i < lstStageUsage_->count() && i < 6; ++i)
    page.StageUsage[i] = lstStageUsage_->item(i)->checkState() == Qt::Checked;
  return page;
}

// Only prepares the page: nothing is written and no number is reserved until SaveChanges. The
// selection in cboPlate_ is left as it was, so CancelNewPlateType can return to that entry.
void frmAddIn::StartNewPlateType() {
  FillPlateList(cboPlateSimilar_);
  fraNewVessel_->show();
  fraSelect_->hide();
  for (QLineEdit *box : {txtVesselCaption_, txtRowCount_, txtColumnCount_, txtPlateHeight_, txtWellWidth_, txtSpacingX_,
                         txtSpacingY_, txtOffsetX_, txtOffsetY_, txtWellDepth_, txtWellAspirate_, txtWellDispense_})
    box->clear();
  // Chooses the first entry so that a new record gets a key from each list; an empty list gets -1,
  // and the key is then left out of the page.
  cboVessel_->setCurrentIndex(cboVessel_->count() > 0 ? 0 : -1);
  cboWellShape_->setCurrentIndex(cboWellShape_->count() > 0 ? 0 : -1);
  chkAllowIncrements_->setChecked(true);
  chkAvailable_->setChecked(true);
  // Six false flags clear the head list in both its sizes, since SetTicks ignores those beyond the
  // items shown.
  SetTicks(lstHeadUsage_, std::array<bool, 6>{});
  SetTicks(lstStageUsage_, std::array<bool, 6>{});
  // Set explicitly, because the calls above signal only real changes; fields that already had
  // these values would not mark the page.
  SetChanged();
}

// Shows the entry still selected from before New again and drops what was typed, as PlateClicked
// reads the stored record.
void frmAddIn::CancelNewPlateType() {
  fraSelect_->show();
  fraNewVessel_->hide();
  PlateClicked();
}

void frmAddIn::SaveChanges() {
  // Taken before anything is hidden: the branches below need to know the mode the save started in,
  // and the new entry branch hides the frame that defines it.
  const bool isNew = NewEntryShown();
  std::optional<qint16> n = isNew ? std::optional<qint16>(GetFreeItemIndex(kPlateSection)) : ChosenItem(cboPlate_);
  if (!n || *n <= 0)
    return; // an empty library with no new entry, or a full one
  // The stored record is the base for the save, so values with no control on the page survive it.
  // A new entry is based on what is read at its free number, not on the entry loaded as similar.
  const PlateTypeRecord read = ReadPlateRecord(records_, QString::number(*n), QString());
  const PlateTypeRecord record = RecordFromPage(Page(), read);
  // On failure the method leaves before touching the lists, the frames or the changed mark, so the
  // typed values stay and Save can be tried again in the same mode.
  if (!WritePlateRecord(record)) {
    ReportWriteFailure(QStringLiteral("The labware library"));
    return;
  }
  // An existing entry keeps its number and place, so changing its text in the list is enough. A
  // new one needs the list read again before it can be found by its caption.
  if (!isNew) {
    cboPlate_->setItemText(cboPlate_->currentIndex(), record.Caption);
  } else {
    FillPlateList(cboPlate_);
    // Ends the new entry mode; the next Save then changes the entry selected below and does not
    // add another.
    fraNewVessel_->hide();
    // std::max keeps a negative search result from clearing the selection: -1 becomes 0, the first
    // entry. Only an empty list gets -1.
    cboPlate_->setCurrentIndex(cboPlate_->count() > 0 ? std::max<int>(0, FindListIndex(record.Caption, cboPlate_))
                                                      : -1);
    PlateClicked();
  }
  fraSelect_->show();
  SetStatusText(QString());
  SetHostChanged(false);
}

// Asks with the caption read from the library, so a description edited but not saved does not
// appear in the question. Any answer but Yes, or no chosen entry, leaves everything as it was.
void frmAddIn::DeletePlateType() {
  const auto n = ChosenItem(cboPlate_);
  if (!n)
    return;
  const PlateTypeRecord record = ReadPlateRecord(records_, QString::number(*n), QString());
  if (ShowMessageDialogue(QStringLiteral("Delete : ") + record.Caption + QStringLiteral(" ?"), msgbox::YesNo,
                          QStringLiteral("Delete plate type")) != msgbox::Yes)
    return;
  if (!RemoveIniListItem(QStringLiteral("Pellion"), kPlateSection, QStringLiteral("Item"), *n, 0)) {
    ReportWriteFailure(QStringLiteral("The labware library"));
    return;
  }
  // The combo's entries carry Item numbers, and removal can change the numbering. The list is
  // therefore read again rather than losing one row, and the first remaining entry is shown.
  FillPlateList(cboPlate_);
  cboPlate_->setCurrentIndex(cboPlate_->count() > 0 ? 0 : -1);
  PlateClicked();
}

} // namespace labwareeditor
