#pragma once
// The tip commands' logic driven with a run list, as the run drives it: the
// run state "QUERY" as the run starts it, the passes one at a time with the
// instrument's replies stored into the entry, and a prompt that records what
// it was asked to show.

#include "cmdfields.h"
#include "fields.h"
#include "frmprompt.h"
#include "inihelper.h"

#include <testsupport.h>

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// GoogleTest finds this overload through QString's namespace and prints readable text when a
// comparison fails.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

class RecordingPrompt final : public OperatorPrompt {
public:
  struct Shown {
    std::optional<QString> Message;
    bool Manual;
  };
  // The call is recorded even when the run is over, and false is returned to tell the command that
  // no answer will come.
  bool Show(const std::optional<QString> &message, bool manual) override {
    Shows.push_back({message, manual});
    return !RunOver;
  }
  void Unload() override { ++Unloads; }
  std::vector<Shown> Shows;
  // A count rather than a flag, so a test also notices a prompt that is released twice.
  int Unloads = 0;
  // The run ends while the prompt waits.
  bool RunOver = false;
};

class TipLogicTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Tests write to the ini, so every test starts from a fresh copy.
    ini = testsupport::CopyFixture(QStringLiteral("tipcommands/Pellion.ini"), QStringLiteral("Pellion.ini"));
    query = list.Add(nullptr, QString(), QStringLiteral("QUERY"));
    for (const char *flag : {"HIDDEN:GetQuery", "HIDDEN:PostQuery", "HIDDEN:CheckPostQuery", "HIDDEN:FailQuery",
                             "HIDDEN:LowerStageLocked"})
      query->Add(false, QString::fromLatin1(flag));
    for (const char *value : {"HIDDEN:Position", "HIDDEN:StageRiserType", "HIDDEN:PlateType", "HIDDEN:Volume"})
      query->Add(QVariant::fromValue(qint16(0)), QString::fromLatin1(value));
    // Not zero, so that a reset by the command can be seen.
    query->SetValue(QStringLiteral("HIDDEN:Volume"), QVariant::fromValue(qint16(25)));
    query->Add(QStringLiteral("1"), QStringLiteral("HIDDEN:Cage"));
    entry = list.Add(nullptr, QString(), QStringLiteral("CMD.1.1"));
  }

  void Set(const QString &section, const QString &key, const QString &value) {
    IniHelper().WriteValue(section, key, ini, value);
  }
  // The default text tells a key that is absent from one that is present but empty.
  QString Get(const QString &section, const QString &key) {
    return IniHelper().ReadValue(section, key, ini, QStringLiteral("<missing>"));
  }
  // Puts the command on a serial-dilute module with the 8 channel head.
  void SerialDilute() {
    Set(QStringLiteral("CageType"), QStringLiteral("Installed"), QStringLiteral("2"));
    Set(QStringLiteral("HeadType"), QStringLiteral("Installed"), QStringLiteral("3"));
    query->SetValue(QStringLiteral("HIDDEN:Cage"), QStringLiteral("2"));
  }
  void At(int position, int plate, int riser = 0) {
    query->SetValue(QStringLiteral("HIDDEN:Position"), QVariant::fromValue(qint16(position)));
    query->SetValue(QStringLiteral("HIDDEN:PlateType"), QVariant::fromValue(qint16(plate)));
    query->SetValue(QStringLiteral("HIDDEN:StageRiserType"), QVariant::fromValue(qint16(riser)));
  }
  // SetValue returns false while the key does not exist, so the first reply is added and later
  // ones replace it. The key is the query line itself behind a fixed prefix, so it must match the
  // line sent.
  void Reply(const QString &queryLine, const QString &answer) {
    const QString key = QStringLiteral("HIDDEN:Query") + queryLine;
    if (!entry->SetValue(key, answer))
      entry->Add(answer, key);
  }

  using ExecuteFn = std::function<QString(CmdFields &, const QString &)>;
  // Checks that non-empty text ends with a line break, then drops the empty pieces, including the
  // one that the final break leaves behind.
  static QStringList Lines(const QString &text) {
    EXPECT_TRUE(text.isEmpty() || text.endsWith(QStringLiteral("\r\n"))) << qPrintable(text);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeAll(QString());
    return lines;
  }
  QStringList QueryPass(const ExecuteFn &execute) {
    Flags(true, false, false);
    return Lines(execute(list, entry->Key));
  }
  // The main pass is the one with all three flags off.
  QStringList MainPass(const ExecuteFn &execute) {
    Flags(false, false, false);
    return Lines(execute(list, entry->Key));
  }
  QStringList PostPass(const ExecuteFn &execute) {
    Flags(false, true, false);
    return Lines(execute(list, entry->Key));
  }
  QStringList CheckPass(const ExecuteFn &execute) {
    Flags(false, false, true);
    return Lines(execute(list, entry->Key));
  }
  bool QueryFlag(const char *key) const { return query->Value(QString::fromLatin1(key)).toBool(); }
  // Sets all three together, so no flag from the previous pass can select the wrong one.
  void Flags(bool get, bool post, bool check) {
    query->SetValue(QStringLiteral("HIDDEN:GetQuery"), get);
    query->SetValue(QStringLiteral("HIDDEN:PostQuery"), post);
    query->SetValue(QStringLiteral("HIDDEN:CheckPostQuery"), check);
  }

  QString ini;
  CmdFields list;
  std::shared_ptr<Fields> query;
  std::shared_ptr<Fields> entry;
  RecordingPrompt prompt;
};
