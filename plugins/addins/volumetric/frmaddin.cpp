#include "frmaddin.h"

#include "conversions.h"
#include "currentrecords.h"
#include "dialogs.h"
#include "formlanguage.h"
#include "hostinterfaces.h"
#include "inihelper.h"
#include "keyboardaccess.h"
#include "recordwriters.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace volumetric {

namespace {

constexpr int kAdd = 0;
constexpr int kDelete = 1;
constexpr int kEdit = 2;
constexpr int kSave = 4;
constexpr int kCancelEdit = 5;

const QString kSection = QStringLiteral("Volumetric");
const QString kCannotSave = QStringLiteral("The entry cannot be saved yet: both temperatures, the calibration volume, "
                                           "the conversion factor and a weight above 0 are needed.");

LanguageStrings ToolStrings() {
  return LanguageStrings{{1201, "Liquid type"},
                         {1202, "Temperature (C)"},
                         {1203, "to"},
                         {1204, "Calibration volume"},
                         {1205, "uL"},
                         {1206, "Conversion factor"},
                         {1207, "(mg to uL)"},
                         {1208, "Motor steps factor"},
                         {1400, "Liquid Type"},
                         {1401, "Temperature Range"},
                         {1402, "Factor"},
                         {1403, "Average"},
                         {1404, "Volume (uL)"},
                         {1405, "Weight (mg)"},
                         {1406, "Sample"},
                         {1407, "Delete"},
                         {1408, "Delete volumetric entry"},
                         {1700, "Add"},
                         {1701, "Delete"},
                         {1702, "Edit"},
                         {1704, "Save"},
                         {1705, "Cancel Edit"}};
}

// Grid widths are given in twips, as the page was laid out.
int Twips(int twips) { return twips / 15; }

QTableWidgetItem *Cell(const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto *item = new QTableWidgetItem(text);
  item->setTextAlignment(alignment);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

// Runs `left` when the watched box loses the focus.
class LeaveFilter final : public QObject {
public:
  LeaveFilter(QObject *parent, std::function<void()> left) : QObject(parent), left_(std::move(left)) {}
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::FocusOut)
      left_();
    return false;
  }

private:
  std::function<void()> left_;
};

} // namespace

frmAddIn::frmAddIn() : AddInFormBase(3017, ToolStrings(), LinkOnRelease::Leave) {
  LoadingScope loading(*this);
  setWindowTitle(QStringLiteral("Volumetric Calculation"));
  BuildPage();
  LoadLanguage();
}

frmAddIn::~frmAddIn() = default;

