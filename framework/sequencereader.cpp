// Reading sequence files into a document, and the edit lock of a file.
//
// An XML file is parsed whole and checked before the document is touched: a
// file that does not parse or is not a sequence file is refused with a
// reason, and the document stays as it was. Only then are the records made,
// in the order the file holds them. A command that is not installed here is
// kept as the file holds it; what cannot be kept is listed in the document's
// read warnings.
#include "appdata.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "conversions.h"
#include "frameworkstrings.h"
#include "icmd.h"
#include "icmdform.h"
#include "inibatch.h"
#include "inihelper.h"
#include "lookrest.h"
#include "oldsequencereader.h"
#include "passwordcodec.h"
#include "readingfile.h"
#include "sequencefile.h"
#include "sequenceprogress.h"
#include "sequencexml.h"
#include "unreadnumber.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

using namespace sequencefile;

namespace {

// Deeper nesting than any sequence has is taken as a damaged file, so that
// reading it cannot exhaust the stack.
constexpr int kMaxDepth = 1024;

using Node = ParsedXml::Node;
constexpr Node kNone = ParsedXml::kNone;

// The Boolean of a header or attribute text: "True", "False" and numbers.
std::optional<bool> flag(const QString &text) { return conv::ToBoolean(text); }

// The edit lock of a header: its last "editlock" element whose text is a
// Boolean ("True", "False", numbers, blanks around them allowed).
std::optional<bool> HeaderEditLock(const ParsedXml &xml, Node header) {
  std::optional<bool> lock;
  for (Node child = xml.FirstChild(header); child != kNone; child = xml.NextSibling(child, header))
    if (xml.Name(child) == kEditlock)
      if (const auto b = conv::ToBoolean(xml.Text(child)))
        lock = b;
  return lock;
}

QString NotInstalledText(const QString &templateKey) {
  return QStringLiteral("The command \"%1\" is not installed.").arg(templateKey);
}

bool passedOverInBody(qint32 name) { return name == kField || name == kCaption || name == kFailtext; }

// The texts of a file that are worth holding once: the short ones, which
// repeat from command to command (field names, types, flags, most values).
constexpr qsizetype kLongestShared = 64;
// How many texts and values a read holds at most: a file of made-up names
// or numbers that never repeat stops adding and is read as it comes.
constexpr size_t kMostHeld = 1 << 16;

// Whether n bytes are the same: compared here rather than by a call, since
// the ones compared while reading (a field element's attributes, a value)
// are a few dozen bytes, over and over.
inline bool sameBytes(const void *a, const void *b, size_t n) {
  const auto *p = static_cast<const unsigned char *>(a);
  const auto *q = static_cast<const unsigned char *>(b);
  for (; n >= 8; n -= 8, p += 8, q += 8) {
    quint64 x;
    quint64 y;
    std::memcpy(&x, p, 8);
    std::memcpy(&y, q, 8);
    if (x != y)
      return false;
  }
  for (; n > 0; --n, ++p, ++q)
    if (*p != *q)
      return false;
  return true;
}

class KnownText;

// The field elements a command of one template held last, as the parse holds
// them, and the values they gave its record. Commands of a sequence mostly
// repeat the one before them but for their index and a value or two: a
// command whose field elements are the same takes those values without each
// field being looked for and set again, and one that differs in a few
// values has only those read.
struct CommandShape {
  struct FieldElement {
    // The name and type attributes as the parse holds them (see
    // ParsedXml::AttributeBytes): the same bytes, the same attributes.
    static constexpr size_t kMostAttributeBytes = 32;
    std::array<std::byte, kMostAttributeBytes> attributes{};
    size_t attributeBytes = 0;
    // The text of the value as the read knows it for that type: one text,
    // one place (kNoText for an empty value).
    const QString *text = nullptr;
    // The field's name as the read knows it (the same bytes, the same name).
    const KnownText *name = nullptr;
    // The text first: elements mostly differ by their value alone.
    bool operator==(const FieldElement &other) const {
      return text == other.text && attributeBytes == other.attributeBytes &&
             sameBytes(attributes.data(), other.attributes.data(), attributeBytes);
    }
  };
  std::vector<FieldElement> fields;
  // The defaults the records were made from: others give other values.
  std::shared_ptr<const Fields> defaults;
  // The values, in the order of the defaults' keys, sharing the fields of
  // the record read last with these elements.
  std::shared_ptr<Fields> values;
  // Whether no two elements name the same field: only then can the values
  // of a command that differs in a few elements be read from those alone.
  bool distinctNames = false;
  // The text of every empty value of a shape: an element of no text and
  // nothing inside it.
  static const QString kNoText;
};
const QString CommandShape::kNoText;

// What the keys of global values and of their assignments hold.
constexpr QStringView kGlobalValue = u"GLOBALVALUE";

// What a read knows of one short text of the file, found out once however
// often the file repeats it.
class KnownText final {
public:
  explicit KnownText(QString text) : text_(std::move(text)), lookup_(text_) {}

  const QString &Text() const { return text_; }
  // As a Boolean attribute ("True", "1").
  std::optional<bool> Flag() {
    if (!flag_)
      flag_ = conv::ToBoolean(text_);
    return *flag_;
  }
  // As the type of a field.
  ValueType Type() {
    if (!type_)
      type_ = ValueTypeOf(text_);
    return *type_;
  }
  // Whether the text holds the word global value keys are told by.
  bool NamesGlobalValue() {
    if (!global_)
      global_ = text_.contains(kGlobalValue);
    return *global_;
  }
  // As a template: the installed command of that name.
  const std::shared_ptr<ICmd> &Command(CmdTemplates *templates) {
    if (!commandKnown_) {
      command_ = templates ? templates->Item(text_) : nullptr;
      commandKnown_ = true;
    }
    return command_;
  }
  // As a field name: the text to look the field up by. Once a field is
  // found, its own key, whose characters every record of the command
  // shares, so that the next one is found by where they are.
  const QString &Lookup() const { return lookup_; }
  void Found(const Field &field) {
    if (field.Key.text().constData() != lookup_.constData())
      lookup_ = field.Key.text();
  }

