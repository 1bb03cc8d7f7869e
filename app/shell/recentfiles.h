#pragma once
// The recent-files list of Orbelle.ini [General] MRU_1 .. MRU_10, most
// recent first, each a full path.

#include <QString>
#include <QStringList>

namespace recentfiles {

constexpr int kMaxFiles = 10;

// The list after opening or saving `newPath` (empty: just the stored list):
// the new path first, then the stored values in order, empty values passed
// over and duplicates (compared without regard to case) dropped, at most ten.
QStringList Merge(const QStringList &stored, const QString &newPath);

// Reads MRU_1 .. MRU_10 from the file.
QStringList Read(const QString &iniFile);
// Writes the list to MRU_1 .. MRU_n and empties the keys after it, so the
// file never keeps a stale entry beyond the list.
void Write(const QString &iniFile, const QStringList &files);

} // namespace recentfiles
