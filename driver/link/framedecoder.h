#pragma once
// Cuts the characters received from the instrument into frames (STX, text,
// ETX) and reports everything else as a framing fault. It knows nothing of
// ports or exchanges, so it can be fed from anywhere, a byte or a block at a
// time.
//
// - STX always starts a new frame; an unfinished frame before it is a fault.
// - ETX ends the frame in progress; an ETX outside a frame is a fault.
// - Characters between frames are a fault, reported once per run (a run
//   ends at the next STX or at the end of the characters fed).
// - A frame longer than the limit is a fault; what follows of it, up to the
//   next STX, is discarded with it.

#include <QByteArray>
#include <QList>

class FrameDecoder final {
public:
  // The longest frame text accepted, without its STX and ETX.
  static constexpr qsizetype kDefaultMaxText = 2048;

  enum class Fault {
    None,
    UnfinishedFrame, // an STX came before the ETX of the frame in progress
    OutsideFrame,    // characters (an ETX included) between frames
    FrameTooLong,    // the frame passed the length limit
  };

  struct Event {
    Fault fault = Fault::None; // None: a complete frame
    QByteArray bytes;          // the frame's text, or the characters the fault dropped
  };

  explicit FrameDecoder(qsizetype maxText = kDefaultMaxText) : maxText_(maxText) {}

  // Feeds received characters and returns what they completed, in order.
  QList<Event> Feed(const QByteArray &bytes);
  // Forgets a frame in progress (the port was closed).
  void Reset();

  bool InFrame() const { return state_ == State::InFrame; }

private:
  enum class State { Between, InFrame, Discarding };
  void EndStray(QList<Event> &events);

  qsizetype maxText_;
  State state_ = State::Between;
  QByteArray text_;  // the frame in progress
  QByteArray stray_; // characters between frames, not yet reported
};