void frmAddIn::BuildPage() {
  QWidget *page = Frame();
  const auto button = [this](QWidget *parent, int index) {
    auto *b = new QPushButton(parent);
    b->setObjectName(ControlArrayName(QStringLiteral("cmdButton"), index));
    connect(b, &QPushButton::clicked, this, [this, index] { ButtonClick(index); });
    return b;
  };

  // The list view, with its buttons: the edit panel lies over them while an
  // entry is edited, and they are hidden then, so Tab reaches nothing under it.
  auto *pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  listPane_ = new QWidget(page);
  listPane_->setObjectName(QStringLiteral("picList"));
  pageLayout->addWidget(listPane_);
  auto *listLayout = new QVBoxLayout(listPane_);
  grdDetail_ = new QTableWidget(listPane_);
  grdDetail_->setObjectName(QStringLiteral("grdDetail"));
  grdDetail_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdDetail_->setSelectionMode(QAbstractItemView::SingleSelection);
  grdDetail_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdDetail_->verticalHeader()->hide();
  grdDetail_->setAccessibleName(QStringLiteral("Volumetric entries")); // no caption on the page
  // Tab leaves the list for its buttons; the arrow keys move in it.
  grdDetail_->setTabKeyNavigation(false);
  listLayout->addWidget(grdDetail_);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  for (int index : {kAdd, kDelete, kEdit})
    buttons->addWidget(button(listPane_, index));
  listLayout->addLayout(buttons);
  connect(grdDetail_, &QTableWidget::cellClicked, this, [this](int row, int) { DetailRowClicked(row + 1); });
  // A row chosen with the arrow keys offers Delete and Edit as a click does.
  connect(grdDetail_, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (row >= 0)
      DetailRowClicked(row + 1);
  });
  connect(grdDetail_, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { DetailRowDoubleClicked(row + 1); });
  // Enter on an entry edits it, as a double click does (the first, the
  // reference liquid, is not edited; the key is not passed on to OK).
  keyboardaccess::OnKeyPress(*grdDetail_, [this](const QKeyEvent &key) {
    if (!keyboardaccess::IsEnterKey(key) || grdDetail_->currentRow() < 0)
      return false;
    DetailRowDoubleClicked(grdDetail_->currentRow() + 1);
    return true;
  });

  // The edit panel, laid over the list while an entry is edited.
  picEdit_ = new QWidget(page);
  picEdit_->setObjectName(QStringLiteral("picEdit"));
  picEdit_->setAutoFillBackground(true);
  auto *edit = new QGridLayout(picEdit_);
  const auto label = [this](int index) {
    auto *l = new QLabel(picEdit_);
    l->setObjectName(ControlArrayName(QStringLiteral("lblField"), index));
    return l;
  };
  const auto box = [this](const char *name) {
    auto *b = new QLineEdit(picEdit_);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  txtLiquidType_ = box("txtLiquidType");
  txtTempMin_ = box("txtTempMin");
  txtTempMax_ = box("txtTempMax");
  txtVolume_ = box("txtVolume");
  txtFactor_ = box("txtFactor");
  lblStepFactor_ = new QLabel(picEdit_);
  lblStepFactor_->setObjectName(QStringLiteral("lblStepFactor"));
  lblStepFactor_->setFrameShape(QFrame::Panel);
  lblStepFactor_->setFrameShadow(QFrame::Sunken);
  for (QLineEdit *number : {txtTempMin_, txtTempMax_, txtVolume_, txtFactor_})
    number->setFixedWidth(70);
  // "Temperature (C) [20] to [25]": each bound named for a screen reader;
  // the other boxes take the captions beside them.
  txtTempMin_->setAccessibleName(QStringLiteral("Temperature from (C)"));
  txtTempMax_->setAccessibleName(QStringLiteral("Temperature to (C)"));
  edit->addWidget(label(1), 0, 0);
  edit->addWidget(txtLiquidType_, 0, 1, 1, 4);
  edit->addWidget(label(2), 1, 0);
  edit->addWidget(txtTempMin_, 1, 1);
  edit->addWidget(label(3), 1, 2);
  edit->addWidget(txtTempMax_, 1, 3);
  edit->addWidget(label(4), 2, 0);
  edit->addWidget(txtVolume_, 2, 1);
  edit->addWidget(label(5), 2, 2);
  edit->addWidget(label(6), 3, 0);
  edit->addWidget(txtFactor_, 3, 1);
  edit->addWidget(label(7), 3, 2, 1, 2);
  edit->addWidget(label(8), 4, 0);
  edit->addWidget(lblStepFactor_, 4, 1);

  grdSample_ = new QTableWidget(6, 3, picEdit_);
  grdSample_->setObjectName(QStringLiteral("grdSample"));
  grdSample_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdSample_->setSelectionMode(QAbstractItemView::NoSelection);
  grdSample_->verticalHeader()->hide();
  grdSample_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grdSample_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grdSample_->setAccessibleName(QStringLiteral("Samples"));
  grdSample_->setTabKeyNavigation(false);
  // Enter or F2 on a sample's row types its weight, as a click on it does.
  // The Average row is worked out, never typed: Enter there does nothing
  // (it must not reach the window's OK and close the tool under the entry).
  keyboardaccess::OnKeyPress(*grdSample_, [this](const QKeyEvent &key) {
    const bool enter = keyboardaccess::IsEnterKey(key);
    const bool edit = enter || (key.key() == Qt::Key_F2 && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier);
    const int row = grdSample_->currentRow();
    if (!edit || row < 0)
      return false;
    if (row < 5)
      SampleCellClicked(row + 1, 1);
    return true;
  });
  edit->addWidget(grdSample_, 5, 0, 1, 5);
  // The weight box lies over the cell it edits but belongs to the panel, not
  // to the grid's viewport: a screen reader finds it among the panel's
  // controls (a table reads out its cells only), and its keys do not run on
  // into the grid's.
  txtEdit_ = new QLineEdit(picEdit_);
  txtEdit_->setObjectName(QStringLiteral("txtEdit"));
  txtEdit_->hide();
  connect(grdSample_, &QTableWidget::cellClicked, this,
          [this](int row, int column) { SampleCellClicked(row + 1, column); });
  // Enter commits the weight and opens the next; Escape gives the cell back
  // as it was. Neither goes on to the window's OK or Cancel.
  keyboardaccess::OnKeyPress(*txtEdit_, [this](const QKeyEvent &key) {
    if (keyboardaccess::IsEnterKey(key)) {
      EditReturn();
      return true;
    }
    if (key.key() == Qt::Key_Escape && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      EditEscape();
      return true;
    }
    return false;
  });
  txtEdit_->installEventFilter(new LeaveFilter(txtEdit_, [this] { EditLeft(); }));

  auto *panelButtons = new QHBoxLayout;
  panelButtons->addStretch();
  panelButtons->addWidget(button(picEdit_, kSave));
  panelButtons->addWidget(button(picEdit_, kCancelEdit));
  edit->addLayout(panelButtons, 6, 0, 1, 5);

  CleanTyping(txtLiquidType_, CleanLiquidName);
  CleanTyping(txtTempMin_, CleanTemperature);
  CleanTyping(txtTempMax_, CleanTemperature);
  for (QLineEdit *number : {txtTempMin_, txtTempMax_, txtVolume_, txtFactor_})
    connect(number, &QLineEdit::textChanged, this, [this] { UpdateSaveButton(); });
  // A value typed into the panel is a change of the entry as much as a
  // weight is: closing the tool over it asks to save it.
  for (QLineEdit *box : {txtLiquidType_, txtTempMin_, txtTempMax_, txtVolume_, txtFactor_})
    connect(box, &QLineEdit::textEdited, this, [this] { SetHostChanged(true); });
  // Enter in the panel is the panel's: it saves the entry when Save can,
  // and otherwise does nothing. It never reaches the window's OK, which
  // would close the tool with the entry unsaved.
  keyboardaccess::OnKeyPress(*picEdit_, [this](const QKeyEvent &key) {
    if (!keyboardaccess::IsEnterKey(key) || !EditPanelShown())
      return false;
    PanelEnter();
    return true;
  });
  txtFactor_->installEventFilter(new LeaveFilter(txtFactor_, [this] { FactorLeft(); }));
  txtVolume_->installEventFilter(new LeaveFilter(txtVolume_, [this] { VolumeLeft(); }));

  ResetSampleGrid();
  InitDetailGrid();
  picEdit_->adjustSize();
  page->resize(page->sizeHint().expandedTo(picEdit_->size()).expandedTo(QSize(Twips(5800), 0)));
  picEdit_->hide();
}

