// A number field of a sequence file that holds no usable number (words, a
// count beyond 32 bits, "NaN", an infinity) makes its command invalid, naming
// the field and the text, whatever the auto-correct flag: the real command
// plug-ins read the file and validate the command.
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "componentfactory.h"
#include "fields.h"
#include "icmd.h"
#include "icmdform.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct NumberCase {
  const char *module, *templateKey, *field, *type, *text;
};

QByteArray SequenceWith(const NumberCase &c) {
  return QByteArray("<?xml version=\"1.0\"?>\r\n<sequencefile>\r\n  <sequence>\r\n"
                    "    <command module=\"Pellion\" template=\"") +
         c.templateKey +
         "\" index=\"1\" selected=\"True\" valid=\"True\">\r\n"
         "      <caption>x</caption>\r\n      <field name=\"" +
         c.field + "\" type=\"" + c.type + "\">\r\n        <value>" + c.text +
         "</value>\r\n      </field>\r\n    </command>\r\n  </sequence>\r\n</sequencefile>\r\n";
}

// The command of the case as the real plug-in reads it from a file.
struct ReadCommand {
  std::shared_ptr<ICmd> cmd;
  CmdFields doc;
  std::shared_ptr<Fields> record;
};
void Read(const NumberCase &c, ReadCommand &read) {
  read.cmd = ComponentFactory::CreateAs<ICmd>(QString::fromLatin1(c.module) + QStringLiteral(".Connect"));
  ASSERT_NE(read.cmd, nullptr) << c.module;
  CmdTemplates templates;
  templates.Add(read.cmd);
  read.doc.FileInfo().Path = testsupport::DataDir();
  read.doc.FileInfo().Filename = QStringLiteral("numbers.obs");
  testsupport::WriteFile(testsupport::DataDir() + QStringLiteral("/numbers.obs"), SequenceWith(c));
  ASSERT_TRUE(read.doc.ReadFile(&templates)) << c.templateKey << ": " << read.doc.LastError().toStdString();
  read.record = read.doc.Item(QString::fromLatin1(c.templateKey) + QStringLiteral(".1"));
  ASSERT_NE(read.record, nullptr) << c.templateKey;
  ASSERT_NE(read.record->Item(QString::fromLatin1(c.field)), nullptr) << c.field;
}

TEST(UnusableNumbers, EveryCommandRefusesThemNamingFieldAndText) {
  testsupport::CopyFixture("validation/Pellion.ini");
  const NumberCase cases[] = {
      {"OBPAspirate", "ASPIRATE", "txtVolume", "single", "NaN"},
      {"OBPAspirate", "ASPIRATE", "txtVolume", "single", "inf"},
      {"OBPAspirate", "ASPIRATE", "txtVolume", "single", "ten"},
      {"OBRepeatLoop", "REPEATLOOP", "txtLoop", "integer", "99999999999"},
      {"OBRepeatLoop", "REPEATLOOP", "txtLoop", "integer", "twice"},
      {"OBPMove", "MOVE", "cboRowIncrement", "integer", "4294967297"},
      {"OBPDelay", "DELAY", "txtSeconds", "double", "-inf"},
      {"OBPDelay", "DELAY", "txtSeconds", "single", "soon"},
      {"OBPMix", "MIX", "txtMixCycles", "integer", "99999999999"},
      {"OBPMix", "MIX", "txtMixCycles", "single", "NaN"},
      {"OBPWashTips", "WASHTIPS", "txtCycles", "integer", "three"},
  };
  for (const NumberCase &c : cases) {
    const std::string name = std::string(c.templateKey) + " " + c.field + " " + c.text;
    ReadCommand read;
    ASSERT_NO_FATAL_FAILURE(Read(c, read)) << name;
    const auto field = read.record->Item(QString::fromLatin1(c.field));
    const QString label = field->Caption.isEmpty() ? field->Key : field->Caption;

    for (const bool autoCorrect : {false, true}) {
      EXPECT_FALSE(read.cmd->Form()->ValidateFields(*read.record, autoCorrect)) << name;
      EXPECT_FALSE(read.record->Valid) << name << (autoCorrect ? " (auto-correct)" : "");
      EXPECT_EQ(read.record->FailText, label + QStringLiteral(" \"") + QString::fromLatin1(c.text) +
                                           QStringLiteral("\" is not a usable number\r\n"))
          << name;
    }
  }
}

// A count below its minimum is refused by the command's own range, and with
// auto-correct brought to the minimum; it never runs as it stands.
TEST(UnusableNumbers, CountsBelowTheirMinimumAreRefused) {
  testsupport::CopyFixture("validation/Pellion.ini");
  const struct {
    NumberCase number;
    std::optional<double> corrected; // what auto-correct makes of it, where the command corrects
  } cases[] = {
      {{"OBRepeatLoop", "REPEATLOOP", "txtLoop", "integer", "-3"}, 0},
      {{"OBRepeatLoop", "REPEATLOOP", "txtLoop", "integer", "-32768"}, 0},
      {{"OBPMix", "MIX", "txtMixCycles", "integer", "0"}, std::nullopt},
      {{"OBPWashTips", "WASHTIPS", "txtCycles", "integer", "-1"}, std::nullopt},
  };
  for (const auto &[c, corrected] : cases) {
    const std::string name = std::string(c.templateKey) + " " + c.text;
    ReadCommand read;
    ASSERT_NO_FATAL_FAILURE(Read(c, read)) << name;
    const auto &record = read.record;
    const QString label = record->Item(QString::fromLatin1(c.field))->Caption;
    EXPECT_FALSE(read.cmd->Form()->ValidateFields(*record, false)) << name;
    EXPECT_FALSE(record->Valid) << name;
    EXPECT_TRUE(record->FailText.contains(label + QStringLiteral(" too low")))
        << name << ": " << record->FailText.toStdString();

    if (!corrected)
      continue;
    EXPECT_FALSE(read.cmd->Form()->ValidateFields(*record, true)) << name;
    EXPECT_TRUE(record->FailText.contains(QStringLiteral(" auto corrected to minimum"))) << name;
    EXPECT_EQ(record->Value(QString::fromLatin1(c.field)).toDouble(), *corrected) << name;
    EXPECT_TRUE(read.cmd->Form()->ValidateFields(*record, false)) << name;
  }
}

// A loop whose count is below 0 is not laid out as a loop of no iterations:
// its place in the run list carries the refusal, naming the field and the
// count, and that entry fails the run's validation.
TEST(UnusableNumbers, ALoopCountBelowZeroFailsTheRunList) {
  testsupport::CopyFixture("validation/Pellion.ini");
  ReadCommand read;
  ASSERT_NO_FATAL_FAILURE(Read({"OBRepeatLoop", "REPEATLOOP", "txtLoop", "integer", "-3"}, read));
  CmdFields run;
  bool reset = false;
  read.cmd->Form()->AddToList(nullptr, read.doc, run, QStringLiteral("REPEATLOOP.1"), reset);
  ASSERT_EQ(run.Count(), 1);
  const auto entry = *run.begin();
  EXPECT_TRUE(entry->Key.startsWith(QStringLiteral("REPEATLOOP.1.")));
  EXPECT_FALSE(read.cmd->Form()->CheckFields(*entry));
  EXPECT_FALSE(entry->Valid);
  EXPECT_EQ(entry->FailText, "iterations \"-3\" too low (0 - 32767)\r\n");
  // The document keeps the count as it was read.
  EXPECT_EQ(read.record->Value(QStringLiteral("txtLoop")).toInt(), -3);
}

} // namespace
