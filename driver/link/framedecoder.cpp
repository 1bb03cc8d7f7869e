/*
 * Runs a three-state machine over the received bytes and returns events in arrival order. State
 * and partial text survive between calls to Feed, so a frame may arrive in pieces, while stray
 * characters are reported before the call returns.
 */
#include "framedecoder.h"

namespace {
constexpr char kSTX = '\x02';
constexpr char kETX = '\x03';
// How much of a dropped over-long frame is kept for the log.
constexpr qsizetype kKeptOfLongFrame = 64;
} // namespace

void FrameDecoder::EndStray(QList<Event> &events) {
  if (stray_.isEmpty())
    return;
  events.append({Fault::OutsideFrame, stray_});
  stray_.clear();
}

QList<FrameDecoder::Event> FrameDecoder::Feed(const QByteArray &bytes) {
  QList<Event> events;
  for (const char c : bytes) {
    if (c == kSTX) {
      EndStray(events);
      if (state_ == State::InFrame)
        events.append({Fault::UnfinishedFrame, text_});
      state_ = State::InFrame;
      text_.clear();
      continue;
    }
    switch (state_) {
    case State::Between:
      // Characters past the limit are dropped, so one report holds at most maxText_ of them.
      if (stray_.size() < maxText_)
        stray_.append(c);
      break;
    case State::Discarding: break; // the rest of an over-long frame, up to the next STX
    case State::InFrame:
      if (c == kETX) {
        events.append({Fault::None, text_});
        text_.clear();
        state_ = State::Between;
      } else if (text_.size() >= maxText_) {
        // The limit is tested before appending, so a text of exactly maxText_ characters still
        // passes if ETX comes next.
        events.append({Fault::FrameTooLong, text_.left(kKeptOfLongFrame)});
        text_.clear();
        state_ = State::Discarding;
      } else {
        text_.append(c);
      }
      break;
    }
  }
  EndStray(events);
  return events;
}

void FrameDecoder::Reset() {
  state_ = State::Between;
  text_.clear();
  stray_.clear();
}