bool frmAddIn::EditPanelShown() const { return !picEdit_->isHidden(); }

void frmAddIn::ButtonClick(int index) {
  switch (index) {
  case kAdd:
    currentItem_ = GetFreeItemIndex(kSection);
    ShowEditPanel(true);
    ReadVolumetricRecord();
    break;
  case kEdit: DetailRowDoubleClicked(SelectedDetailRow()); break;
  case kDelete:
    if (const int row = SelectedDetailRow(); row > 0) {
      currentItem_ = ItemOfRow(row);
      DeleteVolumetricEntry();
    }
    break;
  case kSave:
    // A write that fails keeps the panel open with the entry as typed.
    if (WriteVolumetricRecord())
      ShowEditPanel(false);
    break;
  case kCancelEdit:
    SetHostChanged(false);
    ShowEditPanel(false);
    break;
  default: break;
  }
}

void frmAddIn::LoadDefaults() {
  InitDetailGrid();
  for (const ListRow &row : ReadList(DefaultInstrumentFile())) {
    grdDetail_->insertRow(grdDetail_->rowCount());
    SetDetailRow(grdDetail_->rowCount(), row);
  }
  currentItem_ = 1;
  cmdButton(kDelete)->setEnabled(false);
  cmdButton(kEdit)->setEnabled(false);
}

void frmAddIn::SaveChanges() {
  // The host saves an entry still open in the panel as the panel's Save
  // would: its changes are not dropped behind a "Save changes ?" answered
  // Yes. One that cannot be saved yet is not written, and the user is told.
  const IHostWindow *host = host::Window(FormParent());
  if (EditPanelShown() && host && host->Changed()) {
    CalculateFactors();
    if (!cmdButton(kSave)->isEnabled()) {
      MsgBox(kCannotSave, msgbox::OKOnly + msgbox::Exclamation, windowTitle());
      return;
    }
    if (WriteVolumetricRecord())
      ShowEditPanel(false);
    return;
  }
  SetHostChanged(false);
}