  // The values read with this text as their type, by their text.
  struct Value {
    QString text;
    std::optional<QVariant> converted;
  };
  std::unordered_map<QString, Value, texts::Hash, texts::Same> values;

  // As a field name: the value read last for it, and the type it was read
  // as. A field mostly holds what it held in the command before, so its
  // characters are compared first, before any hashing.
  const Value *lastValue = nullptr;
  const KnownText *lastType = nullptr;

  // As a template: the caption its commands had last.
  QString lastCaption;

  // As a template: the field elements its commands held last, the shape
  // met most lately first. A few are kept: a sequence mostly goes over a
  // handful of commands of each kind again and again.
  static constexpr size_t kShapesKept = 6;
  std::vector<std::unique_ptr<CommandShape>> shapes;
  // Commands whose values vary from one to the next (positions, volumes)
  // seldom match a kept shape: they are not compared and noted for nothing.
  LookRest shapeLooks;

private:
  QString text_;
  QString lookup_;
  std::optional<std::optional<bool>> flag_;
  std::optional<ValueType> type_;
  std::optional<bool> global_;
  bool commandKnown_ = false;
  std::shared_ptr<ICmd> command_;
};

// Known attribute values by where the parse holds their characters. The
// parse holds equal short attribute values once, and holds what it has
// parsed unchanged for as long as it lives, so the address and length of a
// value tell it without a look at its characters.
class ByAddress final {
public:
  KnownText *Find(QStringView text) const {
    for (size_t i = slotOf(text.data());; i = (i + 1) & (slots_.size() - 1)) {
      const Slot &slot = slots_[i];
      if (slot.known == nullptr || (slot.data == text.data() && slot.size == text.size()))
        return slot.known;
    }
  }
  void Add(QStringView text, KnownText *known) {
    if (taken_ >= kMostHeld)
      return;
    if ((taken_ + 1) * 2 > slots_.size())
      grow();
    place({text.data(), text.size(), known});
    ++taken_;
  }

private:
  struct Slot {
    const QChar *data = nullptr;
    qsizetype size = 0;
    KnownText *known = nullptr;
  };
  size_t slotOf(const QChar *data) const {
    return size_t((quintptr(data) >> 1) * 0x9E3779B97F4A7C15ull >> 20) & (slots_.size() - 1);
  }
  void place(const Slot &slot) {
    size_t i = slotOf(slot.data);
    while (slots_[i].known != nullptr)
      i = (i + 1) & (slots_.size() - 1);
    slots_[i] = slot;
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot &slot : old)
      if (slot.known != nullptr)
        place(slot);
  }
  std::vector<Slot> slots_ = std::vector<Slot>(256);
  size_t taken_ = 0;
};

// The number of a command's index: its leading number, read straight from
// the plain digits most indices are.
std::optional<qint32> IndexNumber(QStringView index) {
  constexpr qsizetype kMostDigits = 9; // fits 32 bits
  if (!index.isEmpty() && index.size() <= kMostDigits) {
    qint32 number = 0;
    bool digits = true;
    for (const QChar c : index) {
      if (c < u'0' || c > u'9') {
        digits = false;
        break;
      }
      number = number * 10 + (c.unicode() - u'0');
    }
    if (digits)
      return number;
  }
  return conv::ToInt32(conv::LeadingNumber(index.toString()));
}

// A field's value set; one still without a value (see CmdFields::
// DeferDefaults) is made a copy at once, without first being cleared.
void SetValue(Field &field, const QVariant &value) {
  if (field.Value.isValid()) {
    field.Value = value;
    return;
  }
  std::destroy_at(&field.Value);
  std::construct_at(&field.Value, value);
}

// Lets the forms defer the defaults of the records they make while it
// lives (see CmdFields::DeferDefaults); every record is whole once it goes.
class DeferringDefaults final {
public:
  explicit DeferringDefaults(CmdFields &doc) : doc_(doc), was_(doc.DefersDefaults()) { doc_.DeferDefaults(true); }
  ~DeferringDefaults() { doc_.DeferDefaults(was_); }
  DeferringDefaults(const DeferringDefaults &) = delete;
  DeferringDefaults &operator=(const DeferringDefaults &) = delete;

private:
  CmdFields &doc_;
  bool was_;
};

class XmlSequenceReader final {
public:
  XmlSequenceReader(CmdFields &doc, CmdTemplates *templates, FileProgress &progress)
      : doc_(doc), templates_(templates), progress_(progress) {}

