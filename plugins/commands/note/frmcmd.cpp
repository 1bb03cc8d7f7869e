#include "frmcmd.h"

#include "cmdfields.h"
#include "fields.h"
#include "formlanguage.h"
#include "listhelpers.h"
#include "note.h"
#include "twips.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>

namespace note {

namespace {
const LanguageStrings &NoteStrings() {
  static const LanguageStrings table = CmdLanguageStrings(CmdPlugin::Note);
  return table;
}

constexpr int kNoteTop = 720; // twips
constexpr int kMargin = 175;  // twips, right of and below the note box
} // namespace

// Places the note box whenever the page changes size.
class frmCmd::PageResizer final : public QObject {
public:
  PageResizer(frmCmd &form, QObject *parent) : QObject(parent), form_(form) {}
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Resize)
      form_.PlaceNoteBox();
    return QObject::eventFilter(watched, event);
  }

private:
  frmCmd &form_;
};

frmCmd::frmCmd() : CmdFormBase(CmdPlugin::Note, NoteStrings()) {
  setHelpContextID(8004);
  QWidget *frame = Frame();
  const auto [picture, title] = AddTitle(frame, QStringLiteral("Notepad"));
  picture->setGeometry(8, 8, 32, 32);
  title->setGeometry(48, 12, 300, 24);
  txtNote_ = new QPlainTextEdit(frame);
  txtNote_->setObjectName(QStringLiteral("txtNote"));
  txtNote_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtNote_->setAccessibleName(QStringLiteral("Note")); // the page has no caption for it
  // Tab leaves the note for the editor's buttons, as in every other box.
  txtNote_->setTabChangesFocus(true);
  frame->installEventFilter(new PageResizer(*this, frame));
  frame->resize(480, 320);
  PlaceNoteBox();
  QObject::connect(txtNote_, &QPlainTextEdit::textChanged, frame, [this] { MarkModified(); });
}

frmCmd::~frmCmd() = default;

void frmCmd::PlaceNoteBox() {
  QWidget *frame = Frame();
  if (!frame || !txtNote_)
    return;
  const int top = TwipsToPixels(frame, kNoteTop);
  const int margin = TwipsToPixels(frame, kMargin);
  const QRect inner = frame->contentsRect();
  txtNote_->setGeometry(inner.left(), top, std::max(0, inner.width() - margin),
                        std::max(0, inner.height() - top - margin));
}

void frmCmd::ResetForm() { txtNote_->clear(); }

void frmCmd::LoadDefaultValues() {
  // The emptied box is the same whatever note it showed.
  pendingPage_.Forget();
  ResetForm();
}

void frmCmd::ShowPendingPage() {
  // The note shown is the read record's, not the copy's the box was loaded from.
  if (pendingPage_.Load())
    shownRecord_ = CurrentRecord();
}

QString frmCmd::NoteText() const { return StoredLineBreaks(txtNote_->toPlainText()); }

void frmCmd::AddCmdFields(CmdFields &oCmdFields, const QString &sKey) {
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  if (const auto field = record->Item(kNote); !field)
    record->Add(NoteText(), kNote);
  if (const auto field = record->Item(kNote))
    field->Caption = kNoteCaption;
  record->Text = NodeText(Title(), NoteText());
}

void frmCmd::GetFields(CmdFields &oCmdFields, const QString &sKey) {
  // A note read from a file names itself by its stored text.
  pendingPage_.GetFields(oCmdFields, sKey,
                         [this](Fields &record) { record.Text = NodeText(Title(), VariantText(record.Value(kNote))); });
}

void frmCmd::ShowFields(CmdFields &oCmdFields, const QString &sKey) {
  const auto record = SetCurrent(oCmdFields, sKey);
  if (!record)
    return;
  // Noted before the box is emptied and filled, so showing a note never
  // marks it changed.
  const bool wasChanged = record->Changed;
  ResetForm();
  shownRecord_ = record;
  shownNote_ = VariantText(record->Value(kNote));
  txtNote_->setPlainText(shownNote_);
  shownBoxText_ = txtNote_->toPlainText();
  record->Text = NodeText(Title(), shownNote_);
  record->Changed = wasChanged;
}

void frmCmd::SetFields(CmdFields &oCmdFields, const QString &sKey) {
  ShowPendingPage();
  const auto record = oCmdFields.Item(sKey);
  if (!record)
    return;
  const bool untouched = record == shownRecord_.lock() && txtNote_->toPlainText() == shownBoxText_;
  const QString text = untouched ? shownNote_ : NoteText();
  record->SetValue(kNote, text);
  record->Text = NodeText(Title(), text);
}

} // namespace note
