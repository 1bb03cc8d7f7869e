/*
 * Builds the page of a Home command and moves its check boxes to and from the command's fields.
 * One table drives the page: the constructor creates a label and a box per row, and the other
 * methods find those boxes again by object name, which is also the field key. Loading defaults
 * fetches the installed records first, since whether the X box may be used depends on them.
 * Running the command reads its stored fields, not the page.
 */
#include "frmcmd.h"

#include "checkfollow.h"
#include "cmdfields.h"
#include "fields.h"
#include "formlanguage.h"
#include "home.h"
#include "instrumentlists.h"
#include "listhelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

namespace home {

namespace {
// The function-local static is built on the first call and outlives it, so the returned reference
// stays valid.
const LanguageStrings &HomeStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::Home, {{1200, "X Axis"},
                                                                            {1201, "Y Axis"},
                                                                            {1202, "Z Axis"},
                                                                            {1203, "Syringe"},
                                                                            {1204, "SD X Axis"},
                                                                            {1205, "SD Y Axis"},
                                                                            {1206, "All"},
                                                                            {1207, "Slider"}});
  return table;
}

// Each row: the box's name, the index of its label and the label's text.
struct Row {
  const char *box;
  int label;
  const char *caption;
};
// Rows appear on the page in this order, while the label numbers run separately: "All" comes first
// but owns lblField_6.
constexpr Row kRows[] = {
    {"chkAll", 6, "All"},           {"chkXAxis", 0, "X Axis"},    {"chkYAxis", 1, "Y Axis"},
    {"chkZAxis", 2, "Z Axis"},      {"chkSyringe", 3, "Syringe"}, {"chkSDXAxis", 4, "SD X Axis"},
    {"chkSDYAxis", 5, "SD Y Axis"},
};
} // namespace

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::Home, HomeStrings()) {
  setHelpContextID(9005);
  QWidget *frame = Frame();
  auto *grid = new QGridLayout(frame);
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Home Axes"));
  grid->addWidget(picture, 0, 0);
  grid->addWidget(title, 0, 1);
  int row = 1;
  for (const Row &r : kRows) {
    auto *label = new QLabel(QString::fromLatin1(r.caption), frame);
    label->setObjectName(ControlArrayName(QStringLiteral("lblField"), r.label));
    auto *box = new QCheckBox(frame);
    box->setObjectName(QString::fromLatin1(r.box));
    grid->addWidget(label, row, 1);
    grid->addWidget(box, row, 2);
    ++row;
  }
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(3, 1);

  // "All" has its own handler because its state decides whether the other boxes can be used.
  FollowCheck(Box(QStringLiteral("chkAll")), frame, [this] {
    EnableAxisBoxes();
    MarkModified();
  });
  // mid(1) skips "chkAll", which has to stay the first key or it would get the wrong handler.
  for (const QString &key : AxisBoxKeys().mid(1))
    FollowCheck(Box(key), frame, [this] { MarkModified(); });
}

QCheckBox *frmCmd::Box(const QString &key) const { return Control<QCheckBox>(key); }

FormLoadResult frmCmd::Prepare() {
  // Hides the two SD rows only when the exclusion is known and true; an unknown answer leaves them
  // visible. Labels 4 and 5 belong to these boxes in kRows.
  if (const auto excluded = IsKVXExcluded(); excluded && *excluded) {
    for (const char *name : {"chkSDXAxis", "chkSDYAxis", "lblField_4", "lblField_5"})
      if (auto *control = Control<QWidget>(QString::fromLatin1(name)))
        control->setVisible(false);
  }
  return FormLoadResult::Ok();
}

void frmCmd::LoadDefaultValues() {
  // Loaded before EnableAxisBoxes, which reads HasXAxis from records_.
  LoadCurrentRecords(records_);
  Field all;
  all.Key = QStringLiteral("chkAll");
  SetControlValue(Controls(), all, true);
  EnableAxisBoxes();
}

void frmCmd::EnableAxisBoxes() {
  const bool free = !Box(QStringLiteral("chkAll"))->isChecked();
  for (const Row &r : kRows) {
    if (QString::fromLatin1(r.box) == u"chkAll")
      continue;
    // With "All" clear and no X axis on the device, Y is enabled while X stays disabled.
    const bool enabled = free && (QString::fromLatin1(r.box) != u"chkXAxis" || records_.Device.HasXAxis);
    Box(QString::fromLatin1(r.box))->setEnabled(enabled);
    if (auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), r.label)))
      label->setEnabled(enabled);
  }
}

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  for (const QString &key : AxisBoxKeys())
    record->Add(Box(key)->isChecked(), key);
  // A zero qint16 rather than a plain int, the same type SetFields writes later.
  record->Add(QVariant::fromValue(qint16(0)), QStringLiteral("VALIDATE:Register7"));
  record->Add(true, QStringLiteral("VALIDATE:Register7Locked"));
  record->Text = Title() + u' ';
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // The boxes are touched only when this command is the one on the page; otherwise just its text
  // and Changed flag are set.
  if (ShowsOnPage(oCmdFields)) {
    LoadDefaultValues();
    const QList<QWidget *> controls = Controls();
    for (const QString &key : AxisBoxKeys())
      if (const auto field = record->Item(key))
        SetControlValue(controls, *field, field->Value);
  }
  record->Text = Title() + u' ';
  // Cleared last, because the box handlers call MarkModified and filling the page is no edit.
  record->Changed = false;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  for (const QString &key : AxisBoxKeys())
    record->SetValue(key, Box(key)->isChecked());
  record->SetValue(QStringLiteral("VALIDATE:Register7"), QVariant::fromValue(qint16(0)));
  record->Text = Title() + u' ';
}

QString frmCmd::Execute(CmdFields &oCmdFields, const QString &sKey, bool) {
  // Reads the records afresh instead of using records_, so the run does not depend on the page
  // having been loaded.
  CurrentRecords records;
  LoadCurrentRecords(records);
  return home::Execute(oCmdFields, sKey, SetupFrom(records));
}

} // namespace home