  bool Read(const QString &path, QString &error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      error = QStringLiteral("The file \"%1\" could not be opened: %2").arg(path, file.errorString());
      return false;
    }
    QString why;
    auto parsed = ParsedXml::Parse(file, kMaxDepth, why);
    file.close();
    if (!parsed) {
      error = QStringLiteral("The sequence file \"%1\" is damaged: %2.").arg(path, why);
      return false;
    }
    xml_ = &*parsed;
    const Node root = xml_->Root();
    if (xml_->Name(root) != kSequenceFile) {
      error = QStringLiteral("The file \"%1\" is not a sequence file.").arg(path);
      return false;
    }
    // Found before any command is read: the commands read are released
    // from the parse as the reading goes on.
    firstValidation_ = xml_->FirstDescendant(root, kValidation);
    const Node header = xml_->FirstDescendant(root, kHeader);
    const Node modules = xml_->FirstDescendant(root, kModules);
    const Node sequence = xml_->FirstDescendant(root, kSequence);
    const qint64 commands = xml_->Count(kCommand);
    progress_.SetMax(commands);
    doc_.Reserve(int(qMin<qint64>(doc_.Count() + commands, std::numeric_limits<int>::max())));
    doc_.IndexEveryTemplate();
    doc_.FileInfo().clearSequenceFailText();
    for (const auto &record : doc_)
      heldBefore_.insert(record.get());
    {
      const DeferringDefaults deferring(doc_);
      for (const Node part : {header, modules, sequence})
        if (part != kNone)
          ReadSequenceXml(part, QString());
    }
    // The lists of assignments are made from the assignments' own settings,
    // so only once everything is read.
    doc_.UpdateGlobalValueLists(assignments_);
    return true;
  }

  QStringList Warnings() const { return warnings_; }

