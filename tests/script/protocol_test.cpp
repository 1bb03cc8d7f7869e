// What the control does with a script host that does not keep to the
// protocol, and with a value that takes too long to hand back: the call
// fails saying what happened, and the control goes on with a fresh host.

#include "scriptcontrol.h"
#include "scriptprotocol.h"
#include "testsupport.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace scriptprotocol;

// A payload as one side writes it.
template <typename Fill> QByteArray Payload(Fill fill) {
  QByteArray payload;
  QDataStream out(&payload, QIODevice::WriteOnly);
  out.setVersion(kStreamVersion);
  fill(out);
  return payload;
}

// A host that says it is ready as a real one does (the empty reply the
// control waits for once it has started it) after `startDelay` seconds,
// then answers the first call with the given bytes, whatever it was asked,
// after `delay` seconds; it notes its process number and stays until it
// is ended.
QString FakeHost(const QByteArray &answer, const char *delay = "0", const char *startDelay = "0") {
  const QString dir = testsupport::DataDir();
  testsupport::WriteFile(dir + "/ready.bin", Frame(Payload([](QDataStream &out) { out << quint8(Op::Reply); })));
  testsupport::WriteFile(dir + "/answer.bin", answer);
  QFile::remove(dir + "/host.pid");
  const QByteArray folder = dir.toUtf8();
  const QString script =
      testsupport::WriteFile(dir + "/fake-host.sh", "#!/bin/sh\necho $$ > \"" + folder + "/host.pid\"\nsleep " +
                                                        startDelay + "\ncat \"" + folder + "/ready.bin\"\nsleep " +
                                                        delay + "\ncat \"" + folder + "/answer.bin\"\nexec sleep 60\n");
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return script;
}

bool Alive(const QString &pidFile) {
  const qint64 pid = testsupport::ReadFile(pidFile).trimmed().toLongLong();
  return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

TEST(ScriptHostProtocol, AHostThatBreaksTheProtocolIsEndedAndTheCallSaysSo) {
  const struct {
    const char *name;
    bool run; // the call is Run, else AddCode
    QByteArray answer;
    const char *description;
  } rows[] = {
      {"add_code_reply_cut_short", false, Frame(Payload([](QDataStream &out) { out << quint8(Op::Reply) << true; })),
       "The program ended the script engine: its reply was cut short"},
      {"run_reply_cut_short_inside_its_value", true, Frame(Payload([](QDataStream &out) {
         out << quint8(Op::Reply) << true;
         WriteError(out, ScriptError{});
         out << quint8(ScriptValue::Type::String) << quint32(200) << quint32(0);
       })),
       "The program ended the script engine: its reply was cut short"},
      {"unknown_request", true, Frame(QByteArray(1, char(42))),
       "The program ended the script engine: it sent a request the program does not know (42)"},
      {"request_cut_short", true, Frame(QByteArray(1, char(Op::MsgBox))),
       "The program ended the script engine: its request was cut short"},
      {"frame_beyond_the_limit", false, QByteArray("\xff\xff\xff\xff", 4),
       "The program ended the script engine: its reply was longer than the protocol allows"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScriptControl sc;
    sc.SetTimeout(5);
    ASSERT_TRUE(sc.SetLanguage("JScript"));
    qputenv("ORBELLE_SCRIPT_HOST", FakeHost(row.answer).toLocal8Bit());
    ScriptValue r;
    const bool ok = row.run ? sc.Run("Main", {}, r) : sc.AddCode("function Main() { return 1; }");
    qunsetenv("ORBELLE_SCRIPT_HOST");
    EXPECT_FALSE(ok);
    EXPECT_EQ(sc.LastError().description, row.description);
    EXPECT_EQ(sc.LastError().number, scripterror::EngineEnded);
    EXPECT_FALSE(Alive(testsupport::DataDir() + "/host.pid")) << "the host was ended";
    // The next call starts a real host.
    ASSERT_TRUE(sc.AddCode("function Main() { return 1; }")) << sc.LastError().description.toStdString();
    ASSERT_TRUE(sc.Run("Main", {}, r)) << sc.LastError().description.toStdString();
    EXPECT_EQ(r.ToText(), "1");
  }
}

// The reply to a Run that succeeded with the value.
QByteArray Success(const ScriptValue &value) {
  return Frame(Payload([&](QDataStream &out) {
    ObjectTable objects;
    Codec codec(objects, {});
    out << quint8(Op::Reply);
    codec.WriteOutcome(out, true, ScriptError{}, value);
  }));
}

// A value is handed back within the time limit: one that comes after it,
// or cannot be taken in before it ends, fails the call as the limit does,
// and in time.
TEST(ScriptHostProtocol, AValueNotHandedBackWithinTheLimitFailsAsTheLimit) {
  auto many = std::make_shared<ScriptArray>();
  for (int i = 0; i < (1 << 20); ++i)
    many->items.append(ScriptValue::String(QStringLiteral("ab")));
  many->upperBounds = {int(many->items.size()) - 1};
  const struct {
    const char *name;
    const char *delay; // seconds before the host answers
    QByteArray answer;
  } rows[] = {
      {"a_small_value_after_the_limit", "1.3", Success(ScriptValue::String("late"))},
      {"a_long_text_just_before_it", "0.9", Success(ScriptValue::String(QString(1 << 24, u'x')))},
      {"many_values_just_before_it", "0.9", Success(ScriptValue::Array(many))},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScriptControl sc;
    sc.SetTimeout(1);
    ASSERT_TRUE(sc.SetLanguage("JScript"));
    qputenv("ORBELLE_SCRIPT_HOST", FakeHost(row.answer, row.delay).toLocal8Bit());
    QElapsedTimer clock;
    clock.start();
    ScriptValue r;
    EXPECT_FALSE(sc.Run("Late", {}, r));
    const qint64 elapsed = clock.elapsed();
    qunsetenv("ORBELLE_SCRIPT_HOST");
    EXPECT_EQ(sc.LastError().description, "Script time limit of 1 s reached");
    EXPECT_EQ(sc.LastError().number, scripterror::TimeLimit);
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_LT(elapsed, 1000 + 900 + 500) << "not after the limit";
  }
}

// Loading the host is not the script's time: a host slower to start than
// the limit still gives a quick call its answer.
TEST(ScriptHostProtocol, AHostSlowToStartLeavesTheCallItsWholeLimit) {
  ScriptControl sc;
  sc.SetTimeout(1);
  ASSERT_TRUE(sc.SetLanguage("JScript"));
  qputenv("ORBELLE_SCRIPT_HOST", FakeHost(Success(ScriptValue::String("quick")), "0", "2.5").toLocal8Bit());
  ScriptValue r;
  const bool ok = sc.Run("Quick", {}, r);
  qunsetenv("ORBELLE_SCRIPT_HOST");
  EXPECT_TRUE(ok) << sc.LastError().description.toStdString();
  EXPECT_EQ(r.ToText(), "quick");
}

} // namespace
