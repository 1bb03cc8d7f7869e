#pragma once
// The recent-files list of Orbelle.ini [General] MRU_1 .. MRU_10, most
// recent first, each a full path.

#include <QString>
#include <QStringList>

namespace recentfiles {

// Entries the menu can show.
constexpr int kMaxFiles = 10;
// Keys read back from the settings: one fewer than the menu holds, so a new
// file always finds room at the top.
constexpr int kStoredKeys = 9;

// The list after opening or saving `newPath` (empty: just the stored list):
// the new path first, then the stored values in order, empty values passed
// over and duplicates (compared without regard to case) dropped, at most ten.
QStringList Merge(const QStringList &stored, const QString &newPath);

// Reads MRU_1 .. MRU_9 from the file.
QStringList Read(const QString &iniFile);
// Writes the list to MRU_1 .. MRU_n; keys after the list keep what they hold.
void Write(const QString &iniFile, const QStringList &files);

} // namespace recentfiles
