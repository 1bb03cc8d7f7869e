// The serial port over a pseudo-terminal of the test's own: characters come
// out in the order they arrived, whether a blocking wait or the event loop
// read them; what is written goes out whole and in order, also when the
// device cannot take it all at once; a line that hangs up is reported.

#include "serialport.h"
#include "waiting.h"

#include <testsupport.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

class SerialPortTest : public ::testing::Test {
protected:
  void SetUp() override {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    testsupport::PointPortAt(7, QString::fromLocal8Bit(::ptsname(master)));
    ASSERT_TRUE(port.setCommPort(7));
    ASSERT_TRUE(port.setSettings(QStringLiteral("115200,N,8,1")));
    ASSERT_TRUE(port.setPortOpen(true)) << qPrintable(port.ErrorText());
  }
  void TearDown() override {
    port.setPortOpen(false);
    if (master >= 0)
      ::close(master);
  }

  // The instrument's side sends.
  void Send(const QByteArray &bytes) { ASSERT_EQ(::write(master, bytes.constData(), bytes.size()), bytes.size()); }

  // Lets the event loop (the port's own reading) run until `count`
  // characters wait unread.
  void EventLoopReadsUntil(int count) {
    ASSERT_EQ(waiting::WaitUntil([&] { return port.InBufferCount() >= count; }, 5000), waiting::WaitResult::Done);
  }

  // What reached the instrument's side, reading until `size` characters
  // came (the event loop runs meanwhile, so queued output is written).
  QByteArray Arrived(qsizetype size) {
    QByteArray bytes;
    waiting::WaitUntil(
        [&] {
          char buffer[4096];
          ssize_t n = 0;
          while ((n = ::read(master, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, n);
          return bytes.size() >= size;
        },
        5000);
    return bytes;
  }

  int master = -1;
  SerialPort port;
};

TEST_F(SerialPortTest, CharactersComeOutInTheOrderTheyArrivedWhoeverReadThem) {
  QSignalSpy announced(&port, &SerialPort::OnComm);

  // Read by the blocking wait, then more by the event loop behind them.
  Send("AB");
  EXPECT_TRUE(port.WaitForInput(5000));
  EXPECT_EQ(port.InBufferCount(), 2);
  ASSERT_EQ(announced.size(), 1);
  EXPECT_EQ(announced.at(0).at(0).toInt(), int(SerialPort::ReceiveEvent));
  Send("CD");
  EventLoopReadsUntil(4);
  EXPECT_EQ(port.Input(1), "A");
  EXPECT_EQ(port.Input(2), "BC");
  EXPECT_EQ(port.Input(10), "D");

  // Characters left unread are announced again, and nothing newer is read
  // past them.
  Send("EF");
  EventLoopReadsUntil(2);
  Send("GH");
  announced.clear();
  EXPECT_TRUE(port.WaitForInput(5000));
  EXPECT_EQ(announced.size(), 1);
  EXPECT_EQ(port.Input(10), "EF");
  EXPECT_TRUE(port.WaitForInput(5000));
  EXPECT_EQ(port.Input(10), "GH");

  // Nothing comes: the wait ends without an announcement.
  announced.clear();
  EXPECT_TRUE(port.WaitForInput(1));
  EXPECT_TRUE(announced.isEmpty());
  EXPECT_EQ(port.InBufferCount(), 0);

  // Cleared, and closed: nothing is left, and a closed port cannot be waited on.
  Send("IJ");
  EXPECT_TRUE(port.WaitForInput(5000));
  port.ClearInBuffer();
  EXPECT_EQ(port.InBufferCount(), 0);
  port.setPortOpen(false);
  EXPECT_FALSE(port.WaitForInput(1));
}

TEST_F(SerialPortTest, OutputGoesOutWholeAndInOrderWhenTheDeviceIsFull) {
  EXPECT_TRUE(port.Output("\x02SET_SPEED S 100\x03"));
  EXPECT_EQ(Arrived(17), "\x02SET_SPEED S 100\x03");

  // More than the device holds while nobody reads the other side: the rest
  // is queued, and what is written next goes out after it.
  QByteArray block(1 << 20, 'x');
  for (qsizetype i = 0; i < block.size(); i += 997)
    block[i] = char('a' + i % 26);
  EXPECT_TRUE(port.Output(block));
  // The device has room again, but the rest of the block is still queued:
  // the next write must not overtake it.
  char first[4096];
  const ssize_t taken = ::read(master, first, sizeof first);
  ASSERT_GT(taken, 0);
  const QByteArray end = QByteArrayLiteral("\x02" "END\x03");
  EXPECT_TRUE(port.Output(end));
  EXPECT_EQ(QByteArray(first, taken) + Arrived(block.size() + end.size() - taken), block + end);
  EXPECT_TRUE(port.PortOpen());
}

TEST_F(SerialPortTest, HungUpLineIsReportedByTheBlockingWait) {
  QSignalSpy failed(&port, &SerialPort::Failed);
  ::close(master);
  master = -1;
  EXPECT_TRUE(port.WaitForInput(5000));
  ASSERT_EQ(failed.size(), 1);
  EXPECT_FALSE(failed.at(0).at(0).toString().isEmpty());
  EXPECT_EQ(port.ErrorText(), failed.at(0).at(0).toString());
  EXPECT_FALSE(port.PortOpen());
  EXPECT_FALSE(port.WaitForInput(1));
  EXPECT_FALSE(port.Output("\x02PING\x03"));
}

} // namespace
