#pragma once
// The progress window of the sequence file writer and readers. Internal to
// the library.
//
// It is shown without waiting (other windows stay usable) and closed when the
// object goes, whatever the outcome. The bar and the window messages are
// served every few milliseconds rather than on every record, so that a long
// file is not slowed down by repainting; to the user it looks the same.

#include "frmloading.h"
#include "waiting.h"
#include "zkprogressbar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <memory>

namespace sequencefile {

class FileProgress final {
public:
  FileProgress(const QString &title, const QString &caption) {
    // Without a window system (command-line tools, fuzzing) there is no
    // window to show.
    clock_.start();
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
      return;
    window_ = std::make_unique<frmLoading>();
    window_->setWindowTitle(title);
    window_->prgFile()->SetCaption(caption);
    window_->prgFile()->SetValue(0);
    window_->show();
    waiting::Yield();
  }
  ~FileProgress() {
    if (window_)
      window_->close();
  }
  FileProgress(const FileProgress &) = delete;
  FileProgress &operator=(const FileProgress &) = delete;

  void SetMax(qint64 max) {
    max_ = max;
    if (window_)
      window_->prgFile()->SetMax(clamp(max));
  }
  void SetValue(qint64 value) {
    value_ = value;
    Serve();
  }
  void Add(qint64 steps = 1) { SetValue(value_ + steps); }
  qint64 Value() const { return value_; }

  // Lets pending window messages through (at most every few milliseconds).
  void Serve() {
    // A read serves once or twice per command, a few microseconds apart:
    // the clock is looked at on every eighth call only.
    if (!waiting::Observed() && ((++calls_ & 7) != 0 || !clock_.isValid() || clock_.elapsed() < kIntervalMs))
      return;
    if (window_)
      window_->prgFile()->SetValue(clamp(value_));
    waiting::Yield();
    clock_.restart();
  }

  frmLoading *Window() const { return window_.get(); }

private:
  static constexpr qint64 kIntervalMs = 15;
  static qint32 clamp(qint64 v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : qint32(v < 0 ? 0 : v); }

  std::unique_ptr<frmLoading> window_;
  QElapsedTimer clock_;
  qint64 max_ = 0;
  qint64 value_ = 0;
  quint32 calls_ = 0;
};

} // namespace sequencefile
