#include "flowcontrol.h"

#include "runstate.h"

#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace flowcontrol {

namespace {
const QString kTextMark = QStringLiteral("/TEXT.");
}

// The same rule as every command's reading of the run state.
bool IsSet(const QVariant &value) { return runstate::IsTrue(value); }

bool IsSet(const Fields &record, const QString &key) { return IsSet(record.Value(key)); }

std::optional<qint16> LoopCount(const Fields &loop) {
  const QVariant value = loop.Value(QStringLiteral("txtLoop"));
  switch (value.typeId()) {
  case QMetaType::UnknownType: return std::nullopt;
  case QMetaType::Bool: return qint16(value.toBool() ? conv::kTrue : conv::kFalse);
  case QMetaType::QString: return conv::ToInt16(value.toString());
  default: break;
  }
  bool ok = false;
  const double number = value.toDouble(&ok);
  return ok ? conv::ToInt16(number) : std::nullopt;
}

Expansion ExpansionOf(const CmdFields &document, const Fields &record) {
  const QString &key = record.Key;
  // Asked of every command the run meets: most are none of these.
  const char16_t first = key.isEmpty() ? u'\0' : char16_t(key.front().toUpper().unicode());
  if (first != u'R' && first != u'S' && first != u'B' && first != u'M')
    return {};
  if (key.startsWith(QLatin1String("REPEATLOOP."), Qt::CaseInsensitive)) {
    const auto count = LoopCount(record);
    // A negative count is refused as one that cannot be read: the run list
    // carries the refusal instead of the body.
    if (!count || *count < 0)
      return {Expansion::Kind::Refused, 0, key};
    return {Expansion::Kind::Body, *count, key};
  }
  // A procedure runs its body where it is called; the run starts with the
  // Main Sequence's.
  if (key.startsWith(QLatin1String("SUBROUTINE."), Qt::CaseInsensitive) ||
      key.startsWith(QLatin1String("MAINSEQUENCE."), Qt::CaseInsensitive))
    return {Expansion::Kind::Body, 1, key};
  if (key.startsWith(QLatin1String("BRANCHTO."), Qt::CaseInsensitive)) {
    if (!IsSet(record, QStringLiteral("chkThisFile")))
      return {Expansion::Kind::OtherFile, 1, QString()};
    return {Expansion::Kind::Procedure, 1,
            ParseCallTarget(record.Value(QStringLiteral("cboList")).toString(), &document).ProcedureKey};
  }
  return {};
}

void AddChildrenToRunList(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields, const QString &parentKey,
                          bool &bResetHidden) {
  const quint64 departures = oCmdFields.Departures();
  // Gone over as it is, not as a copy of its own (a loop lists its children
  // once per pass).
  const QList<std::shared_ptr<Fields>> children = oCmdFields.Children(parentKey);
  for (const auto &child : children)
    if (child->Selected) {
      // Its form asks for it by this very key: found without a look while
      // the document has lost no record since Children listed it.
      oCmdFields.NoteFound(child, departures);
      oCmdFields.AddToRunList(oIcmds, oCmdFields, oChildCmdFields, child->Key, bResetHidden);
    }
}

std::shared_ptr<Fields> AddFailedEntry(CmdFields &oCmdFields, CmdFields &oChildCmdFields, const QString &sKey,
                                       const QString &failure) {
  const auto source = oCmdFields.Item(sKey);
  const qint32 n = oChildCmdFields.NextKey();
  // Made without the command's form, which would reset the page it shows.
  auto entry = oChildCmdFields.AddFields(nullptr, QString(), sKey + u'.' + QString::number(n));
  if (!entry)
    return nullptr;
  if (source) {
    for (const Field &field : source->ReadOnly())
      if (auto copy = entry->Add(field.Value, field.Key))
        copy->Caption = field.Caption;
    entry->Text = source->Text;
    entry->Selected = source->Selected;
  }
  entry->Put(runstate::key::BuildFailure, failure);
  entry->Valid = false;
  entry->FailText = failure + QStringLiteral("\r\n");
  return entry;
}