void frmAddIn::InitDetailGrid() {
  grdDetail_->setUpdatesEnabled(false);
  grdDetail_->clear();
  grdDetail_->setRowCount(0);
  grdDetail_->setColumnCount(4);
  const std::pair<int, Qt::Alignment> headings[] = {
      {400, Qt::AlignLeft}, {401, Qt::AlignLeft}, {402, Qt::AlignHCenter}};
  for (int c = 0; c < 3; ++c) {
    auto *heading = new QTableWidgetItem(LoadLanguageString(headings[c].first));
    heading->setTextAlignment(headings[c].second | Qt::AlignVCenter);
    grdDetail_->setHorizontalHeaderItem(c, heading);
  }
  grdDetail_->setHorizontalHeaderItem(3, new QTableWidgetItem);
  const int widths[] = {2800, 1600, 1000};
  // Never narrower than the heading in the font on this screen.
  int total = 0;
  for (int c = 0; c < 3; ++c) {
    grdDetail_->setColumnWidth(c, std::max(Twips(widths[c]), grdDetail_->horizontalHeader()->sectionSizeHint(c)));
    total += grdDetail_->columnWidth(c);
  }
  grdDetail_->setColumnHidden(3, true);
  // The list is never narrower than its columns, with room for the scroll
  // bar a long list shows: the factor stays whole inside the window.
  grdDetail_->setMinimumWidth(total + 2 * grdDetail_->frameWidth() +
                              grdDetail_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grdDetail_));
  grdDetail_->setUpdatesEnabled(true);
}

void frmAddIn::SetDetailRow(int row, const ListRow &values) {
  const int r = row - 1;
  grdDetail_->setItem(r, 0, Cell(values.Name));
  grdDetail_->setItem(r, 1, Cell(values.Range));
  grdDetail_->setItem(r, 2, Cell(values.Factor, Qt::AlignCenter));
  grdDetail_->setItem(r, 3, Cell(QString::number(values.Item)));
}

int frmAddIn::SelectedDetailRow() const { return grdDetail_->currentRow() + 1; }

qint16 frmAddIn::ItemOfRow(int row) const {
  const QTableWidgetItem *cell = grdDetail_->item(row - 1, 3);
  return cell ? static_cast<qint16>(cell->text().toInt()) : 0;
}

void frmAddIn::DetailRowClicked(int row) {
  if (row >= 1 && row <= grdDetail_->rowCount())
    grdDetail_->setCurrentCell(row - 1, 0);
  // The first entry is the reference liquid: it is neither edited nor deleted here.
  const bool others = row > 1;
  cmdButton(kDelete)->setEnabled(others);
  cmdButton(kEdit)->setEnabled(others);
}

void frmAddIn::DetailRowDoubleClicked(int row) {
  if (row <= 1 || row > grdDetail_->rowCount())
    return;
  grdDetail_->setCurrentCell(row - 1, 0);
  currentItem_ = ItemOfRow(row);
  ShowEditPanel(true);
  ReadVolumetricRecord();
}

void frmAddIn::ResetSampleGrid() {
  grdSample_->setUpdatesEnabled(false);
  grdSample_->clearContents();
  const int headings[] = {406, 405, 404};
  for (int c = 0; c < 3; ++c) {
    auto *heading = new QTableWidgetItem(LoadLanguageString(headings[c]));
    heading->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grdSample_->setHorizontalHeaderItem(c, heading);
  }
  for (int r = 1; r <= 5; ++r)
    grdSample_->setItem(r - 1, 0, Cell(QString::number(r)));
  grdSample_->setItem(5, 0, Cell(LoadLanguageString(403)));
  for (int r = 0; r < 6; ++r)
    for (int c = 1; c < 3; ++c)
      grdSample_->setItem(r, c, Cell(QString()));
  const int widths[] = {1000, 1500, 1500};
  int total = 0;
  for (int c = 0; c < 3; ++c) {
    grdSample_->setColumnWidth(c, Twips(widths[c]));
    total += Twips(widths[c]);
  }
  grdSample_->setFixedWidth(total + 2 * grdSample_->frameWidth());
  grdSample_->setFixedHeight(grdSample_->horizontalHeader()->sizeHint().height() + 6 * grdSample_->rowHeight(0) +
                             2 * grdSample_->frameWidth());
  // The keyboard comes into the grid on the first weight: the Average row
  // below is worked out and cannot be typed into.
  grdSample_->setCurrentCell(0, 1);
  grdSample_->setUpdatesEnabled(true);
  editRow_ = 0;
  txtEdit_->setAccessibleName(LoadLanguageString(405));
  txtEdit_->hide();
}

