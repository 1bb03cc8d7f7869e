/*
 * Turns a sequence document into the plain text of its printout and loads that text, with fonts
 * and borders, into the print engine. The body is a block of file facts followed by a listing of
 * the commands, which walks the tree from the commands without a parent and indents each level by
 * one more tab. Template titles and field values are looked up or formatted as the walk reaches
 * them. Starting the print is left to the caller, once the engine is prepared.
 */
#include "sequenceprintout.h"

#include "cmdfields.h"
#include "cmdtemplates.h"
#include "icmdform.h"
#include "zkprint.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QTime>

namespace printout {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QChar kTab = QLatin1Char('\t');

QString Tabs(int count) { return QString(qMax(0, count), kTab); }

QString YesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

// The title of a command's template (the key text before its first "."), or
// nothing when the template is not loaded.
QString TemplateTitle(const QString &key, const CmdTemplates *templates) {
  // A key such as "WAIT.2" looks up the template "WAIT"; a key without a dot has no title.
  const qsizetype dot = key.indexOf(QLatin1Char('.'));
  if (dot < 0 || !templates)
    return {};
  const std::shared_ptr<ICmd> cmd = templates->Item(key.left(dot));
  if (!cmd)
    return {};
  const std::shared_ptr<ICmdForm> form = cmd->Form();
  return form ? form->Title() : QString();
}

bool TemplateTakesChildren(const QString &key, const CmdTemplates *templates) {
  const qsizetype dot = key.indexOf(QLatin1Char('.'));
  if (dot < 0 || !templates)
    return false;
  const std::shared_ptr<ICmd> cmd = templates->Item(key.left(dot));
  return cmd && cmd->Children();
}

// A missing list and a missing key both read as empty, so callers need only test for an empty
// entry.
QString ListEntry(const std::shared_ptr<StringCollection> &list, const QString &key) {
  return list && list->Contains(key) ? list->Item(key) : QString();
}

class Listing {
public:
  Listing(const CmdFields &document, const CmdTemplates *templates) : document_(document), templates_(templates) {}

  // Scans the whole document for each parent, so siblings keep document order and a command's
  // children follow directly below its own fields.
  void PrintCommands(const QString &parentKey) {
    for (const std::shared_ptr<Fields> &command : document_) {
      if (!command || command->ParentKey != parentKey)
        continue;
      const int depth = command->ParentKey.isEmpty() ? 0 : depths_.value(command->ParentKey, 0);
      PrintCommand(*command, depth);
      // A pre-change or post-change entry under the command's key also opens its children, even
      // when its template takes none or is not loaded.
      const bool assignments = !ListEntry(document_.GlobalValuePreChange(), command->Key).isEmpty() ||
                               !ListEntry(document_.GlobalValuePostChange(), command->Key).isEmpty();
      // A command is listed once: a damaged document whose parent keys
      // loop back on themselves cannot send the listing round for ever.
      if ((TemplateTakesChildren(command->Key, templates_) || assignments) && !depths_.contains(command->Key)) {
        // Must come before the recursive call: the children read their depth here, and the entry
        // is what stops a loop. A top-level command stores 1, so its children's headings get one
        // tab and their fields two.
        depths_.insert(command->Key, depth + 1);
        PrintCommands(command->Key);
      }
    }
  }

  QString Text() const { return text_; }

private:
  void PrintCommand(const Fields &command, int depth) {
    // The dashes below match the heading's length: "Wait (WAIT.2)" gets 13. Without a title the
    // heading starts with the space before the bracket.
    const QString heading =
        TemplateTitle(command.Key, templates_) + QStringLiteral(" (") + command.Key + QLatin1Char(')');
    text_ += Tabs(depth) + heading + kCrLf;
    text_ += Tabs(depth) + QString(heading.size(), QLatin1Char('-')) + kCrLf;
    text_ += Tabs(depth + 1) + QStringLiteral("Selected : ") +
             (command.Selected ? QStringLiteral("True") : QStringLiteral("False")) + kCrLf;
    for (const std::shared_ptr<Field> &field : command) {
      // The match is case-sensitive and finds the word anywhere in the key; a key with "Hidden"
      // still prints.
      if (!field || field->Key.contains(QStringLiteral("HIDDEN"), Qt::CaseSensitive))
        continue;
      text_ += Tabs(depth + 1) + field->Caption + QStringLiteral(" : ") + FieldValueText(field->Value) + kCrLf;
    }
  }