QString EntryFailure(const Fields &entry) { return entry.Value(runstate::key::BuildFailure).toString(); }

bool FailureReported(const CmdFields &runList, const QString &failure) {
  for (const auto &entry : runList)
    if (EntryFailure(*entry) == failure)
      return true;
  return false;
}

void ResolveSequenceFile(const QString &folder, const QString &filename, const QString &baseFolder,
                         QString &resolvedFolder, QString &resolvedName) {
  QString name = filename;
  name.replace(u'\\', u'/');
  QString dir = folder;
  dir.replace(u'\\', u'/');
  // A name that carries its own folder keeps it, below the stored folder.
  const qsizetype slash = name.lastIndexOf(u'/');
  if (slash >= 0) {
    dir = dir.isEmpty() ? name.left(slash) : dir + u'/' + name.left(slash);
    name = name.mid(slash + 1);
  }
  while (dir.size() > 1 && dir.endsWith(u'/'))
    dir.chop(1);
  if (QDir::isRelativePath(dir) && !baseFolder.isEmpty()) {
    QString base = baseFolder;
    base.replace(u'\\', u'/');
    dir = dir.isEmpty() ? base : base + u'/' + dir;
  }
  resolvedFolder = dir.isEmpty() ? dir : QDir::cleanPath(dir);
  resolvedName = name;
}

QString SequenceFilePath(const QString &folder, const QString &filename, const QString &baseFolder) {
  QString dir;
  QString name;
  ResolveSequenceFile(folder, filename, baseFolder, dir, name);
  return dir.isEmpty() ? name : dir + u'/' + name;
}

FileStamp StampOf(const QDateTime &modified, qint64 size) {
  const QLocale c = QLocale::c();
  return {c.toString(modified, QStringLiteral("dd-MMM-yyyy")), c.toString(modified, QStringLiteral("hh:mm:ss")),
          QString::number(size)};
}

FileStamp ReadFileStamp(const QString &path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile() || !info.isReadable())
    return {};
  return StampOf(info.lastModified(), info.size());
}

bool StampChanged(const FileStamp &stored, const FileStamp &current) {
  if (stored.Date != current.Date)
    return true;
  const bool toTheMinute = stored.Time.size() == 5;
  if (stored.Time != (toTheMinute ? current.Time.left(5) : current.Time))
    return true;
  return !stored.Size.isEmpty() && stored.Size != current.Size;
}

CallTarget ParseCallTarget(const QString &value, const CmdFields *document) {
  CallTarget target;
  const qsizetype t = value.indexOf(kTextMark);
  if (t < 0) {
    target.Text = value;
    if (document) {
      const QString text = QStringLiteral("Procedure ") + value;
      for (const auto &record : *document)
        if (record->Text == text) {
          target.ParentKey = record->ParentKey;
          target.ProcedureKey = record->Key;
          break;
        }
    }
    return target;
  }
  qsizetype s = value.indexOf(QStringLiteral("/EXTERNALSUBROUTINE."));
  if (s < 0)
    s = value.indexOf(QStringLiteral("/SUBROUTINESECTION.2"));
  const qsizetype k = value.indexOf(QStringLiteral("/SUBROUTINE."));
  if (s >= 0 && k > s)
    target.ParentKey = value.mid(s + 1, k - s - 1);
  if (k >= 0 && t > k)
    target.ProcedureKey = value.mid(k + 1, t - k - 1);
  target.Text = value.mid(t + kTextMark.size());
  return target;
}

bool HoldsTargetKeys(const QString &value) { return value.contains(kTextMark); }

QString CallTargetValue(const QString &parentKey, const QString &procedureKey, const QString &text) {
  return u'/' + parentKey + u'/' + procedureKey + kTextMark + text;
}

} // namespace flowcontrol
