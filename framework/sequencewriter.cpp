// Writing a sequence document as a sequence file: XML with an inline document
// type definition, every line ended by CR LF, indented with spaces.
#include "atomicsave.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "frameworkstrings.h"
#include "icmd.h"
#include "icmds.h"
#include "orbelle_version.h"
#include "passwordcodec.h"
#include "runstatekeys.h"
#include "sequencefile.h"
#include "sequenceprogress.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstring>

using namespace sequencefile;

namespace {

// The document type definition as every sequence file carries it; the runs
// of blanks are part of the format.
const char *const kDocumentType[] = {
    "<!DOCTYPE sequencefile [",
    "  <!ELEMENT sequencefile (header, modules, sequence)>",
    ("    <!ELEMENT header       (filename, filecaption, lastrundate, lastruntime, password, runlock, editlock, "
     "validation)>"),
    "      <!ATTLIST header",
    "                application     CDATA #REQUIRED",
    "                version         CDATA #REQUIRED>",
    "      <!ELEMENT filename        (#PCDATA)>",
    "      <!ELEMENT filecaption     (#PCDATA)>",
    "      <!ELEMENT lastrundate     (#PCDATA)>",
    "      <!ELEMENT lastruntime     (#PCDATA)>",
    "      <!ELEMENT password        (#PCDATA)>",
    "      <!ELEMENT runlock         (#PCDATA)>",
    "      <!ELEMENT editlock        (#PCDATA)>",
    "      <!ELEMENT validation      (sequencevalid, inifile*)>",
    "        <!ELEMENT sequencevalid (#PCDATA)>",
    "        <!ELEMENT inifile       (value)>",
    "          <!ATTLIST inifile",
    "                    inifilename CDATA #REQUIRED",
    "                    section     CDATA #REQUIRED",
    "                    key         CDATA #REQUIRED",
    "                    paramindex  CDATA #REQUIRED>",
    "    <!ELEMENT modules           (module+)>",
    "      <!ELEMENT module            ANY>",
    "        <!ATTLIST module",
    "                  progid          CDATA #REQUIRED>",
    "    <!ELEMENT sequence          (command+)>",
    "      <!ELEMENT command         (caption, failtext*, field*, command*)>",
    "        <!ATTLIST command",
    "                  module        CDATA #REQUIRED",
    "                  template      CDATA #REQUIRED",
    "                  index         CDATA #REQUIRED",
    "                  selected      CDATA #REQUIRED",
    "                  valid         CDATA #REQUIRED>",
    "        <!ELEMENT caption  (#PCDATA)>",
    "        <!ELEMENT failtext (#PCDATA)>",
    "        <!ELEMENT field         (value)>",
    "          <!ATTLIST field",
    "                    name        CDATA #REQUIRED",
    "                    type        CDATA #REQUIRED>",
    "          <!ELEMENT value       (#PCDATA)>",
    "]>",
};

const char *boolText(bool b) { return b ? "True" : "False"; }

// A text of the validation block that may already be escaped: when every
// "&" in it starts a reference and it holds no "<", it is taken as XML text
// and resolved; otherwise it is taken literally.
QString validationPiece(const QString &piece) {
  if (!piece.contains(u'&') || piece.contains(u'<'))
    return piece;
  static const QRegularExpression reference(QStringLiteral("&(?:amp|lt|gt|quot|apos|#[0-9]{1,7}|#x[0-9A-Fa-f]{1,6});"));
  QString resolved;
  qsizetype pos = 0;
  while (pos < piece.size()) {
    const qsizetype amp = piece.indexOf(u'&', pos);
    if (amp < 0) {
      resolved += QStringView(piece).mid(pos);
      break;
    }
    resolved += QStringView(piece).mid(pos, amp - pos);
    const auto m =
        reference.match(piece, amp, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch())
      return piece;
    const QString ref = m.captured(0);
    if (ref == u"&amp;")
      resolved += u'&';
    else if (ref == u"&lt;")
      resolved += u'<';
    else if (ref == u"&gt;")
      resolved += u'>';
    else if (ref == u"&quot;")
      resolved += u'"';
    else if (ref == u"&apos;")
      resolved += u'\'';
    else
      resolved += ResolveReference(QStringView(ref).mid(2)).value_or(ref);
    pos = m.capturedEnd(0);
  }
  return resolved;
}

// The validation text with every attribute value and setting value escaped.
// Blocks of the usual shape are written in their usual layout; any other
// line is kept as escaped text, which the reader passes over.
void appendValidation(QByteArray &out, const QString &text) {
  static const QRegularExpression block(
      QStringLiteral("[ \\t]*<inifile((?:\\s+[A-Za-z_:][-\\w.:]*\\s*=\\s*\"[^\"]*\")*)\\s*>[ \\t]*\\r?\\n"
                     "[ \\t]*<value>(.*)</value>[ \\t]*\\r?\\n"
                     "[ \\t]*</inifile>[ \\t]*(?:\\r?\\n|$)"));
  static const QRegularExpression attribute(QStringLiteral("([A-Za-z_:][-\\w.:]*)\\s*=\\s*\"([^\"]*)\""));
  qsizetype pos = 0;
  while (pos < text.size()) {
    const auto m =
        block.match(text, pos, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (m.hasMatch()) {
      out += "      <inifile";
      auto attributes = attribute.globalMatch(m.captured(1));
      while (attributes.hasNext()) {
        const auto a = attributes.next();
        out += ' ';
        out += a.captured(1).toLatin1();
        out += "=\"";
        AppendValidationEscaped(out, validationPiece(a.captured(2)));
        out += '"';
      }
      out += ">\r\n        <value>";
      AppendValidationEscaped(out, validationPiece(m.captured(2)));
      out += "</value>\r\n      </inifile>\r\n";
      pos = m.capturedEnd(0);
      continue;
    }
    qsizetype end = text.indexOf(u'\n', pos);
    const bool lastLine = end < 0;
    if (lastLine)
      end = text.size();
    QString line = text.mid(pos, end - pos);
    if (line.endsWith(u'\r'))
      line.chop(1);
    AppendValidationEscaped(out, line);
    if (!lastLine)
      out += "\r\n";
    pos = lastLine ? end : end + 1;
  }
}

class SequenceWriter final {
public:
  SequenceWriter(CmdFields &doc, CmdTemplates *templates, AtomicSave &file, FileProgress &progress)
      : doc_(doc), templates_(templates), file_(file), progress_(progress) {
    grow(kFlushSize + 4096);
  }

  bool Write() {
    writeHeader();
    writeModules();
    line(2, "<sequence>");
    WriteCommandXml();
    line(2, "</sequence>");
    line(0, "</sequencefile>");
    return flush();
  }

  QString Error() const { return error_; }

private:
  static constexpr qsizetype kFlushSize = 1 << 20;

  // The text not yet given to the file is written straight into buffer_,
  // which is kept at its full size: used_ bytes of it are written. Every
  // field of every command passes here, so no piece goes through a
  // general-purpose append.
  void grow(qsizetype size) {
    buffer_.resize(size);
    base_ = buffer_.data();
  }
  char *room(qsizetype n) {
    if (used_ + n > buffer_.size())
      grow(std::max(buffer_.size() * 2, used_ + n));
    return base_ + used_;
  }
  void put(const char *text, qsizetype n) {
    std::memcpy(room(n), text, size_t(n));
    used_ += n;
  }
  void put(const char *text) { put(text, qsizetype(std::strlen(text))); }
  void put(const QByteArray &bytes) { put(bytes.constData(), bytes.size()); }
  void put(char c) {
    *room(1) = c;
    ++used_;
  }
  void escaped(QStringView text) {
    char *out = room(text.size() * kMaxEscapedPerUnit);
    used_ = WriteXmlEscaped(out, text) - base_;
  }

  void indent(int depth) {
    if (depth <= 0)
      return;
    std::memset(room(depth), ' ', size_t(depth));
    used_ += depth;
  }
  void line(int depth, const char *text) {
    indent(depth);
    put(text);
    put("\r\n", 2);
  }
  // <name>escaped text</name>
  void element(int depth, const char *name, const QString &text) {
    indent(depth);
    put('<');
    put(name);
    put('>');
    escaped(text);
    put("</", 2);
    put(name);
    put(">\r\n", 3);
  }
  void element(int depth, const char *name, const char *text) {
    indent(depth);
    put('<');
    put(name);
    put('>');
    put(text);
    put("</", 2);
    put(name);
    put(">\r\n", 3);
  }
  void attribute(const char *name, const QString &value) {
    put(' ');
    put(name);
    put("=\"", 2);
    escaped(value);
    put('"');
  }

  bool flush() {
    if (!error_.isEmpty())
      return false;
    if (used_ > 0 && !file_.Write(QByteArray::fromRawData(base_, used_))) {
      error_ = file_.ErrorString();
      return false;
    }
    used_ = 0; // the buffer keeps its memory for the next part
    return true;
  }
  void flushWhenFull() {
    if (used_ >= kFlushSize)
      flush();
  }

  // The driver, reached through the first template.
  std::shared_ptr<ICmds> driver() const {
    const auto first = templates_ ? templates_->Item(1) : nullptr;
    return first ? first->ObjectParent() : nullptr;
  }

  void writeHeader() {
    ::FileInfo &info = doc_.FileInfo();
    put("<?xml version=\"1.0\"?>\r\n\r\n");
    put("<!-- Orbelle sequence file -->\r\n\r\n");
    for (const char *text : kDocumentType)
      line(0, text);
    line(0, "<sequencefile>");
    indent(2);
    put("<header application=\"Orbelle\"");
    attribute(
        "version",
        QStringLiteral("%1.%2.%3").arg(ORBELLE_VERSION_MAJOR).arg(ORBELLE_VERSION_MINOR).arg(ORBELLE_VERSION_PATCH));
    put(">\r\n");
    element(4, "filename", info.Filename);
    element(4, "filecaption", info.Description);
    // The date of the last run in one fixed form; a text that is no date is
    // kept as it is.
    const auto runDate = ParseRunDate(info.LastRunDate);
    element(4, "lastrundate", runDate ? FileRunDate(*runDate) : info.LastRunDate);
    element(4, "lastruntime", info.LastRunDuration);
    element(4, "password", doc_.Codec().Encode(info.Password));
    element(4, "runlock", boolText(info.RunLock != 0));
    element(4, "editlock", boolText(info.EditLock != 0));
    line(4, "<validation>");
    element(6, "sequencevalid", boolText(info.SequenceValid));
    QByteArray validation;
    appendValidation(validation, info.ValidationXML());
    put(validation);
    put("\r\n");
    line(4, "</validation>");
    line(2, "</header>");
  }

  void writeModules() {
    line(2, "<modules>");
    const auto cmds = driver();
    const QString caption = cmds ? cmds->Caption() : QString();
    const QString version = cmds ? cmds->Version() : QString();
    const QByteArray moduleLine =
        "    <module progid=\"" + XmlEscape(caption) + "\" version=\"" + XmlEscape(version) + "\"></module>\r\n";
    for (qsizetype n = doc_.FileInfo().ObjectModules()->Count(); n > 0; --n)
      put(moduleLine);
    line(2, "</modules>");
  }

  // Writes the command's opening line, caption, fail text and fields; returns
  // whether its children are written: those of a template that takes
  // children or Global Value Assign commands. A record whose template is not
  // loaded keeps its children too, so that nothing is dropped.
  bool writeCommandOpening(const Fields &record, int depth) {
    qsizetype dot = record.Key.indexOf(u'.');
    // A command that is not installed here is written back as it was read,
    // under its own template name even when that holds a dot.
    const StoredCommand *stored = record.NotInstalled.get();
    if (stored && record.Key.size() > stored->templateKey.size() && record.Key.startsWith(stored->templateKey) &&
        record.Key.at(stored->templateKey.size()) == u'.')
      dot = stored->templateKey.size();
    const QString templateKey = dot < 0 ? record.Key : record.Key.left(dot);
    const QString index = dot < 0 ? QString() : record.Key.mid(dot + 1);
    const auto cmd = templates_ ? templates_->Item(templateKey) : nullptr;
    if (cmd)
      stored = nullptr;
    indent(depth);
    put("<command");
    attribute("module", cmd ? cmd->ModuleName() : stored ? stored->module : QString());
    attribute("template", templateKey);
    attribute("index", index);
    put(" selected=\"");
    put(boolText(record.Selected));
    put('"');
    if (stored) {
      attribute("valid", stored->valid);
    } else {
      put(" valid=\"");
      put(boolText(record.Valid));
      put('"');
    }
    put(">\r\n");
    element(depth + 2, "caption", record.Text);
    if (stored ? stored->failText.has_value() : !record.Valid) {
      QString failText = stored ? *stored->failText : record.FailText;
      failText.replace(QLatin1String("\r\n"), QLatin1String("|"));
      element(depth + 2, "failtext", failText);
    }
    if (stored) {
      for (const auto &field : stored->fields)
        writeField(depth + 2, field.name, field.type, field.text);
    } else {
      // Read in place: a record may share its fields with a run list.
      for (const Field &field : record.ReadOnly())
        if (IsStoredField(field.Key.text()))
          writeField(depth + 2, field.Key, TypeName(field.Value), ValueText(field.Value));
    }
    return !cmd || cmd->Children() || cmd->GlobalValues();
  }

  void writeField(int depth, const QString &name, const QString &type, const QString &text) {
    indent(depth);
    put("<field");
    attribute("name", name);
    attribute("type", type);
    put(">\r\n");
    element(depth + 2, "value", text);
    line(depth, "</field>");
  }

  // The command elements, each parent before its children and siblings in
  // the document's order. The children of every key are gathered in one pass
  // over the records; the tree is then walked without recursion.
  void WriteCommandXml() {
    // Shared references: the records stay whole even if the document is
    // changed while the progress window lets window messages through.
    QHash<QString, QList<std::shared_ptr<Fields>>> children;
    for (const auto &record : doc_) {
      // The run state record of a run list is never stored; other keys that
      // merely hold its key's word (a global value named "QUERYCOUNT") are
      // commands like any other.
      if (record->Key == runstatekey::QueryRecord)
        continue;
      children[record->ParentKey].append(record);
    }
    struct Level {
      const QList<std::shared_ptr<Fields>> *records;
      qsizetype next;
      int depth;
    };
    const QList<std::shared_ptr<Fields>> none;
    QSet<const Fields *> written;
    std::vector<Level> stack;
    const auto top = children.constFind(QString());
    stack.push_back({top == children.cend() ? &none : &top.value(), 0, 4});
    while (!stack.empty()) {
      Level &level = stack.back();
      if (level.next >= level.records->size()) {
        const int depth = level.depth;
        stack.pop_back();
        if (!stack.empty())
          line(depth - 2, "</command>");
        continue;
      }
      const Fields *record = level.records->at(level.next++).get();
      const int depth = level.depth;
      // A key held twice (possible only when a record's key was changed
      // behind the document's back) must not be walked into twice.
      if (written.contains(record))
        continue;
      written.insert(record);
      const bool withChildren = writeCommandOpening(*record, depth);
      progress_.Add();
      flushWhenFull();
      const auto kids = withChildren ? children.constFind(record->Key) : children.cend();
      if (kids != children.cend()) {
        stack.push_back({&kids.value(), 0, depth + 2});
      } else {
        line(depth, "</command>");
      }
    }
  }

  CmdFields &doc_;
  CmdTemplates *templates_;
  AtomicSave &file_;
  FileProgress &progress_;
  QByteArray buffer_;
  char *base_ = nullptr;
  qsizetype used_ = 0;
  QString error_;
};

} // namespace

bool CmdFields::SaveFile(::CmdTemplates *oCmdTemplates) {
  lastError_.clear();
  ::FileInfo &info = FileInfo();
  FileProgress progress(frameworkstrings::Load(408) + u' ' + info.Filename, frameworkstrings::Load(409));
  progress.SetMax(Count());

  const QString path = info.FullPath();
  // The new file is written beside the old one and takes its place only when
  // it is complete, so a failed save never costs the previous file.
  AtomicSave file(path);
  if (info.Filename.isEmpty()) {
    lastError_ = QStringLiteral("The file \"%1\" could not be written: no file name").arg(path);
    return false;
  }
  if (!file.Open()) {
    // A file the user may write can still lie in a folder that takes no new
    // file: the message names the folder, or the user looks at the file.
    lastError_ = file.RefusingFolder().isEmpty()
                     ? QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.ErrorString())
                     : QStringLiteral("The file \"%1\" could not be written: no temporary file can be made in "
                                      "the folder \"%2\": %3")
                           .arg(path, file.RefusingFolder(), file.ErrorString());
    return false;
  }
  SequenceWriter writer(*this, oCmdTemplates, file, progress);
  if (!writer.Write()) {
    file.Cancel();
    lastError_ = QStringLiteral("The file \"%1\" could not be written: %2").arg(path, writer.Error());
    return false;
  }
  if (!file.Commit()) {
    lastError_ = QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.ErrorString());
    return false;
  }
  return true;
}
