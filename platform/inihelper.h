#pragma once
// Reading and writing keys of the INI settings files (Orbelle.ini,
// Pellion.ini and its template).
//
// File, section and key names match without regard to letter case. A value
// comes back exactly as stored (quotes included, nothing converted); a key
// that is present but empty reads as "", a missing file, section or key as
// the default. Writing keeps every other line, comment and the order of the
// file, and replaces the file only once the new text is completely on disk.
//
// CR LF, LF and CR all end a line, and a write keeps the line ends the file
// has. Files are text in the single-byte code page of the sequence files; a
// file that starts with the UTF-8 byte-order mark is UTF-8 and keeps the
// mark. A value holding a character the code page lacks turns the file into
// such a UTF-8 file, so that it reads back as it was written.
//
// Readers call ReadValue thousands of times on a large Pellion.ini, so each
// file is parsed once and the parsed form is reused until the file changes on
// disk (checked by its size, modification time and inode on every read). The
// parsed files are shared by every IniHelper of the process, so a write
// through one instance is seen by all the others at once.

#include "platform_export.h"

#include <QString>
#include <QStringList>

class ORBELLE_PLATFORM_EXPORT IniHelper {
public:
  QString ReadValue(const QString &section, const QString &key, const QString &file, const QString &defaultValue) const;
  // Returns false when the file could not be written (no folder, no rights,
  // a full disk); the file and the values read from it then stay as they
  // were, so a later write can still succeed. The first failure of a file
  // is told through writefailures.h.
  bool WriteValue(const QString &section, const QString &key, const QString &file, const QString &value) const;
  // Waits the given seconds (fractions included) while window events go on.
  void Wait(double seconds) const;
  // Pieces of text between delimiters into parts, the first at index 0;
  // empty pieces keep their place. Returns the number of pieces; the empty
  // text gives none.
  int Split(QStringList &parts, const QString &delimiter, const QString &text) const;

  // The keys of a section in file order (for tools that list a section).
  QStringList SectionKeys(const QString &section, const QString &file) const;
  // Forgets every parsed file (tests that rewrite files behind our back).
  static void ClearCache();
  // The file that reading or writing `file` opens: `file` itself when it is
  // there, else a file of the same folder whose name differs only in letter
  // case, else `file`.
  static QString OpenedFile(const QString &file);
};