void frmAddIn::ShowEditPanel(bool show) {
  if (show) {
    picEdit_->move(0, 0);
    picEdit_->resize(Frame()->size());
    picEdit_->raise();
    picEdit_->show();
    listPane_->hide();
    ResetSampleGrid();
    txtLiquidType_->setFocus();
    UpdateSaveButton();
    return;
  }
  txtEdit_->hide();
  listPane_->show();
  picEdit_->hide();
  currentItem_ = 1;
  ReadVolumetricRecord();
  DetailRowClicked(1);
}

void frmAddIn::ReadVolumetricRecord() {
  const QString value =
      IniHelper().ReadValue(kSection, QStringLiteral("Item%1").arg(currentItem_), DefaultInstrumentFile(), QString());
  if (value.isEmpty()) {
    for (QLineEdit *box : {txtLiquidType_, txtTempMin_, txtTempMax_, txtVolume_, txtFactor_})
      box->clear();
    SetStepFactor(QString());
    return;
  }
  QStringList fields;
  IniHelper().Split(fields, QStringLiteral(","), value);
  const auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
  txtLiquidType_->setText(PanelLiquidName(value));
  txtTempMin_->setText(field(1));
  txtTempMax_->setText(field(2));
  txtVolume_->setText(field(3));
  txtFactor_->setText(field(4));
  SetStepFactor(FixedText(conv::LeadingNumber(field(5)), 3));
}

void frmAddIn::SampleCellClicked(int row, int column) {
  if (row < 1 || row > 6)
    return;
  grdSample_->setCurrentCell(row - 1, column);
  // Only the weights of the five samples are typed.
  if (row <= 5)
    BeginCellEdit(1);
}

void frmAddIn::BeginCellEdit(int column) {
  const int r = grdSample_->currentRow();
  if (grdSample_->currentColumn() != column || r < 0)
    return;
  editRow_ = static_cast<qint16>(r + 1);
  const QRect cell = grdSample_->visualItemRect(grdSample_->item(r, column))
                         .translated(grdSample_->viewport()->mapTo(picEdit_, QPoint(0, 0)));
  txtEdit_->setGeometry(cell.adjusted(1, 1, -1, -1));
  txtEdit_->setText(grdSample_->item(r, column)->text());
  // Named as the cell it stands for: a reader hears which weight is typed.
  txtEdit_->setAccessibleName(
      QStringLiteral("%1, %2 %3").arg(LoadLanguageString(405), LoadLanguageString(406), QString::number(r + 1)));
  txtEdit_->raise();
  txtEdit_->show();
  txtEdit_->setFocus();
  txtEdit_->selectAll();
}

void frmAddIn::EditReturn() {
  CalculateFactors();
  if (editRow_ >= 5) {
    cmdButton(kSave)->setFocus();
    return;
  }
  grdSample_->setCurrentCell(editRow_, 1);
  BeginCellEdit(1);
}

void frmAddIn::EditEscape() {
  // Hidden first, so that the focus leaving it commits nothing: the cell
  // keeps what it showed before the weight was typed.
  txtEdit_->hide();
  grdSample_->setCurrentCell(editRow_ - 1, 1);
  grdSample_->setFocus(Qt::OtherFocusReason);
}

void frmAddIn::PanelEnter() {
  QPushButton *save = cmdButton(kSave);
  if (!save || !save->isEnabled())
    return;
  // The box being left first applies its limits, as a click on Save does.
  save->setFocus(Qt::OtherFocusReason);
  if (save->isEnabled())
    ButtonClick(kSave);
}

void frmAddIn::EditLeft() {
  CalculateFactors();
  txtEdit_->hide();
}

void frmAddIn::CalculateFactors() {
  if (txtEdit_->isHidden() || editRow_ < 1 || editRow_ > 5)
    return;
  const double factor = conv::LeadingNumber(txtFactor_->text());
  const QString weight = Decimal(conv::LeadingNumber(txtEdit_->text()));
  txtEdit_->setText(weight);
  grdSample_->item(editRow_ - 1, 1)->setText(weight);
  grdSample_->item(editRow_ - 1, 2)->setText(SampleVolume(conv::LeadingNumber(weight), factor));
  std::array<double, 5> weights{};
  for (int r = 0; r < 5; ++r)
    weights[r] = conv::LeadingNumber(grdSample_->item(r, 1)->text());
  if (const auto averages = volumetric::CalculateFactors(weights, factor, conv::LeadingNumber(txtVolume_->text()))) {
    grdSample_->item(5, 1)->setText(averages->Weight);
    grdSample_->item(5, 2)->setText(averages->Volume);
    SetStepFactor(averages->StepFactor);
  }
  SetHostChanged(true);
}