private:
  void ReadSequenceXml(Node node, const QString &parentKey) {
    switch (xml_->Name(node)) {
    case kHeader: readHeader(node); break;
    case kModules: readModules(node); break;
    case kValidation: readValidation(node); break;
    case kModule: readModule(node); break;
    case kInifile: readIniFile(node); break;
    case kCommand: readCommand(node, parentKey); break;
    default: readOther(node); break;
    }
  }

  void readHeader(Node node) {
    ::FileInfo &info = doc_.FileInfo();
    for (Node child = xml_->FirstChild(node); child != kNone; child = xml_->NextSibling(child, node)) {
      switch (xml_->Name(child)) {
      case kFilecaption: info.Description = xml_->Text(child); break;
      case kLastrundate: info.LastRunDate = xml_->Text(child); break;
      case kLastruntime: info.LastRunDuration = xml_->Text(child); break;
      case kPassword: info.Password = LockPassword::FromStored(doc_.Codec().Decode(xml_->Text(child))); break;
      case kRunlock:
        if (const auto b = flag(xml_->Text(child)))
          info.RunLock = *b ? 1 : 0;
        break;
      case kEditlock: break; // below, by the rule CheckEditLock shares
      case kValidation:
        // The first validation element of the whole file.
        if (firstValidation_ != kNone)
          ReadSequenceXml(firstValidation_, QString());
        break;
      default: break;
      }
    }
    if (const auto lock = HeaderEditLock(*xml_, node))
      info.EditLock = *lock ? 1 : 0;
  }

  void readModules(Node node) {
    for (Node child = xml_->FirstChild(node); child != kNone; child = xml_->NextSibling(child, node))
      if (xml_->Name(child) == kModule)
        ReadSequenceXml(child, QString());
  }

  void readValidation(Node node) {
    ::FileInfo &info = doc_.FileInfo();
    for (Node child = xml_->FirstChild(node); child != kNone; child = xml_->NextSibling(child, node)) {
      if (xml_->Name(child) == kSequencevalid) {
        if (const auto b = flag(xml_->Text(child)))
          info.SequenceValid = *b;
      } else if (xml_->Name(child) == kInifile) {
        ReadSequenceXml(child, QString());
      }
    }
  }

  void readModule(Node node) {
    ::FileInfo &info = doc_.FileInfo();
    const auto module = info.ObjectModules()->Add(xml_->Attribute(node, kProgid));
    module->ValidationXML = info.ValidationXML();
  }

  // Compares a setting the file was saved with against its value now.
  void readIniFile(Node node) {
    ::FileInfo &info = doc_.FileInfo();
    for (Node child = xml_->FirstChild(node); child != kNone; child = xml_->NextSibling(child, node)) {
      if (xml_->Name(child) != kValue)
        continue;
      const QString section = xml_->Attribute(node, kSection);
      const QString key = xml_->Attribute(node, kKey);
      const QString iniFileName = xml_->Attribute(node, kInifilename);
      const qint16 paramIndex = conv::ToInt16(conv::LeadingNumber(xml_->Attribute(node, kParamindex))).value_or(0);
      // Only a settings file of the application-data folder is looked at; a
      // file named with a folder fails the check.
      const bool plainName = IsPlainFileName(iniFileName);
      QString current;
      if (plainName) {
        const QString file = AppDataFile(iniFileName);
        current = file.isEmpty() ? QString() : ini_.ReadValue(section, key, file, QString());
      }
      QStringList fields;
      ini_.Split(fields, QStringLiteral(","), current);
      const QString cur =
          paramIndex >= 0 && paramIndex < fields.size() ? conv::TrimSpaces(fields.at(paramIndex)).toUpper() : QString();

      const QString saved = xml_->Text(child);
      QString message = xml_->Attribute(node, kMessage);
      message.remove(u'"');
      QString savedShown = conv::TrimSpaces(saved);
      savedShown.remove(u'"');
      message.replace(QLatin1String("%SAVEDVALUE%"), savedShown);
      message.replace(QLatin1String("%CURRENTVALUE%"), cur);
      if (!plainName || conv::TrimSpaces(saved).toUpper() != cur) {
        info.SequenceValid = false;
        info.setSequenceFailText(message);
      }
    }
  }

  // The caption of a command element, for warnings: its key and caption.
  QString describe(Node node) const {
    const QString key = xml_->Attribute(node, kTemplate) + u'.' + xml_->Attribute(node, kIndex);
    const Node caption = xml_->FirstDescendant(node, kCaption);
    const QString text = caption == kNone ? QString() : xml_->Text(caption).trimmed();
    return text.isEmpty() ? QStringLiteral("\"%1\"").arg(key) : QStringLiteral("\"%1\" (%2)").arg(text, key);
  }

  // Lists every command element inside one left out.
  void dropInside(Node node) {
    const QString outer = describe(node);
    for (Node n = node + 1; n < xml_->SubtreeEnd(node); ++n)
      if (xml_->Name(n) == kCommand && xml_->HasChildNodes(n))
        warnings_.append(QStringLiteral("The command %1 was left out: it is inside %2, which was left out.")
                             .arg(describe(n), outer));
  }

  // Whether a command element can be kept; lists it (and what it holds)
  // when not. `existing` is the record the document holds under its key.
  bool keep(Node node, const QString &key, const QString &parentKey, const Fields *existing) {
    if (existing && key != u"MAINSEQUENCE.1") {
      // A record the document held before the read (the editor's own
      // sections) takes the file's commands inside it, as it always has.
      if (heldBefore_.contains(existing) && !heldBeforeRead_.contains(existing) && parentKey.isEmpty() &&
          existing->ParentKey.isEmpty())
        return true;
      warnings_.append(
          QStringLiteral("The command %1 was left out: the file holds its key a second time.").arg(describe(node)));
      dropInside(node);
      return false;
    }
    if (!parentKey.isEmpty()) {
      // Mostly the same parent as the command before.
      if (parentKey != takesNoChildren_.first) {
        const qsizetype dot = parentKey.indexOf(u'.');
        const auto parent = templates_ ? templates_->Item(dot < 0 ? parentKey : parentKey.left(dot)) : nullptr;
        takesNoChildren_ = {parentKey, parent && !parent->Children() && !parent->GlobalValues()};
      }
      if (takesNoChildren_.second) {
        warnings_.append(QStringLiteral("The command %1 was left out: it is inside \"%2\", which takes no "
                                        "commands inside it.")
                             .arg(describe(node), parentKey));
        dropInside(node);
        return false;
      }
    }
    return true;
  }

  void readCommand(Node node, const QString &parentKey) {
    if (!xml_->HasChildNodes(node) && !parentKey.isEmpty())
      return;
    KnownText *templateText = knownAttribute(node, kTemplate);
    const QString templateKey = templateText ? templateText->Text() : xml_->Attribute(node, kTemplate);
    QString key;
    std::optional<qint32> number;
    if (const QStringView index = xml_->AttributeView(node, kIndex); index.contains(QChar(kReferenceMarker))) {
      const QString decoded = xml_->Attribute(node, kIndex);
      key = templateKey + u'.' + decoded;
      number = IndexNumber(decoded);
    } else {
      key.reserve(templateKey.size() + 1 + index.size());
      key.append(templateKey).append(u'.').append(index);
      number = IndexNumber(index);
    }
    const auto existing = doc_.Item(key);
    if (!keep(node, key, parentKey, existing.get())) {
      progress_.Add(xml_->Count(kCommand, node) + 1);
      return;
    }
    const bool existed = existing != nullptr;
    const auto cmd = templateText ? templateText->Command(templates_)
                     : templates_ ? templates_->Item(templateKey)
                                  : nullptr;
    const auto form = cmd ? cmd->Form() : nullptr;

    if (number && *number > doc_.CurrentKey())
      doc_.setNextKey(*number);

    // A section the document already held keeps its own values; the main
    // sequence takes the file's.
    const bool fill = !existed || key == u"MAINSEQUENCE.1";
    const std::shared_ptr<Fields> record = fill ? doc_.AddFields(form.get(), parentKey, key) : existing;
    if (existed)
      heldBeforeRead_.insert(record.get());
    std::shared_ptr<StoredCommand> stored;
    if (!cmd) {
      stored = std::make_shared<StoredCommand>();
      stored->templateKey = templateKey;
      stored->module = attributeOf(node, kModule);
      stored->valid = attributeOf(node, kValid);
    }
    if (fill) {
      if (const auto b = flagOf(node, kSelected))
        record->Selected = *b;
      if (const auto b = flagOf(node, kValid))
        record->Valid = *b;
    }
    // Global values and their assignments, told apart by one look at the key
    // (its template's part looked at once per template).
    const bool global = (templateText ? templateText->NamesGlobalValue() : templateKey.contains(kGlobalValue)) ||
                        QStringView(key).sliced(templateKey.size()).contains(kGlobalValue);
    if (global && key.contains(u"GLOBALVALUE."))
      doc_.GlobalValueList += u'|' + key + u'|';
    progress_.Add();

    // A record made from its form's defaults, waiting for the file's values,
    // takes those of a command before it of its template when its field
    // elements are that command's, or are but for a few values, which are
    // then read on top of them; else the ones it holds are noted.
    KnownText *shapes = nullptr;
    std::shared_ptr<const Fields> defaults;
    bool fromShape = false;
    CommandShape *near = nullptr;
    if (fill && !existed && !stored && templateText && templateText->shapeLooks.Looks())
      if (const auto *waiting = doc_.DeferredDefaultsOf(*record); waiting && *waiting) {
        defaults = *waiting;
        shapes = templateText;
        const ShapeMatch match = matchShape(node, *shapes, defaults);
        shapes->shapeLooks.Found(match.shape != nullptr);
        if (match.shape)
          doc_.FillDeferredFrom(*match.shape->values);
        fromShape = match.shape && match.exact;
        near = match.exact ? nullptr : match.shape;
        recording_.clear();
        recordingBroken_ = false;
      }

    size_t nextDiffering = 0;
    for (Node child = xml_->FirstChild(node), next = kNone; child != kNone; child = next) {
      next = xml_->NextSibling(child, node);
      switch (xml_->Name(child)) {
      case kField:
        if (!fill || fromShape)
          break;
        if (!near) {
          readField(child, *record, stored.get(), shapes ? &recording_ : nullptr);
        } else if (nextDiffering < differing_.size() && differing_[nextDiffering].node == child) {
          recording_.clear();
          readField(child, *record, nullptr, &recording_, defaults.get());
          differing_[nextDiffering++].text = recording_.empty() ? nullptr : recording_.front().text;
        }
        break;
      case kCaption:
        if (fill)
          record->Text = captionOf(child, templateText);
        break;
      case kFailtext:
        if (fill) {
          QString failText = failTextOf(child);
          if (stored)
            stored->failText = failText;
          failText.replace(u'|', QLatin1String("\r\n"));
          record->FailText = failText;
        }
        break;
      // Commands inside a section the document already held belong to it
      // under the key it has, whatever letter case the file uses.
      default: {
        doc_.FillDeferredDefaults();
        shapes = nullptr; // the values are no longer the fields' alone
        // The commands inside compare their own field elements.
        std::vector<Differing> outer;
        outer.swap(differing_);
        ReadSequenceXml(child, existed ? existing->Key : key);
        differing_.swap(outer);
        releaseCommand(child);
        break;
      }
      }
    }

    doc_.FillDeferredDefaults();
    if (shapes && !fromShape)
      noteShape(*shapes, *record, defaults, near);
    if (stored && fill) {
      record->NotInstalled = std::move(stored);
      record->Valid = false;
      record->FailText = NotInstalledText(templateKey);
    }
    if (global && key.contains(u"GLOBALVALUEASSIGN."))
      assignments_.append(key);
    // Only a record this read filled is as the file has it; a section the
    // document already held keeps its own unsaved changes.
    if (fill)
      record->Changed = false;
    if (cmd && key != doc_.LastLoadedKey) {
      doc_.GetFields(form.get(), key);
      doc_.LastLoadedKey = key;
    }
    progress_.Serve();
  }

  // Where a command's field elements differ from a shape's in their value
  // alone: the place in the shape, the element, and the text the read then
  // knows it by (nullptr when it knows none).
  struct Differing {
    size_t position;
    Node node;
    const QString *text;
  };

  // How many of the command's field elements (its caption and fail text
  // aside) differ from the shape's, theirs in the same order, in their value
  // alone; -1 when they differ otherwise, or at all when `differing` is not
  // given. `differing` gets the ones that differ.
  int differingFields(Node node, const CommandShape &shape, std::vector<Differing> *differing) const {
    size_t at = 0;
    int differs = 0;
    const auto otherwise = [&] {
      if (differing)
        differing->clear();
      return -1;
    };
    for (Node child = xml_->FirstChild(node); child != kNone; child = xml_->NextSibling(child, node)) {
      const qint32 name = xml_->Name(child);
      if (name == kCaption || name == kFailtext)
        continue;
      if (name != kField || at == shape.fields.size())
        return otherwise();
      const CommandShape::FieldElement &field = shape.fields[at++];
      const std::span<const std::byte> attributes = xml_->AttributeBytes(child);
      if (attributes.size() != field.attributeBytes ||
          !sameBytes(attributes.data(), field.attributes.data(), attributes.size()))
        return otherwise();
      const Node value = xml_->FirstChild(child);
      const Node textNode = value == kNone ? child : value;
      const QStringView text = xml_->TextView(textNode);
      const bool same = text.size() == field.text->size() &&
                        sameBytes(text.data(), field.text->constData(), size_t(text.size()) * sizeof(QChar)) &&
                        (field.text != &CommandShape::kNoText || xml_->FirstChild(textNode) == kNone);
      if (same)
        continue;
      if (!differing)
        return -1;
      ++differs;
      differing->push_back({at - 1, child, nullptr});
    }
    return at == shape.fields.size() ? differs : otherwise();
  }

  // The kept shape of the template whose values a command takes, made
  // first in the list: one with the command's very field elements, else
  // the one met most lately that differs from them in a few values alone
  // (differing_ lists them).
  struct ShapeMatch {
    CommandShape *shape = nullptr;
    bool exact = false;
  };
  ShapeMatch matchShape(Node node, KnownText &kind, const std::shared_ptr<const Fields> &defaults) {
    auto &shapes = kind.shapes;
    differing_.clear();
    auto near = shapes.end();
    for (auto it = shapes.begin(); it != shapes.end(); ++it) {
      const CommandShape &shape = **it;
      if (!shape.values || shape.defaults != defaults)
        continue;
      const bool whole = near == shapes.end() && differing_.empty() && shape.distinctNames;
      const int differs = differingFields(node, shape, whole ? &differing_ : nullptr);
      if (differs == 0) {
        differing_.clear();
        std::rotate(shapes.begin(), it, it + 1);
        return {shapes.front().get(), true};
      }
      // Reading half the fields or more on top of other values saves little.
      if (whole && differs > 0 && size_t(differs) * 2 < shape.fields.size())
        near = it;
      else if (whole)
        differing_.clear();
    }
    if (near == shapes.end())
      return {};
    std::rotate(shapes.begin(), near, near + 1);
    return {shapes.front().get(), false};
  }

  // After a command read: its field elements and its record's values become
  // a shape of its template, the one it was read on top of (`near`) or a new
  // one in place of the one met longest ago.
  void noteShape(KnownText &kind, const Fields &record, const std::shared_ptr<const Fields> &defaults,
                 CommandShape *near) {
    auto &shapes = kind.shapes;
    if (near) {
      // A value the read knows no text for leaves the shape behind.
      const bool known =
          std::all_of(differing_.begin(), differing_.end(), [](const Differing &d) { return d.text != nullptr; });
      if (recordingBroken_ || !known) {
        near->values.reset();
        return;
      }
      for (const Differing &d : differing_)
        near->fields[d.position].text = d.text;
      near->values = sharing(record);
      return;
    }
    if (recordingBroken_)
      return;
    for (auto it = shapes.begin(); it != shapes.end(); ++it) {
      CommandShape &shape = **it;
      if (shape.defaults != defaults || shape.fields != recording_)
        continue;
      shape.values = sharing(record);
      std::rotate(shapes.begin(), it, it + 1);
      return;
    }
    if (shapes.size() < KnownText::kShapesKept)
      shapes.push_back(std::make_unique<CommandShape>());
    std::rotate(shapes.begin(), shapes.end() - 1, shapes.end()); // the one met longest ago goes
    CommandShape &shape = *shapes.front();
    shape.fields.swap(recording_);
    shape.defaults = defaults;
    shape.values = sharing(record);
    std::vector<const KnownText *> names;
    names.reserve(shape.fields.size());
    for (const CommandShape::FieldElement &field : shape.fields)
      names.push_back(field.name);
    std::sort(names.begin(), names.end());
    shape.distinctNames = std::adjacent_find(names.begin(), names.end()) == names.end();
  }
  // Values that share a record's fields till either changes one.
  static std::shared_ptr<Fields> sharing(const Fields &record) {
    auto values = std::make_shared<Fields>();
    values->ShareFieldsOf(record);
    return values;
  }

  // A field element of a command being filled: the value of the record's
  // field of that name, or for a command not installed here a field of its
  // own and the texts as stored. `recording`, when given, notes the element
  // for the command's shape. `unread`, for a record that took another
  // command's values, holds what its fields hold when it is read alone (its
  // form's defaults): a text that does not convert leaves the field at that.
  void readField(Node child, Fields &record, StoredCommand *stored,
                 std::vector<CommandShape::FieldElement> *recording = nullptr, const Fields *unread = nullptr) {
    const auto [name, type] = fieldAttributes(child);
    const Node value = xml_->FirstChild(child);
    const Node textNode = value == kNone ? child : value;
    std::optional<KnownText::Value> scratch; // made only for a value not held
    const KnownText::Value *read = nullptr;
    if (type) {
      const QStringView raw = xml_->TextView(textNode);
      if (name && name->lastType == type && name->lastValue && QStringView(name->lastValue->text) == raw) {
        read = name->lastValue;
      } else {
        read = knownValue(*type, raw);
        if (name && read) {
          name->lastValue = read;
          name->lastType = type;
        }
      }
    }
    QString typeText;
    if (!type || stored)
      typeText = type ? type->Text() : xml_->Attribute(child, kType);
    const ValueType valueType = type ? type->Type() : ValueTypeOf(typeText);
    if (recording) {
      // Only a value the read holds on to, or an empty one, can be compared
      // with later ones.
      const QString *text = read ? &read->text : nullptr;
      if (!text && xml_->TextView(textNode).isEmpty() && xml_->FirstChild(textNode) == kNone)
        text = &CommandShape::kNoText;
      const std::span<const std::byte> attributes = xml_->AttributeBytes(child);
      if (name && type && text && attributes.size() <= CommandShape::FieldElement::kMostAttributeBytes) {
        CommandShape::FieldElement &element = recording->emplace_back();
        std::copy(attributes.begin(), attributes.end(), element.attributes.begin());
        element.attributeBytes = attributes.size();
        element.text = text;
        element.name = name;
      } else {
        recordingBroken_ = true;
      }
    }
    if (!read) {
      scratch.emplace();
      scratch->text = textOf(textNode);
      scratch->converted = ParseValue(valueType, scratch->text);
      read = &*scratch;
    }
    if (stored) {
      const QString nameText = name ? name->Text() : xml_->Attribute(child, kName);
      stored->fields.push_back({nameText, typeText, read->text});
      record.Add(read->converted.value_or(QVariant(read->text)), nameText);
      return;
    }
    // The value the field is left with: the converted one, a number's text
    // as written, or for a record that took another command's values and a
    // text that does not convert, the value it has when read alone. Any
    // other element that does not convert leaves the field as it is.
    const QVariant *given = read->converted ? &*read->converted : nullptr;
    const bool keptAsWritten = !given && IsNumberType(valueType);
    if (!given && !keptAsWritten && unread) {
      const Field *alone = name ? unread->Get(name->Lookup()) : unread->Get(xml_->Attribute(child, kName));
      if (!alone)
        return;
      given = &alone->Value;
    }
    // A record still sharing its defaults keeps sharing them for a value the
    // file holds as the default holds it: only a value that differs gives
    // the record copies of its own.
    if (given && given->isValid() && record.SharesFields()) {
      const Field *held = name ? record.Get(name->Lookup()) : record.Get(xml_->Attribute(child, kName));
      if (held && SameExactValue(held->Value, *given)) {
        if (name)
          name->Found(*held);
        return;
      }
    }
    Field *field = name ? record.Find(name->Lookup()) : record.Find(xml_->Attribute(child, kName));
    if (!field)
      return;
    if (name)
      name->Found(*field);
    if (given) {
      // An empty value stands over the default, as it always has: the
      // record's deferred defaults are given before it is set.
      if (!given->isValid())
        doc_.FillDeferredDefaults();
      SetValue(*field, *given);
    } else if (keptAsWritten)
      // Kept as written: validation names it, and a save keeps it.
      field->Value = UnreadNumberValue(type ? type->Text() : typeText, read->text);
  }

  // The caption of a command: mostly the one the command before of its
  // template had, which is then compared before anything is hashed.
  QString captionOf(Node node, KnownText *kind) {
    const QStringView raw = xml_->TextView(node);
    if (!kind || raw.isEmpty() || xml_->FirstChild(node) != kNone)
      return textOf(node);
    if (raw == kind->lastCaption)
      return kind->lastCaption;
    // Not looked for among the texts held: a caption that differs from the
    // one before mostly names its own values (a volume, a position), and
    // the form gives the command its tree text anew once it is read.
    QString text = xml_->Text(node);
    // Only a text read as it stands can be compared with the next one's.
    kind->lastCaption = text == raw ? text : QString();
    return text;
  }

  // A text of the file as Attribute and Text give it. The short ones, which
  // repeat from command to command, are made once per read and shared.
  QString attributeOf(Node node, qint32 name) {
    if (const KnownText *known = knownAttribute(node, name))
      return known->Text();
    return xml_->Attribute(node, name);
  }
  std::optional<bool> flagOf(Node node, qint32 name) {
    if (KnownText *known = knownAttribute(node, name))
      return known->Flag();
    return flag(xml_->Attribute(node, name));
  }
  // A fail text, its line breaks CR LF pairs however the file writes them.
  QString failTextOf(Node node) {
    const QStringView raw = xml_->TextView(node);
    if (!raw.contains(QChar(kReferenceMarker)) && !raw.contains(u'\n'))
      return textOf(node);
    return DecodeFailText(raw);
  }
  QString textOf(Node node) {
    const QStringView raw = xml_->TextView(node);
    if (raw.isEmpty() || raw.size() > kLongestShared || raw.contains(QChar(kReferenceMarker)))
      return xml_->Text(node);
    auto it = sharedTexts_.find(raw);
    if (it == sharedTexts_.end())
      it = sharedTexts_.insert(raw.toString()).first;
    return *it;
  }
  // What the read knows of a short attribute value; nullptr for any other
  // (empty, long, holding a reference, or new once the texts held are many).
  // (A text held has no reference in it: a text found needs no look for one.)
  KnownText *knownText(QStringView raw) {
    if (raw.isEmpty() || raw.size() > kLongestShared)
      return nullptr;
    auto it = knownTexts_.find(raw);
    if (it == knownTexts_.end()) {
      if (knownTexts_.size() >= kMostHeld || raw.contains(QChar(kReferenceMarker)))
        return nullptr;
      QString text = raw.toString();
      it = knownTexts_.emplace(text, KnownText(text)).first;
    }
    return &it->second;
  }
  KnownText *knownAttribute(Node node, qint32 name) {
    const QStringView raw = xml_->AttributeView(node, name);
    if (raw.isEmpty() || raw.size() > kLongestShared)
      return nullptr;
    if (KnownText *known = byAddress_.Find(raw))
      return known;
    KnownText *known = knownText(raw);
    if (known)
      byAddress_.Add(raw, known);
    return known;
  }
  // What the read knows of a field element's name and type. A command's
  // field elements mostly repeat those of the commands before it byte for
  // byte (see ParsedXml::AttributeBytes): found again by those bytes.
  std::pair<KnownText *, KnownText *> fieldAttributes(Node node) {
    const std::span<const std::byte> bytes = xml_->AttributeBytes(node);
    if (bytes.size() > FieldAttributes::kMostBytes)
      return {knownAttribute(node, kName), knownAttribute(node, kType)};
    size_t hash = bytes.size();
    for (size_t at = 0; at + sizeof(quint32) <= bytes.size(); at += sizeof(quint32)) {
      quint32 word;
      std::memcpy(&word, bytes.data() + at, sizeof word);
      hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    }
    hash ^= hash >> 29;
    FieldAttributes &slot = fieldAttributes_[hash % fieldAttributes_.size()];
    if (slot.held && slot.size == bytes.size() && sameBytes(slot.bytes.data(), bytes.data(), bytes.size()))
      return {slot.name, slot.type};
    slot.name = knownAttribute(node, kName);
    slot.type = knownAttribute(node, kType);
    slot.size = bytes.size();
    std::copy(bytes.begin(), bytes.end(), slot.bytes.begin());
    slot.held = true;
    return {slot.name, slot.type};
  }

  // A short value of a type the read knows, converted once.
  const KnownText::Value *knownValue(KnownText &type, QStringView raw) {
    if (raw.isEmpty() || raw.size() > kLongestShared)
      return nullptr;
    auto it = type.values.find(raw);
    if (it == type.values.end()) {
      if (valuesHeld_ >= kMostHeld || raw.contains(QChar(kReferenceMarker)))
        return nullptr;
      ++valuesHeld_;
      QString text = raw.toString();
      std::optional<QVariant> converted = ParseValue(type.Type(), text);
      it = type.values.emplace(text, KnownText::Value{text, std::move(converted)}).first;
    }
    return &it->second;
  }

  // A command read is not looked at again, so the parse gives its memory
  // back; the file's first validation element, which a header met later
  // reads again, stays.
  void releaseCommand(Node node) {
    if (xml_->Name(node) != kCommand || (firstValidation_ >= node && firstValidation_ < xml_->SubtreeEnd(node)))
      return;
    xml_->Release(node);
  }

  // Any other element: its commands stand at the top level.
  void readOther(Node node) {
    for (Node child = xml_->FirstChild(node), next = kNone; child != kNone; child = next) {
      next = xml_->NextSibling(child, node);
      if (!passedOverInBody(xml_->Name(child))) {
        ReadSequenceXml(child, QString());
        releaseCommand(child);
      }
    }
    progress_.Serve();
  }

  CmdFields &doc_;
  CmdTemplates *templates_;
  FileProgress &progress_;
  // The parse, whose commands are released once read: nothing is asked of
  // an element after the reading of it is done.
  ParsedXml *xml_ = nullptr;
  Node firstValidation_ = kNone;
  IniHelper ini_;
  QStringList warnings_;
  QStringList assignments_; // Global Value Assign commands read, in order
  // The records the document held before the read, and those of them a
  // command of the file went to: every other record was made by the read.
  QSet<const Fields *> heldBefore_;
  QSet<const Fields *> heldBeforeRead_;
  // The parent key looked at last, and whether its command takes no
  // commands inside it.
  std::pair<QString, bool> takesNoChildren_;
  // The texts own their characters: the parse they came from is given back
  // as the reading goes on. Node-based: what is known of a text stays where
  // it is.
  std::unordered_map<QString, KnownText, texts::Hash, texts::Same> knownTexts_; // attribute values
  texts::Set sharedTexts_;                                                      // element texts
  ByAddress byAddress_;
  struct FieldAttributes {
    static constexpr size_t kMostBytes = 32;
    std::array<std::byte, kMostBytes> bytes{};
    size_t size = 0;
    bool held = false;
    KnownText *name = nullptr;
    KnownText *type = nullptr;
  };
  std::array<FieldAttributes, 256> fieldAttributes_{};
  size_t valuesHeld_ = 0;
  // The field elements of the command being read field by field, for its
  // template's shape, and whether one could not be noted.
  std::vector<CommandShape::FieldElement> recording_;
  bool recordingBroken_ = false;
  // The field elements of the command being read on top of a shape's
  // values that differ from the shape's, in file order.
  std::vector<Differing> differing_;
};

