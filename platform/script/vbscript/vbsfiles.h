#pragma once
// The small text-file object scripts get from
// CreateObject("Scripting.FileSystemObject"): whether files and folders
// exist, text files opened for reading, writing or appending, deleting a
// file. Kept apart from the VBScript values so that every script language
// of the control offers the same file access.

#include "vbsvariant.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QFile;

namespace vbs {

namespace files {

// Open modes, as scripts pass them.
constexpr int ForReading = 1;
constexpr int ForWriting = 2;
constexpr int ForAppending = 8;

// A "\" in a script's path is a folder separator here.
QString LocalPath(const QString &path);

bool FileExists(const QString &path);
bool FolderExists(const QString &path);
// Raises 53 (not there) or 70 (not removed).
void DeleteFile(const QString &path);

// An open text file. Text is stored in the code page of the program's files;
// lines end in CR LF; reading accepts CR LF, LF or CR.
class TextStream final {
public:
  // Raises 53 (missing, create false), 58 (exists, overwrite false),
  // 76 (no such folder), 70 (cannot be opened) or 5 (bad mode).
  static std::unique_ptr<TextStream> Open(const QString &path, int mode, bool create);
  static std::unique_ptr<TextStream> Create(const QString &path, bool overwrite);
  ~TextStream();

  QString ReadLine();
  QString ReadAll();
  QString Read(int count);
  void SkipLine();
  bool AtEndOfStream() const;
  bool AtEndOfLine() const;
  int Line() const { return line_; }
  void Write(const QString &text);
  void WriteLine(const QString &text);
  void WriteBlankLines(int count);
  void Close();

private:
  TextStream() = default;
  void CheckReading() const;
  void CheckWriting() const;
  bool reading_ = false;
  bool closed_ = false;
  QString text_; // what a reading stream holds
  int pos_ = 0;
  int line_ = 1;
  std::unique_ptr<QFile> file_;
};

} // namespace files

std::shared_ptr<Object> MakeFileSystemObject();

} // namespace vbs
