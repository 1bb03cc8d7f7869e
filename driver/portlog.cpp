#include "portlog.h"

#include "appdata.h"

#include <QLocale>

namespace pellion {

PortLog::~PortLog() { Close(); }

QByteArray PortLog::FormatLine(const QDateTime &when, const QString &text) {
  // The month is the locale's abbreviated name ("Mar" in English); the time
  // is on the 24-hour clock.
  const QString stamp = QLocale().toString(when, QStringLiteral("dd-MMM-yyyy HH:mm:ss"));
  // A single-byte text file: characters outside Latin-1 become "?".
  return (stamp + u'\t' + text + QStringLiteral("\r\n")).toLatin1();
}

void PortLog::LogText(const QString &sText) {
  if (sText == QStringLiteral("KILL")) {
    kill();
    return;
  }
  if (!open())
    return;
  stream_->write(FormatLine(QDateTime::currentDateTime(), sText));
  // Each line reaches the disk at once, so the log shows what happened up to
  // a crash or a hung instrument.
  stream_->flush();
}

void PortLog::Close() {
  if (stream_) {
    stream_->close();
    stream_.reset();
  }
}

bool PortLog::open() {
  if (stream_)
    return true;
  const QString path = AppDataFile(FileName());
  if (path.isEmpty())
    return false;
  auto file = std::make_unique<QFile>(path);
  if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
    return false; // the next line tries again
  stream_ = std::move(file);
  return true;
}

void PortLog::kill() {
  Close();
  const QString path = AppDataFile(FileName());
  if (!path.isEmpty())
    QFile::remove(path);
}

} // namespace pellion