  const CmdFields &document_;
  const CmdTemplates *templates_;
  // Command key to the depth of its children; a key present here has already been opened.
  QHash<QString, int> depths_;
  QString text_;
};
} // namespace

QString HeaderText(const FileInfo &info) {
  return QStringLiteral("Sequence File Contents") + kCrLf + QStringLiteral("File") + kTab + QStringLiteral(": ") +
         info.Filename + kCrLf + QStringLiteral("Path") + kTab + QStringLiteral(": ") + info.Path;
}

// Only a lock value of exactly 1 reads "Yes". The closing double line break leaves an empty line
// before the command listing.
QString FileBlockText(const FileInfo &info) {
  return QStringLiteral("Title") + kTab + QStringLiteral(": ") + info.Description + kCrLf + QStringLiteral("Last Run") +
         kTab + QStringLiteral(": ") + info.LastRunDate + kTab + QStringLiteral("Duration : ") + info.LastRunDuration +
         QStringLiteral(" (hh:mm:ss)") + kCrLf + QStringLiteral("Edit Lock") + kTab + QStringLiteral(": ") +
         YesNo(info.EditLock == 1) + kCrLf + QStringLiteral("Run Lock") + kTab + QStringLiteral(": ") +
         YesNo(info.RunLock == 1) + kCrLf + kCrLf;
}

// The empty parent key selects the top level; a command whose parents do not lead back there is
// not listed.
QString CommandListing(const CmdFields &document, const CmdTemplates *templates) {
  Listing listing(document, templates);
  listing.PrintCommands(QString());
  return listing.Text();
}

QString FieldValueText(const QVariant &value) {
  // Regional decimal marks and dates, but numbers without group separators.
  QLocale locale;
  // 1234567 prints as it stands, without separators between the thousands.
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  switch (value.typeId()) {
  case QMetaType::Bool: return YesNo(value.toBool());
  case QMetaType::QString: return value.toString();
  case QMetaType::Short:
  case QMetaType::Int:
  case QMetaType::Long:
  case QMetaType::LongLong:
  case QMetaType::UShort:
  case QMetaType::UInt:
  case QMetaType::ULong:
  case QMetaType::ULongLong: return locale.toString(value.toLongLong());
  case QMetaType::Float: return locale.toString(value.toFloat(), 'g', QLocale::FloatingPointShortest);
  case QMetaType::Double: return locale.toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
  case QMetaType::QDate: return locale.toString(value.toDate(), QLocale::ShortFormat);
  case QMetaType::QTime: return locale.toString(value.toTime(), QLocale::LongFormat);
  case QMetaType::QDateTime: return locale.toString(value.toDateTime(), QLocale::ShortFormat);
  default: break;
  }
  // Anything else prints as its text when it has one, and otherwise as nothing.
  return value.canConvert<QString>() ? value.toString() : QString();
}

// Copies the document's present content into the engine as text, so it has to run again before
// each preview or print to pick up changes.
void PrepareEngine(zkprint::ZKPrint &engine, const CmdFields &document, const CmdTemplates *templates,
                   bool autoNewPage) {
  const FileInfo &info = document.FileInfo();
  engine.Header().SetText(HeaderText(info));
  engine.Body().SetText(FileBlockText(info) + CommandListing(document, templates));
  engine.Header().Border().SetBottom(2);
  engine.Header().SetFontBold(true);
  engine.Header().SetFontName(QStringLiteral("Arial"));
  engine.Header().SetFontSize(QStringLiteral("10"));
  engine.Footer().SetText(QStringLiteral("Orbelle"));
  engine.Footer().Border().SetTop(2);
  engine.Page().SetBottomMargin(288);
  engine.Footer().SetFontName(QStringLiteral("Arial"));
  engine.Footer().SetFontSize(QStringLiteral("10"));
  // A fixed-pitch font keeps the dashes as wide as the heading above them.
  engine.Body().SetFontName(QStringLiteral("Courier New"));
  engine.Body().SetFontSize(QStringLiteral("8"));
  // Set on every call because preview and printing share one engine: a print leaves this true, and
  // the next preview needs false.
  engine.SetAutoNewPage(autoNewPage);
}

} // namespace printout
