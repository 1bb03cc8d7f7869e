// The frame decoder on its own: characters in, frames and framing faults out.

#include "framedecoder.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Fault = FrameDecoder::Fault;

// For Fault::None the bytes are the text between STX and ETX without the two marks; for a fault
// they are the characters it concerns. A lone ETX is therefore expected as the bytes of its own
// OutsideFrame event.
struct Expected {
  Fault fault;
  QByteArray bytes;
};

struct Case {
  const char *name;
  QByteArrayList reads; // fed one after the other
  QList<Expected> events;
  // Rows that leave this out get 32, more than any text in them. The over-long rows use 4, so
  // "ABCDEFG" is reported as "ABCD" and its tail is dropped.
  qsizetype maxText = 32;
};

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a Fault is added.
const char *FaultName(Fault f) {
  switch (f) {
  case Fault::None: return "frame";
  case Fault::UnfinishedFrame: return "unfinished";
  case Fault::OutsideFrame: return "outside";
  case Fault::FrameTooLong: return "too long";
  }
  return "?";
}

// Percent-encoding keeps control characters readable in a failure message: an ETX among the bytes
// prints as %03.
std::string Describe(const QList<FrameDecoder::Event> &events) {
  std::string text;
  for (const auto &e : events)
    text += std::string(FaultName(e.fault)) + "[" + e.bytes.toPercentEncoding().toStdString() + "] ";
  return text;
}

} // namespace

TEST(FrameDecoder, CutsFramesAndReportsFaults) {
  // Kept apart from the texts because a hex escape takes every hex digit after it: "\x02A" would
  // be the single character 0x2A.
  const QByteArray A("\x02", 1);
  const QByteArray E("\x03", 1);
  const Case cases[] = {
      {"clean frames", {A + "OK" + E + A + "END" + E}, {{Fault::None, "OK"}, {Fault::None, "END"}}},
      {"empty frame", {A + E}, {{Fault::None, ""}}},
      {"acknowledgement and reply in one read",
       {A + "\x06" + E + A + "A" + E + A + "END" + E},
       {{Fault::None, "\x06"}, {Fault::None, "A"}, {Fault::None, "END"}}},
      {"STX inside a frame starts a new one",
       {A + "GARBAGE" + A + "DOOR_SENSOR=CLOSED" + E},
       {{Fault::UnfinishedFrame, "GARBAGE"}, {Fault::None, "DOOR_SENSOR=CLOSED"}}},
      {"ETX without STX", {E + A + "A" + E}, {{Fault::OutsideFrame, E}, {Fault::None, "A"}}},
      {"bytes between frames",
       {A + "A" + E + "zz" + A + "B" + E},
       {{Fault::None, "A"}, {Fault::OutsideFrame, "zz"}, {Fault::None, "B"}}},
      {"bytes before the first frame", {"z" + A + "B" + E}, {{Fault::OutsideFrame, "z"}, {Fault::None, "B"}}},
      {"stray bytes at the end of a read are reported with that read",
       {A + "A" + E + "z", A + "B" + E},
       {{Fault::None, "A"}, {Fault::OutsideFrame, "z"}, {Fault::None, "B"}}},
      {"frame split across reads", {A + "O", "K" + E + A + "E", "ND" + E}, {{Fault::None, "OK"}, {Fault::None, "END"}}},
      {"over-long frame, the rest dropped up to the next STX",
       {A + "ABCDEFG" + E + "xy" + A + "OK" + E},
       {{Fault::FrameTooLong, "ABCD"}, {Fault::None, "OK"}},
       4},
      {"over-long frame across reads",
       {A + "ABCDEF", "GHI" + E, A + "X" + E},
       {{Fault::FrameTooLong, "ABCD"}, {Fault::None, "X"}},
       4},
      {"frame exactly at the limit", {A + "ABCD" + E}, {{Fault::None, "ABCD"}}, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // One decoder serves all reads of a case, since a frame may begin in one read and end in a
    // later one.
    FrameDecoder decoder(c.maxText);
    QList<FrameDecoder::Event> events;
    for (const QByteArray &read : c.reads)
      events += decoder.Feed(read);
    // This has to stop the test on a mismatch, because the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(events.size(), c.events.size()) << Describe(events);
    for (qsizetype i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].fault, c.events[i].fault) << Describe(events);
      EXPECT_EQ(events[i].bytes, c.events[i].bytes) << Describe(events);
    }
  }
}

TEST(FrameDecoder, ResetForgetsAFrameInProgress) {
  FrameDecoder decoder;
  // The escape ends before H, which is no hex digit; the 5 characters are STX and HALF. Without an
  // ETX there is no event yet, only a frame in progress.
  EXPECT_TRUE(decoder.Feed(QByteArray("\x02HALF", 5)).isEmpty());
  EXPECT_TRUE(decoder.InFrame());
  decoder.Reset();
  // Had HALF survived the reset, this STX would report it as UnfinishedFrame and there would be
  // two events.
  const auto events = decoder.Feed(QByteArray("\x02OK\x03", 4));
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].fault, Fault::None);
  EXPECT_EQ(events[0].bytes, "OK");
}

TEST(FrameDecoder, LongGarbageIsBoundedAndTheNextFrameStillComes) {
  FrameDecoder decoder;
  // No ETX follows, so the fault has to come from the length alone, and just once for all 100000
  // characters.
  const QByteArray garbage = QByteArray(1, '\x02') + QByteArray(100000, 'A');
  const auto faults = decoder.Feed(garbage);
  ASSERT_EQ(faults.size(), 1);
  EXPECT_EQ(faults[0].fault, Fault::FrameTooLong);
  EXPECT_LE(faults[0].bytes.size(), FrameDecoder::kDefaultMaxText);
  // There is no Reset() in between: the STX by itself must end the dropping of the over-long text.
  const auto events = decoder.Feed(QByteArray("\x02OK\x03", 4));
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].bytes, "OK");
}
