// The run protocol the commands share: the pass the run asks for, the run
// state they keep, the answers of their query lines, the instrument text
// builder and the stage movements.

#include "cmdfields.h"
#include "currentrecords.h"
#include "fields.h"
#include "instrumenttext.h"
#include "runstate.h"
#include "stagemoves.h"

#include <gtest/gtest.h>

namespace {

namespace key = runstate::key;

// Gives the run list its run state record, with each flag off and no volume held. SetQueryValue
// adds no missing field, so what a test sets that way has to be put here first; key::Position is
// left out, and SharedValuesAreKeptInTheRunStateOnly depends on that.
std::shared_ptr<Fields> AddQuery(CmdFields &runList) {
  auto query = runList.Add(nullptr, QString(), runstate::QueryKey());
  for (const QString &flag : {key::CheckPostQuery, key::GetQuery, key::PostQuery, key::FailQuery, key::IgnoreQuery})
    query->Add(false, flag);
  query->Add(false, key::LowerStageLocked);
  // The volume starts as a 16-bit integer, yet 12.5 stored later reads back as 12.5: the first
  // type does not bind the later ones.
  query->Add(QVariant::fromValue<qint16>(0), key::Volume);
  return query;
}

// The first three members are the flags set before the call; pass is both what CurrentPass must
// find and what EndPassWithoutQueries must return.
struct PassCase {
  bool get, post, check;
  runstate::Pass pass;
  bool getAfterEnd, postAfterEnd; // the flags after EndPassWithoutQueries
};

// The last case sets all three flags: the query flag wins, and ending that pass clears it alone,
// so the post-query flag is still true for a later pass. With no flag set the pass is Main and
// there is nothing to clear.
TEST(RunProtocol, PassFollowsTheFlagsAndOnlyQueryPassesAreEnded) {
  using P = runstate::Pass;
  const PassCase cases[] = {
      {true, false, false, P::Query, false, false}, {false, true, false, P::PostQuery, false, false},
      {false, false, true, P::Check, false, false}, {false, false, false, P::Main, false, false},
      {true, true, true, P::Query, false, true},
  };
  for (const PassCase &c : cases) {
    // Ending a pass changes the flags, so each case gets a run list of its own.
    CmdFields runList;
    const auto query = AddQuery(runList);
    query->SetValue(key::GetQuery, c.get);
    query->SetValue(key::PostQuery, c.post);
    query->SetValue(key::CheckPostQuery, c.check);
    EXPECT_EQ(runstate::CurrentPass(runList), c.pass);
    // The returned pass is the one that was current before its flag was cleared; asking
    // CurrentPass after this call could give another.
    EXPECT_EQ(runstate::EndPassWithoutQueries(runList), c.pass);
    EXPECT_EQ(runstate::QueryFlag(runList, key::GetQuery), c.getAfterEnd);
    EXPECT_EQ(runstate::QueryFlag(runList, key::PostQuery), c.postAfterEnd);
  }
  CmdFields none;
  EXPECT_EQ(runstate::CurrentPass(none), P::Main) << "a run list without run state runs its main pass";
}

TEST(RunProtocol, AStoredValueIsTrueWhenItIsTrueANumberOtherThanZeroOrATrueText) {
  // Two cases need the value tested at its full width: 1LL << 40 has its low 32 bits clear, and
  // 1e-300 would become 0 as a float. Negative zero equals zero and is false. Among the texts,
  // "True" and "-1" count as true, while "yes" does not.
  const struct {
    QVariant value;
    bool isTrue;
  } cases[] = {
      {QVariant(), false},
      {true, true},
      {false, false},
      {QVariant::fromValue<qint16>(0), false},
      {QVariant::fromValue<qint16>(-1), true},
      {QVariant::fromValue<qint32>(2), true},
      {QVariant::fromValue<qint32>(0), false},
      {QVariant::fromValue<qint64>(1LL << 40), true},
      {QVariant::fromValue<float>(0.25f), true},
      {QVariant::fromValue<float>(-0.0f), false},
      {0.0, false},
      {1e-300, true},
      {QVariant::fromValue<quint8>(3), true},
      {QVariant::fromValue<quint16>(0), false},
      {QStringLiteral("True"), true},
      {QStringLiteral("-1"), true},
      {QStringLiteral("0"), false},
      {QStringLiteral("yes"), false},
      {QString(), false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(runstate::IsTrue(c.value), c.isTrue) << c.value.typeName() << " " << c.value.toString().toStdString();
    Fields record;
    record.Add(c.value, QStringLiteral("chkFlag"));
    EXPECT_EQ(runstate::FieldIsTrue(&record, QStringLiteral("CHKFLAG")), c.isTrue) << "by key, in any letter case";
  }
  Fields record;
  EXPECT_FALSE(runstate::FieldIsTrue(&record, QStringLiteral("chkFlag"))) << "a field the record lacks";
  // A null record reads as false, just as a record without the field does, so this lookup needs no
  // check by its caller.
  EXPECT_FALSE(runstate::FieldIsTrue(static_cast<const Fields *>(nullptr), QStringLiteral("chkFlag")));
}

// The refusal has two effects, the returned message and the FailQuery flag; with IgnoreQuery set
// both are withheld.
TEST(RunProtocol, RefusalAsksTheOperatorUnlessTheOperatorChoseToGoOn) {
  CmdFields runList;
  AddQuery(runList);
  EXPECT_EQ(runstate::CannotComputePositions(runList, "Move", "no Z reference"),
            "Move cannot compute its positions: no Z reference");
  EXPECT_TRUE(runstate::QueryFlag(runList, key::FailQuery));

  // FailQuery is still on from the first refusal. It has to be cleared here, or the last check
  // could not show that the second call leaves it alone.
  runstate::SetQueryFlag(runList, key::FailQuery, false);
  runstate::SetQueryFlag(runList, key::IgnoreQuery, true);
  EXPECT_EQ(runstate::CannotComputePositions(runList, "Move", "no Z reference"), "");
  EXPECT_FALSE(runstate::QueryFlag(runList, key::FailQuery));
}

// Reading without a run state record gives 0.0, the same as a record holding no volume, so a
// reader cannot tell the two apart by the number.
TEST(RunProtocol, SharedValuesAreKeptInTheRunStateOnly) {
  CmdFields runList;
  runstate::SetVolumeHeld(runList, 12.5); // no run state yet: nothing is kept
  EXPECT_EQ(runstate::VolumeHeld(runList), 0.0);

  AddQuery(runList);
  runstate::SetVolumeHeld(runList, 12.5);
  EXPECT_EQ(runstate::VolumeHeld(runList), 12.5);
  runstate::SetVolumeHeld(runList, QStringLiteral("7 ul"));
  EXPECT_EQ(runstate::VolumeHeld(runList), 7.0) << "a stored text counts by its leading number";

  runstate::SetQueryValue(runList, key::Position, 3); // a field the record lacks is not added
  EXPECT_EQ(runstate::PositionItem(runList), "");
  // PutQueryValue adds the missing field, where SetQueryValue just above left the record as it
  // was; the number 3 is then read back as the text "3".
  runstate::PutQueryValue(runList, key::Position, 3);
  EXPECT_EQ(runstate::PositionItem(runList), "3");
}

// StoredAnswer returns an optional so that a line never answered differs from one answered with an
// empty text. Answer returns a plain QVariant, invalid for a null entry. Storing again under the
// same line replaces the former answer: "" becomes "CLOSED".
TEST(RunProtocol, AnswersAreKeptPerQueryLine) {
  Fields entry;
  EXPECT_FALSE(runstate::StoredAnswer(&entry, "STATUS SLIDER").has_value());
  runstate::StoreAnswer(entry, "STATUS SLIDER", "");
  ASSERT_TRUE(runstate::StoredAnswer(&entry, "STATUS SLIDER").has_value()) << "an empty answer is still an answer";
  runstate::StoreAnswer(entry, "STATUS SLIDER", "CLOSED");
  EXPECT_EQ(runstate::Answer(&entry, "STATUS SLIDER").toString(), "CLOSED");
  EXPECT_EQ(entry.Value("HIDDEN:QuerySTATUS SLIDER").toString(), "CLOSED") << "the stored field's key";
  runstate::ForgetAnswer(entry, "STATUS SLIDER");
  EXPECT_FALSE(runstate::StoredAnswer(&entry, "STATUS SLIDER").has_value());
  EXPECT_FALSE(runstate::Answer(nullptr, "STATUS SLIDER").isValid());
}

TEST(RunProtocol, InstrumentLinesEndInCrLf) {
  // Each call returns the builder, so the lines come out in the order of the chain. Move with an
  // empty optional writes no line at all, hence no MOVE X in the result, whereas Add with an empty
  // text does write one, the bare CR LF before END.
  instrument::Lines lines;
  lines.Move("Z", 0)
      .Move("X", std::optional<qint32>())
      .Move("Y", std::optional<qint32>(-12))
      .MoveTo("SLIDER_OPEN")
      .Home("S")
      .SetSpeed("S", 400)
      .Status("SPEED S")
      .Position("SD_X")
      .SetDirection(instrument::PumpName(2), "REVERSE")
      .Start("PUMP_2")
      .Stop("PUMP_2")
      .Pause("2")
      .Add("OB_Z_COLLISION OFF")
      .Move("SD_Y", QString("2.5"))
      .SetCalibration("Z_STAGE_1", "-410")
      .Add("")
      .End();
  EXPECT_EQ(lines.Text(), "MOVE Z 0\r\nMOVE Y -12\r\nMOVE SLIDER_OPEN\r\nHOME S\r\nSET_SPEED S 400\r\n"
                          "STATUS SPEED S\r\nPOS SD_X\r\nSET_DIR PUMP_2 REVERSE\r\nSTART PUMP_2\r\nSTOP PUMP_2\r\n"
                          "INTERNAL_PAUSE,2\r\nOB_Z_COLLISION OFF\r\nMOVE SD_Y 2.5\r\n"
                          "SET_CALIBRATION Z_STAGE_1 -410\r\n\r\nEND\r\n");
}

// The run state's record is known by its key wherever the key holds it, in
// capitals as it is written; no command's key is taken for it.
TEST(RunProtocol, TheRunStatesRecordIsKnownByItsKey) {
  // The word has to match in full as a part between dots: "QUERY.1" and "X.QUERY" are accepted,
  // while the near misses "QUERx", "QUEUE" and a trailing "QUER" are refused. The short and empty
  // keys check that nothing is read past the end of the key.
  const struct {
    const char *key;
    bool query;
  } cases[] = {{"QUERY", true},  {"QUERY.1", true},           {"X.QUERY", true}, {"query", false},
               {"QUERx", false}, {"MOVE.12.3", false},        {"Q", false},      {"", false},
               {"QUEUE", false}, {"SPEEDCONTROL.4.QUER", false}};
  for (const auto &c : cases)
    EXPECT_EQ(runstate::IsQueryKey(QString::fromLatin1(c.key)), c.query) << c.key;
  EXPECT_TRUE(runstate::IsQueryKey(runstate::QueryKey()));
}

// The lines of instrument text end at CR LF alone; empty ones are left out,
// and the last may lack its end.
TEST(RunProtocol, TextIsTakenLineByLineAtCrLf) {
  // A CR or LF standing alone belongs to the line: "A\rB\r\nC\r" splits once, into "A\rB" and
  // "C\r".
  const struct {
    const char *text;
    QStringList lines;
  } cases[] = {
      {"", {}},
      {"\r\n\r\n", {}},
      {"POS X\r\n", {"POS X"}},
      {"MOVE Z 0\r\nPOS Z\r\n", {"MOVE Z 0", "POS Z"}},
      {"HOME Z\r\n\r\nEND", {"HOME Z", "END"}},
      {"A\nB\r\n", {"A\nB"}},
      {"A\rB\r\nC\r", {"A\rB", "C\r"}},
      {"\n", {"\n"}},
  };
  for (const auto &c : cases) {
    QStringList lines;
    // EachLine returns true when no line was refused, which includes a text without lines. The
    // callback gets a view, which owns no characters, and the string made from c.text lives only
    // for this call, so each line is copied with toString.
    EXPECT_TRUE(instrument::EachLine(QString::fromLatin1(c.text), [&](QStringView line) {
      lines << line.toString();
      return true;
    }));
    EXPECT_EQ(lines, c.lines) << QString::fromLatin1(c.text).toStdString();
  }
  // The first line refused ends it.
  QStringList taken;
  // The refused line has already been handed over when the callback returns false: "B" is taken,
  // "C" is never reached.
  EXPECT_FALSE(instrument::EachLine(QStringLiteral("A\r\nB\r\nC\r\n"), [&](QStringView line) {
    taken << line.toString();
    return line != u"B";
  }));
  EXPECT_EQ(taken, QStringList({"A", "B"}));
}

// These functions return the same wording as the Lines builder, but without CR LF, so a caller
// joining several has to add the line ends. Pause is the one joined by a comma instead of a space.
TEST(RunProtocol, SingleInstructionsHaveNoLineEnd) {
  const struct {
    QString made;
    const char *expected;
  } cases[] = {
      {instrument::Move("X", -40), "MOVE X -40"},
      {instrument::Move("SD_X", QString("7.25")), "MOVE SD_X 7.25"},
      {instrument::MoveTo("SLIDER_CLOSED"), "MOVE SLIDER_CLOSED"},
      {instrument::Home("ALL"), "HOME ALL"},
      {instrument::SetSpeed("Z", "900"), "SET_SPEED Z 900"},
      {instrument::Status("WASH_STATION"), "STATUS WASH_STATION"},
      {instrument::Position("Z"), "POS Z"},
      {instrument::SetDirection("PUMP_1", "FORWARD"), "SET_DIR PUMP_1 FORWARD"},
      {instrument::Start(instrument::PumpName(3)), "START PUMP_3"},
      {instrument::Stop(instrument::PumpName(1)), "STOP PUMP_1"},
      {instrument::Pause("0.5"), "INTERNAL_PAUSE,0.5"},
      {instrument::SetCalibration("STEP_X", "0.1"), "SET_CALIBRATION STEP_X 0.1"},
      {instrument::SaveCalibration(), "SET_CALIBRATION SAVE"},
      {instrument::GetCalibration("Delta_Z"), "GET_CALIBRATION Delta_Z"},
      {instrument::End(), "END"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.made, c.expected);
}

// LowerStageLockLines only builds the text, while LockLowerStage also sets the flag in the run
// state.
TEST(RunProtocol, LowerStageIsLockedOncePerRun) {
  CmdFields runList;
  AddQuery(runList);
  CurrentRecords installed;
  installed.AxisY.ParkPosition = 150;
  // The last argument puts the Z move in front, so Z goes to 0 before Y travels to its park
  // position of 150 and is homed.
  EXPECT_EQ(stagemoves::LowerStageLockLines(runList, installed, true), "MOVE Z 0\r\nMOVE Y 150\r\nHOME Y\r\n");
  EXPECT_FALSE(runstate::LowerStageLocked(runList)) << "the lines alone mark nothing";
  EXPECT_EQ(stagemoves::LockLowerStage(runList, installed, false), "MOVE Y 150\r\nHOME Y\r\n");
  EXPECT_TRUE(runstate::LowerStageLocked(runList));
  // Once the flag is set the text is empty, even with the Z move asked for.
  EXPECT_EQ(stagemoves::LockLowerStage(runList, installed, true), "");
}

TEST(RunProtocol, SliderIsLatchedTowardsTheStageTheHeadGoesTo) {
  // The slider member is the stored answer to STATUS SLIDER, and lower tells whether the head goes
  // to the lower stage, which needs the slider open; the upper one needs it closed.
  struct Case {
    bool xyStage;
    const char *slider;
    bool lower;
    const char *lines;
  };
  // Lines appear only when the answer is the opposite of the position needed: CLOSED with lower
  // true moves X to its park position of 40 first, then opens the slider. An empty answer, or a
  // device without an X axis, gives no lines.
  const Case cases[] = {
      {true, "CLOSED", true, "MOVE X 40\r\nMOVE SLIDER_OPEN\r\n"},
      {true, "OPEN", false, "MOVE X 40\r\nMOVE SLIDER_CLOSED\r\n"},
      {true, "OPEN", true, ""},
      {true, "CLOSED", false, ""},
      {true, "", true, ""},
      {false, "CLOSED", true, ""},
  };
  for (const Case &c : cases) {
    CurrentRecords installed;
    installed.Device.HasXAxis = c.xyStage;
    installed.AxisX.ParkPosition = 40;
    Fields entry;
    // LatchSlider takes the slider's position from this stored answer, so it must be in the entry
    // before the call.
    runstate::StoreAnswer(entry, "STATUS SLIDER", c.slider);
    EXPECT_EQ(stagemoves::LatchSlider(&entry, installed, c.lower), c.lines) << c.slider << c.lower;
  }
}

} // namespace
