#pragma once
// The port log "PortLog.txt" in the data folder: one line per call, the
// date, a blank, the time, a tab and the text. The file stays open from the
// first line until it is killed or the log is closed.

#include <QDateTime>
#include <QFile>
#include <QString>
#include <memory>

namespace pellion {

class PortLog final {
public:
  ~PortLog();
  // "KILL" (exactly) closes and deletes the log; anything else is appended.
  void LogText(const QString &sText);
  void Close();

  // One line as written, line end included, for the given moment.
  static QByteArray FormatLine(const QDateTime &when, const QString &text);
  static QString FileName() { return QStringLiteral("PortLog.txt"); }

private:
  bool open();
  void kill();

  std::unique_ptr<QFile> stream_;
};

} // namespace pellion