void frmAddIn::FactorLeft() {
  const QString stored =
      IniHelper().ReadValue(kSection, QStringLiteral("MaxFactor"), DefaultInstrumentFile(), QString());
  txtFactor_->setText(ClampedText(txtFactor_->text(), UpperLimit(stored)));
}

void frmAddIn::VolumeLeft() {
  const QString stored =
      IniHelper().ReadValue(kSection, QStringLiteral("MaxVolume"), DefaultInstrumentFile(), QString());
  txtVolume_->setText(ClampedText(txtVolume_->text(), UpperLimit(stored)));
}

void frmAddIn::SetStepFactor(const QString &text) {
  lblStepFactor_->setText(text);
  UpdateSaveButton();
}

QString frmAddIn::StepFactorText() const { return lblStepFactor_->text(); }

void frmAddIn::UpdateSaveButton() {
  if (QPushButton *save = cmdButton(kSave))
    save->setEnabled(SaveAllowed(txtTempMin_->text(), txtTempMax_->text(), txtVolume_->text(), txtFactor_->text(),
                                 lblStepFactor_->text()));
}

bool frmAddIn::WriteVolumetricRecord() {
  const LiquidEntry entry{txtLiquidType_->text(), txtTempMin_->text(), txtTempMax_->text(),
                          txtVolume_->text(),     txtFactor_->text(),  lblStepFactor_->text()};
  if (!IniHelper().WriteValue(kSection, QStringLiteral("Item%1").arg(currentItem_), DefaultInstrumentFile(),
                              EntryValue(entry))) {
    ReportWriteFailure(QStringLiteral("The volumetric table"));
    return false;
  }
  if (currentItem_ > grdDetail_->rowCount()) {
    grdDetail_->insertRow(grdDetail_->rowCount());
    grdDetail_->setCurrentCell(currentItem_ - 1, 0);
  }
  const int row = SelectedDetailRow();
  if (row >= 1)
    SetDetailRow(row, {entry.Name, TemperatureRange(entry.TempMin, entry.TempMax), entry.StepFactor, currentItem_});
  SetHostChanged(false);
  return true;
}

void frmAddIn::DeleteVolumetricEntry() {
  const QTableWidgetItem *selected = grdDetail_->item(SelectedDetailRow() - 1, 0);
  const QTableWidgetItem *range = grdDetail_->item(SelectedDetailRow() - 1, 1);
  const QString prompt = LoadLanguageString(407) + u' ' + (selected ? selected->text() : QString()) + u' ' +
                         (range ? range->text() : QString()) + QStringLiteral(" ?");
  if (ShowMessageDialogue(prompt, msgbox::YesNo + msgbox::DefaultButton2, LoadLanguageString(408)) != msgbox::Yes)
    return;
  const QString file = DefaultInstrumentFile();
  const IniHelper ini;
  const QString stored = ini.ReadValue(kSection, QStringLiteral("Default"), file, QString());
  if (!RemoveIniListItem(QStringLiteral("Pellion"), kSection, QStringLiteral("Item"), currentItem_, 0)) {
    ReportWriteFailure(QStringLiteral("The volumetric table"));
    return;
  }
  // The default follows its entry; readers that name no liquid keep theirs.
  if (const auto moved = DefaultAfterDelete(stored, currentItem_))
    if (!ini.WriteValue(kSection, QStringLiteral("Default"), file, *moved))
      ReportWriteFailure(QStringLiteral("The volumetric table"));
  // The entries after it moved down one number, and so do their rows.
  for (int r = grdDetail_->rowCount(); r >= 1; --r) {
    const qint16 item = ItemOfRow(r);
    if (item == currentItem_)
      grdDetail_->removeRow(r - 1);
    else if (item > currentItem_)
      grdDetail_->item(r - 1, 3)->setText(QString::number(item - 1));
  }
  if (grdDetail_->rowCount() <= 1) {
    cmdButton(kDelete)->setEnabled(false);
    cmdButton(kEdit)->setEnabled(false);
  }
}

} // namespace volumetric
