#pragma once
// The older sequence file format: length-prefixed texts and fixed-width
// values, least significant byte first. Nothing writes it any more; it is
// read so that old files still open. Internal to the library.

#include "sequenceprogress.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class CmdFields;
class CmdTemplates;

namespace sequencefile {

// Reads the file into the document. The whole file is read and checked
// first: false with a reason in `error` when it cannot be read to its end,
// and the document is then untouched. Records that cannot be kept (a key
// held twice, a parent the file does not hold) are listed in `warnings`.
bool ReadLegacySequenceFile(CmdFields &doc, CmdTemplates *templates, const QString &path, FileProgress &progress,
                            QString &error, QStringList &warnings);

// The edit lock of the file's header; nothing when the header cannot be read.
std::optional<bool> LegacyEditLock(const QString &path);

} // namespace sequencefile
