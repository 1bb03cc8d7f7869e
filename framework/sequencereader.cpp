// Reading sequence files into a document, and the edit lock of a file.
//
// An XML file is parsed whole and checked before the document is touched: a
// file that does not parse, is not a sequence file or names a command that
// is not installed is refused with a reason, and the document stays as it
// was. Only then are the records made, in the order the file holds them.
#include "appdata.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "conversions.h"
#include "frameworkstrings.h"
#include "icmd.h"
#include "icmdform.h"
#include "inihelper.h"
#include "oldsequencereader.h"
#include "passwordcodec.h"
#include "sequencefile.h"
#include "sequenceprogress.h"
#include "sequencexml.h"

#include <QFile>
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

bool passedOverInBody(qint32 name) { return name == kField || name == kCaption || name == kFailtext; }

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
    const Node header = xml_->FirstDescendant(root, kHeader);
    const Node modules = xml_->FirstDescendant(root, kModules);
    const Node sequence = xml_->FirstDescendant(root, kSequence);
    // Every command must be one that is installed: a command left out would
    // be gone from the file at the next save.
    if (sequence != kNone) {
      if (const auto missing = missingTemplate(sequence, QString())) {
        error = QStringLiteral("The sequence file \"%1\" uses the command \"%2\", which is not installed.")
                    .arg(path, *missing);
        return false;
      }
    }

    progress_.SetMax(xml_->Count(kCommand));
    doc_.FileInfo().clearSequenceFailText();
    for (const Node part : {header, modules, sequence})
      if (part != kNone)
        ReadSequenceXml(part, QString());
    return true;
  }