// The documents ReadFile is filling, with the depth of their reads.
QHash<const CmdFields *, int> &DocumentsBeingRead() {
  static QHash<const CmdFields *, int> documents;
  return documents;
}

class BeingRead final {
public:
  explicit BeingRead(const CmdFields &doc) : doc_(doc) { ++DocumentsBeingRead()[&doc_]; }
  ~BeingRead() {
    auto &documents = DocumentsBeingRead();
    if (--documents[&doc_] <= 0)
      documents.remove(&doc_);
  }
  BeingRead(const BeingRead &) = delete;
  BeingRead &operator=(const BeingRead &) = delete;

private:
  const CmdFields &doc_;
};

} // namespace

bool IsReadingFile(const CmdFields &doc) { return DocumentsBeingRead().contains(&doc); }

bool CmdFields::ReadFile(::CmdTemplates *oCmdTemplates) {
  lastError_.clear();
  readWarnings_.clear();
  ::FileInfo &info = FileInfo();
  const QString path = info.FullPath();
  if (QFileInfo(path).isDir()) {
    lastError_ = QStringLiteral("\"%1\" is a folder, not a sequence file.").arg(path);
    return false;
  }
  const SequenceFileKind kind = GetSequenceFileKind(path);
  if (kind == NotASequenceFile) {
    // Why it is none: missing, unreadable, or something else.
    QFile file(path);
    if (!file.exists())
      lastError_ = QStringLiteral("The file \"%1\" could not be opened.").arg(path);
    else if (!file.open(QIODevice::ReadOnly))
      lastError_ = QStringLiteral("The file \"%1\" cannot be read: %2.").arg(path, file.errorString());
    else
      lastError_ = QStringLiteral("The file \"%1\" is not a sequence file.").arg(path);
    return false;
  }
  FileProgress progress(frameworkstrings::Load(407) + u' ' + info.Filename, frameworkstrings::Load(405));
  // Every command read looks its form's settings up: the settings files are
  // compared with the disk once for the whole read.
  const IniBatch settingsBatch;
  const BeingRead reading(*this);
  if (kind == LegacySequenceFile)
    return ReadLegacySequenceFile(*this, oCmdTemplates, path, progress, lastError_, readWarnings_);
  XmlSequenceReader reader(*this, oCmdTemplates, progress);
  const bool read = reader.Read(path, lastError_);
  if (read)
    readWarnings_ = reader.Warnings();
  return read;
}

bool CmdFields::CheckEditLock(const QString &sFilename) {
  switch (GetSequenceFileKind(sFilename)) {
  case LegacySequenceFile: return LegacyEditLock(sFilename).value_or(false);
  case XmlSequenceFile: {
    // The same parse and the same rule as a read, so that the lock a read
    // sets and the lock this reports never differ.
    QFile file(sFilename);
    if (!file.open(QIODevice::ReadOnly))
      return false;
    QString why;
    const auto parsed = ParsedXml::Parse(file, kMaxDepth, why);
    if (!parsed || parsed->Name(parsed->Root()) != kSequenceFile)
      return false;
    const Node header = parsed->FirstDescendant(parsed->Root(), kHeader);
    return header != kNone && HeaderEditLock(*parsed, header).value_or(false);
  }
  default: return false;
  }
}
