#include "cmdformbase.h"

#include "accessiblenames.h"
#include "appdata.h"
#include "cmdfields.h"
#include "fields.h"
#include "formlanguage.h"
#include "hostinterfaces.h"
#include "listhelpers.h"
#include "readingfile.h"
#include "sameowner.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

#include <iterator>

// A click on the frame gives the focus to the host's command tree.
class CmdFormBase::FrameClickFilter final : public QObject {
public:
  explicit FrameClickFilter(QWidget *frame) : QObject(frame) {}
  void setHost(QObject *host) { host_ = host; }

  bool eventFilter(QObject *watched, QEvent *event) override {
    // Controls a page adds after loading are named as it is shown.
    if (event->type() == QEvent::Show && watched->isWidgetType())
      accessiblenames::NameByLabels(static_cast<QWidget *>(watched));
    if (event->type() == QEvent::MouseButtonPress && host_) {
      if (auto *tree = host_->findChild<QWidget *>(QStringLiteral("tvwList")))
        tree->setFocus(Qt::MouseFocusReason);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QPointer<QObject> host_;
};

CmdFormBase::CmdFormBase(CmdPlugin plugin, LanguageStrings strings)
    : plugin_(plugin), strings_(std::move(strings)), images_(plugin), window_(std::make_unique<QWidget>()) {
  window_->setObjectName(QStringLiteral("frmCmd"));
  window_->setWindowTitle(Plugin().TitleText());
  auto *frame = new QWidget(window_.get());
  frame->setObjectName(QStringLiteral("picFrame"));
  frame_ = frame;
  clickFilter_ = new FrameClickFilter(frame);
  frame->installEventFilter(clickFilter_);
}

CmdFormBase::~CmdFormBase() {
  // The frame may be shown in a host window; unloading the form takes it
  // out of there too.
  if (frame_ && !window_->isAncestorOf(frame_))
    delete frame_.data();
  window_.reset();
}

FormLoadResult CmdFormBase::Load() {
  LoadFormLanguage(window_.get(), strings_, &images_);
  const FormLoadResult prepared = Prepare();
  // Edit, list and check boxes are named for a screen reader by their captions.
  accessiblenames::NameByLabels(frame_);
  help_.HelpFile = DefaultHelpFile();
  return prepared;
}

QString CmdFormBase::DefaultHelpFile() const { return HelpViewer::ProgramHelpFile(); }

bool CmdFormBase::ShowHelp() {
  if (help_.ShowContextHelp(helpContextId_))
    return true;
  host::SetStatusText(host_.data(), help_.LastMessage());
  return false;
}

QList<QWidget *> CmdFormBase::Controls() const {
  QList<QWidget *> controls = window_->findChildren<QWidget *>();
  if (frame_ && !window_->isAncestorOf(frame_)) {
    controls.append(frame_.data());
    controls.append(frame_->findChildren<QWidget *>());
  }
  return controls;
}

bool CmdFormBase::stillOwn(const QWidget *control, const QString &name) const {
  if (!control || control->objectName() != name)
    return false;
  // Still the form's own: inside its window, or inside its frame wherever
  // the frame is shown.
  for (const QWidget *up = control; up; up = up->parentWidget())
    if (up == window_.get() || up == frame_.data())
      return true;
  return false;
}

QWidget *CmdFormBase::knownControl(const QString &name) const {
  const auto found = knownControls_.constFind(name);
  if (found == knownControls_.cend())
    return nullptr;
  QWidget *control = found->data();
  if (stillOwn(control, name))
    return control;
  knownControls_.erase(found);
  return nullptr;
}

template <class T> T *CmdFormBase::KnownControl::Get(const CmdFormBase &form) {
  if (auto *typed = qobject_cast<T *>(control.data()); typed && form.stillOwn(typed, name))
    return typed;
  auto *found = form.Control<T>(name);
  control = found;
  return found;
}

void CmdFormBase::keepControl(const QString &name, QWidget *control) const { knownControls_.insert(name, control); }

QLabel *CmdFormBase::AddFieldLabel(QWidget *parent, int index, const QString &designed) {
  auto *label = new QLabel(designed, parent);
  label->setObjectName(ControlArrayName(QStringLiteral("lblField"), index));
  return label;
}

QString CmdFormBase::FieldLabel(int index) const {
  // Captions go into the tree text of every command of a sequence being
  // read: the label's name is made once and the label found is kept.
  if (index < 0 || index >= kKeptLabels) {
    const auto *label = Control<QLabel>(ControlArrayName(QStringLiteral("lblField"), index));
    return label ? label->text() : QString();
  }
  if (fieldLabels_.empty())
    fieldLabels_.resize(kKeptLabels);
  KnownControl &known = fieldLabels_[size_t(index)];
  if (known.name.isEmpty())
    known.name = ControlArrayName(QStringLiteral("lblField"), index);
  const auto *label = known.Get<QLabel>(*this);
  return label ? label->text() : QString();
}

std::pair<QLabel *, QLabel *> CmdFormBase::AddTitle(QWidget *parent, const QString &designed) {
  auto *picture = new QLabel(parent);
  picture->setObjectName(QStringLiteral("imgCmdLarge"));
  auto *title = new QLabel(designed, parent);
  title->setObjectName(QStringLiteral("lblTitle"));
  title->setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
  return {picture, title};
}

QString CmdFormBase::DataFolderHelpFile() { return HelpViewer::ProgramHelpFile(); }

QObject *CmdFormBase::AsObject() { return window_.get(); }

void CmdFormBase::setParent(QObject *host) {
  host_ = host;
  if (clickFilter_)
    clickFilter_->setHost(host);
}

void CmdFormBase::SetField(Field &oField, const QVariant &vValue) {
  ShowPendingPage();
  SetControlValue(Controls(), oField, vValue);
}

namespace {
// Holds a counter above zero for as long as it lives.
class CounterHold {
public:
  explicit CounterHold(int &counter) : counter_(counter) { ++counter_; }
  ~CounterHold() { --counter_; }
  CounterHold(const CounterHold &) = delete;
  CounterHold &operator=(const CounterHold &) = delete;

private:
  int &counter_;
};

class FlagHold {
public:
  explicit FlagHold(bool &flag) : flag_(flag) { flag_ = true; }
  ~FlagHold() { flag_ = false; }
  FlagHold(const FlagHold &) = delete;
  FlagHold &operator=(const FlagHold &) = delete;

private:
  bool &flag_;
};

// Sets a pointer for as long as it lives, then puts back what it held.
class PointerHold {
public:
  PointerHold(CmdFields *&pointer, CmdFields *value) : pointer_(pointer), before_(pointer) { pointer_ = value; }
  ~PointerHold() { pointer_ = before_; }
  PointerHold(const PointerHold &) = delete;
  PointerHold &operator=(const PointerHold &) = delete;

private:
  CmdFields *&pointer_;
  CmdFields *before_;
};
} // namespace

void CmdFormBase::AddFields(CmdFields &oCmdFields, const QString &sKey) {
  const CounterHold adding(addingFields_);
  noteDocumentOf(oCmdFields, sKey);
  // The page's lists are filled from the document the command goes into;
  // a run-list entry is made from its command, not from the page's lists.
  const PointerHold target(addingTo_, bAddingToList ? addingTo_ : &oCmdFields);
  if (!bAddingToList && IsReadingFile(oCmdFields) && KeepsDefaults()) {
    if (const auto record = oCmdFields.Item(sKey)) {
      const std::shared_ptr<Fields> defaults = keptDefaults(); // held: adding yields to events
      if (oCmdFields.DefersDefaults() && record->Count() == 0) {
        // Shared until the reader sets a value the file holds: a command
        // holding its defaults alone never takes copies of them.
        record->ShareFieldsOf(*defaults);
        oCmdFields.DeferredDefaults(record, defaults);
      } else {
        record->AddCopies(*defaults);
      }
      record->Text = defaults->Text;
    }
    return;
  }
  if (!bAddingToList)
    LoadDefaultValues();
  AddCmdFields(oCmdFields, sKey);
}

void CmdFormBase::StoredDefaults(Fields &record) {
  const CounterHold adding(addingFields_);
  CmdFields scratch;
  auto pageFields = [&](const QString &key) {
    auto fields = scratch.AddFields(nullptr, QString(), key);
    AddCmdFields(scratch, key);
    return fields;
  };
  // What the page shows now, to put back afterwards.
  const auto shown = pageFields(QStringLiteral("SHOWN"));
  LoadDefaultValues();
  const auto defaults = pageFields(QStringLiteral("DEFAULTS"));
  RestorePage(*shown);
  record.AddCopies(*defaults);
  record.Text = defaults->Text;
}

const Fields &CmdFormBase::KeptDefaults() { return *keptDefaults(); }

const std::shared_ptr<Fields> &CmdFormBase::keptDefaults() {
  return keptDefaults_.Get([this] {
    auto defaults = std::make_shared<Fields>();
    StoredDefaults(*defaults);
    return defaults;
  });
}

bool CmdFormBase::ShowsOnPage(const CmdFields &doc) { return !IsReadingFile(doc); }

void CmdFormBase::RestorePage(const Fields &shown) {
  const QList<QWidget *> controls = Controls();
  for (const auto &field : shown) {
    Field restored = *field;
    SetControlValue(controls, restored, field->Value);
  }
}

std::shared_ptr<Fields> CmdFormBase::SetCurrent(CmdFields &oCmdFields, const QString &sKey) {
  currentDocument_ = DocumentRef(oCmdFields);
  currentRecord_ = oCmdFields.Item(sKey);
  noteDocumentOf(oCmdFields, sKey);
  return currentRecord_;
}

void CmdFormBase::ClearCurrent() {
  currentDocument_.reset();
  currentRecord_.reset();
}

void CmdFormBase::RestoreCurrent(const DocumentRef &document, std::shared_ptr<Fields> record) {
  if (!document) {
    ClearCurrent();
    return;
  }
  currentDocument_ = document;
  currentRecord_ = std::move(record);
}

std::shared_ptr<Fields> CmdFormBase::CurrentRecord() const {
  CmdFields *document = currentDocument_.get();
  if (!document || (addingTo_ && addingTo_ != document))
    return nullptr;
  return currentRecord_;
}

void CmdFormBase::noteDocumentOf(const CmdFields &document, const QString &sKey) {
  if (!KeepsRecordDocuments())
    return;
  const auto record = document.Item(sKey);
  if (!record)
    return;
  recordDocuments_.insert(record.get(), {record, DocumentRef(document)});
  // Records of closed documents go once the table has doubled since the
  // last time: it stays in proportion to the records still open.
  if (recordDocuments_.size() < 2 * recordDocumentsPruned_ + 16)
    return;
  recordDocuments_.removeIf(
      [](const auto &entry) { return entry.value().record.expired() || !entry.value().document; });
  recordDocumentsPruned_ = recordDocuments_.size();
}

CmdFields *CmdFormBase::DocumentOf(const Fields &record) const {
  const auto found = recordDocuments_.constFind(&record);
  if (found != recordDocuments_.cend() && found->record.lock().get() == &record)
    if (CmdFields *document = found->document.get())
      return document;
  return CurrentDocument();
}

void CmdFormBase::MarkModified() {
  if (addingFields_ > 0)
    return;
  if (const auto record = CurrentRecord())
    record->Changed = true;
}

namespace {
// Whether `source` holds exactly the fields an entry of the form gets (the
// same keys, captions and marks in the same order), so that an entry made
// from it would hold its values alone.
bool HoldsEntryFields(const Fields &source, const Fields &shape) {
  const int n = shape.Count();
  if (source.Count() != n)
    return false;
  // Keys and captions are mostly the one shared copy of their text.
  const auto same = [](const FieldString &a, const FieldString &b) { return &a.text() == &b.text() || a == b; };
  for (int i = 1; i <= n; ++i) {
    const Field &mine = source.At(i);
    const Field &theirs = shape.At(i);
    if (mine.PostXML != theirs.PostXML || !same(mine.Key, theirs.Key) || !same(mine.Caption, theirs.Caption))
      return false;
  }
  return true;
}
} // namespace

std::shared_ptr<Fields> CmdFormBase::AddToList(ICmds *, CmdFields &oCmdFields, CmdFields &oChildCmdFields,
                                               const QString &sKey, bool &) {
  const auto source = oCmdFields.Item(sKey);
  // A command holding the very fields its entries get (as nearly every
  // command does) gives its entry its own fields to share until either is
  // changed: long loops make many entries of one command, and neither the
  // page nor a copy of the record is needed for them.
  const std::shared_ptr<const Fields> shape = oChildCmdFields.EntryShape(this);
  // Fields shared, unchanged since, with an entry made before hold what
  // they held then.
  const std::weak_ptr<const void> shared = source ? source->SharedFieldsToken() : std::weak_ptr<const void>();
  const bool known = source && shape && !shared.expired() && heldShapes_.Find([&](const HeldShape &held) {
    return held.shape == shape && SameOwner(held.fields, shared);
  });
  if (source && shape && (known || HoldsEntryFields(*source, *shape))) {
    const auto entry = oChildCmdFields.AddFields(nullptr, QString(), RunListEntryKey(oChildCmdFields, sKey));
    if (entry && entry->Count() == 0) {
      entry->ShareFieldsOf(*source);
      entry->Changed = shape->Changed;
      CmdFields::CopyState(*source, *entry); // as the copy below gives them
      if (!known && source->SharesFieldsWith(*entry))
        heldShapes_.Put({source->SharedFieldsToken(), shape});
    }
    return entry;
  }
  std::shared_ptr<Fields> entry;
  {
    const FlagHold adding(bAddingToList);
    entry = oChildCmdFields.AddFields(this, QString(), RunListEntryKey(oChildCmdFields, sKey));
  }
  if (!entry || !source)
    return entry;
  bool lacksField = false;
  for (const Field &field : entry->ReadOnly())
    lacksField = lacksField || !source->Get(field.Key);
  if (lacksField) {
    Fields defaults;
    StoredDefaults(defaults);
    for (const auto &field : *entry)
      if (!source->Get(field->Key))
        if (const auto stored = defaults.Item(field->Key))
          field->Value = stored->Value;
  }
  CmdFields::Copy(*source, *entry);
  if (!shape)
    oChildCmdFields.NoteEntryShape(this, std::make_shared<const Fields>(*entry));
  return entry;
}

QString CmdFormBase::RunListEntryKey(CmdFields &oChildCmdFields, const QString &sKey) {
  // Made in one piece, its number written straight into it: a long run list
  // makes one per entry.
  const qint64 number = oChildCmdFields.NextKey();
  char16_t digits[24];
  qsizetype first = qsizetype(std::size(digits));
  quint64 rest = number < 0 ? 0 - quint64(number) : quint64(number);
  do {
    digits[--first] = char16_t(u'0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (number < 0)
    digits[--first] = u'-';
  QString key;
  key.reserve(sKey.size() + 1 + qsizetype(std::size(digits)) - first);
  return key.append(sKey).append(u'.').append(QStringView(digits + first, digits + std::size(digits)));
}

bool CmdFormBase::ValidateFields(Fields &oFields, bool) {
  oFields.Valid = true;
  return true;
}

bool CmdFormBase::CheckFields(Fields &record) {
  if (!KeepsChecks())
    return ValidateFields(record, false);
  return keptChecks_.Check(record, [&] { return ValidateFields(record, false); });
}

QString CmdFormBase::Name() const { return window_->objectName(); }

QVariant CmdFormBase::CmdImage(qint16 iSize, bool bValid) { return images_.GetCmdImage(iSize, bValid); }

QString CmdFormBase::Title() const {
  if (titleLabel_.name.isEmpty())
    titleLabel_.name = QStringLiteral("lblTitle");
  if (auto *title = titleLabel_.Get<QLabel>(*this))
    return title->text();
  return {};
}