private:
  // The template key of the first command element that names a template
  // which is not loaded, walking as ReadSequenceXml does.
  std::optional<QString> missingTemplate(Node node, const QString &parentKey) const {
    const qint32 name = xml_->Name(node);
    if (name == kHeader || name == kModules || name == kValidation || name == kModule || name == kInifile)
      return std::nullopt;
    QString key;
    if (name == kCommand) {
      if (!xml_->HasChildNodes(node) && !parentKey.isEmpty())
        return std::nullopt;
      const QString templateKey = xml_->Attribute(node, kTemplate);
      if (!templates_ || !templates_->Item(templateKey))
        return templateKey;
      key = templateKey + u'.' + xml_->Attribute(node, kIndex);
    }
    for (Node child = xml_->FirstChild(node); child != kNone; child = xml_->NextSibling(child, node)) {
      if (passedOverInBody(xml_->Name(child)))
        continue;
      if (auto missing = missingTemplate(child, key))
        return missing;
    }
    return std::nullopt;
  }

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
      case kPassword: info.Password = doc_.Codec().Decode(xml_->Text(child)); break;
      case kRunlock:
        if (const auto b = flag(xml_->Text(child)))
          info.RunLock = *b ? 1 : 0;
        break;
      case kEditlock:
        if (const auto b = flag(xml_->Text(child)))
          info.EditLock = *b ? 1 : 0;
        break;
      case kValidation: {
        // The first validation element of the whole file.
        const Node validation = xml_->FirstDescendant(xml_->Root(), kValidation);
        if (validation != kNone)
          ReadSequenceXml(validation, QString());
        break;
      }
      default: break;
      }
    }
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
      const qint16 paramIndex =
          conv::ToInt16(conv::LeadingNumber(xml_->Attribute(node, kParamindex))).value_or(0);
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

  void readCommand(Node node, const QString &parentKey) {
    if (!xml_->HasChildNodes(node) && !parentKey.isEmpty())
      return;
    const QString templateKey = xml_->Attribute(node, kTemplate);
    const QString index = xml_->Attribute(node, kIndex);
    const QString key = templateKey + u'.' + index;
    const auto cmd = templates_ ? templates_->Item(templateKey) : nullptr;
    const auto form = cmd ? cmd->Form() : nullptr;

    const auto number = conv::ToInt32(conv::LeadingNumber(index));
    if (number && *number > doc_.CurrentKey())
      doc_.setNextKey(*number);

    std::shared_ptr<Fields> record;
    if (cmd) {
      record = doc_.AddFields(form.get(), parentKey, key);
      if (const auto b = flag(xml_->Attribute(node, kSelected)))
        record->Selected = *b;
      if (const auto b = flag(xml_->Attribute(node, kValid)))
        record->Valid = *b;
      if (record->Key.contains(QLatin1String("GLOBALVALUE.")))
        doc_.GlobalValueList = doc_.GlobalValueList + u'|' + key + u'|';
    }
    progress_.Add();

    for (Node child = xml_->FirstChild(node); child != kNone; child = xml_->NextSibling(child, node)) {
      switch (xml_->Name(child)) {
      case kField: {
        if (!record)
          break;
        const auto field = record->Item(xml_->Attribute(child, kName));
        if (!field)
          break;
        const Node value = xml_->FirstChild(child);
        const QString text = xml_->Text(value == kNone ? child : value);
        if (const auto converted = ParseValue(xml_->Attribute(child, kType), text))
          field->Value = *converted;
        break;
      }
      case kCaption:
        if (record)
          record->Text = xml_->Text(child);
        break;
      case kFailtext:
        if (record) {
          QString failText = xml_->Text(child);
          failText.replace(u'|', QLatin1String("\r\n"));
          record->FailText = failText;
        }
        break;
      default: ReadSequenceXml(child, key); break;
      }
    }

    if (record) {
      // The lists of assignments are made from the assignment's own
      // settings, so only once they are read.
      doc_.UpdateGlobalValueLists(record->Key, false);
      record->Changed = false;
    }
    if (cmd && key != doc_.LastLoadedKey) {
      doc_.GetFields(form.get(), key);
      doc_.LastLoadedKey = key;
    }
    progress_.Serve();
  }

  // Any other element: its commands stand at the top level.
  void readOther(Node node) {
    for (Node child = xml_->FirstChild(node); child != kNone; child = xml_->NextSibling(child, node))
      if (!passedOverInBody(xml_->Name(child)))
        ReadSequenceXml(child, QString());
    progress_.Serve();
  }

  CmdFields &doc_;
  CmdTemplates *templates_;
  FileProgress &progress_;
  const ParsedXml *xml_ = nullptr;
  IniHelper ini_;
};

} // namespace

bool CmdFields::ReadFile(::CmdTemplates *oCmdTemplates) {
  lastError_.clear();
  ::FileInfo &info = FileInfo();
  const QString path = info.FullPath();
  const SequenceFileKind kind = GetSequenceFileKind(path);
  if (kind == NotASequenceFile) {
    lastError_ = QFile::exists(path) ? QStringLiteral("The file \"%1\" is not a sequence file.").arg(path)
                                     : QStringLiteral("The file \"%1\" could not be opened.").arg(path);
    return false;
  }
  FileProgress progress(frameworkstrings::Load(407) + u' ' + info.Filename, frameworkstrings::Load(405));
  if (kind == LegacySequenceFile)
    return ReadLegacySequenceFile(*this, oCmdTemplates, path, progress, lastError_);
  XmlSequenceReader reader(*this, oCmdTemplates, progress);
  return reader.Read(path, lastError_);
}

bool CmdFields::CheckEditLock(const QString &sFilename) {
  switch (GetSequenceFileKind(sFilename)) {
  case LegacySequenceFile: return LegacyEditLock(sFilename).value_or(false);
  case XmlSequenceFile: {
    QFile file(sFilename);
    if (!file.open(QIODevice::ReadOnly))
      return false;
    while (!file.atEnd()) {
      const QByteArray line = file.readLine();
      if (line.contains("<editlock>"))
        return line.contains("<editlock>True</editlock>");
    }
    return false;
  }
  default: return false;
  }
}
