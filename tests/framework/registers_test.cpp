// The validation registers carried from command to command: a command whose
// Locked companion is True defines its register for those after it, every
// other register field takes the value carried to it.

#include "fields.h"
#include "validationregisters.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

QVariant Int(qint16 n) { return QVariant::fromValue(n); }

// A command with register n's field set to `value`, with a Locked companion
// when `locked` is given.
std::shared_ptr<Fields> Command(const char *key, int n, qint16 value, std::optional<bool> locked = std::nullopt) {
  auto record = std::make_shared<Fields>();
  record->Key = QString::fromLatin1(key);
  record->Add(QStringLiteral("x"), QStringLiteral("txtOther"));
  record->Add(Int(value), QStringLiteral("VALIDATE:Register%1").arg(n));
  if (locked)
    record->Add(*locked, QStringLiteral("VALIDATE:Register%1Locked").arg(n));
  return record;
}

qint16 Held(const Fields &record, int n) {
  return qint16(record.Value(QStringLiteral("VALIDATE:Register%1").arg(n)).toInt());
}

TEST(ValidationRegisters, CarriedInTheOrderGiven) {
  // Tip Collect defines register 2 (tips) as 5, Tip Eject as 0; the liquid
  // commands between and after them take what stands before them.
  const auto collect = Command("TIPCOLLECT.1", 2, 5, true);
  const auto aspirate = Command("ASPIRATE.1", 2, 0);
  const auto eject = Command("TIPEJECT.1", 2, 0, true);
  const auto dispense = Command("DISPENSE.1", 2, 7);
  const auto unlocked = Command("OTHER.1", 2, 9, false);
  ValidationRegisters registers;
  for (const auto &record : {aspirate, collect, aspirate, unlocked})
    registers.Carry(*record);
  EXPECT_EQ(Held(*aspirate, 2), 5);
  EXPECT_EQ(Held(*unlocked, 2), 5) << "a False Locked companion takes the carried value";
  EXPECT_EQ(Held(*collect, 2), 5);
  registers.Carry(*eject);
  registers.Carry(*dispense);
  EXPECT_EQ(Held(*dispense, 2), 0);
  EXPECT_EQ(Held(*eject, 2), 0);
  // Registers nobody defined start as the Integer 0.
  ValidationRegisters fresh;
  const auto first = Command("ASPIRATE.2", 4, 3);
  fresh.Carry(*first);
  EXPECT_EQ(first->Value(QStringLiteral("VALIDATE:Register4")), Int(0));
}

TEST(ValidationRegisters, ARunListEntryKeepsSharingWhileItHoldsTheCarriedValue) {
  const auto command = Command("ASPIRATE.1", 1, 3);
  Fields entry;
  entry.Key = QStringLiteral("ASPIRATE.1.1");
  entry.ShareFieldsOf(*command);
  ValidationRegisters registers;
  registers.Carry(*Command("MAINSEQUENCE.1", 1, 3, true));
  registers.Carry(entry);
  EXPECT_TRUE(entry.SharesFieldsWith(*command));
  registers.Carry(*Command("HEADCOLLECT.1", 1, 4, true));
  registers.Carry(entry);
  EXPECT_FALSE(entry.SharesFieldsWith(*command));
  EXPECT_EQ(Held(entry, 1), 4);
  EXPECT_EQ(Held(*command, 1), 3) << "the command itself is left as it was";
}

TEST(ValidationRegisters, RecordsOfOneKindLaidOutApartAreEachReadByTheirOwnKeys) {
  // The same kind of command with its register fields at other places, in
  // other letter case, or without them: each read as it is.
  ValidationRegisters registers;
  registers.Carry(*Command("TIPCOLLECT.1", 2, 6, true));
  const auto usual = Command("ASPIRATE.1", 2, 0);
  auto moved = std::make_shared<Fields>();
  moved->Key = QStringLiteral("ASPIRATE.2");
  moved->Add(Int(0), QStringLiteral("validate:register2"));
  moved->Add(QStringLiteral("x"), QStringLiteral("txtOther"));
  auto none = std::make_shared<Fields>();
  none->Key = QStringLiteral("ASPIRATE.3");
  none->Add(QStringLiteral("x"), QStringLiteral("txtOther"));
  none->Add(Int(1), QStringLiteral("VALIDATE:Register20x"));
  for (const auto &record : {usual, moved, none, usual, moved})
    registers.Carry(*record);
  EXPECT_EQ(Held(*usual, 2), 6);
  EXPECT_EQ(moved->Value(QStringLiteral("validate:register2")).toInt(), 6);
  EXPECT_EQ(none->Value(QStringLiteral("VALIDATE:Register20x")).toInt(), 1) << "not a register field";
}

TEST(ValidationRegisters, EntriesOfOneCommandGivenTheSameRegistersShareWhatTheyWereGiven) {
  // Four passes of a loop: the first two after a head of 4, the last two
  // after a head of 5. Each entry is given its pass's head; entries given
  // the same value share one set of fields, and the command keeps its own.
  const auto command = Command("ASPIRATE.1", 1, 3);
  std::vector<std::unique_ptr<Fields>> passes;
  ValidationRegisters registers;
  for (const qint16 head : {4, 4, 5, 5}) {
    registers.Carry(*Command("HEADCOLLECT.1", 1, head, true));
    auto entry = std::make_unique<Fields>();
    entry->Key = QStringLiteral("ASPIRATE.1.%1").arg(passes.size() + 1);
    entry->ShareFieldsOf(*command);
    registers.Carry(*entry);
    EXPECT_EQ(Held(*entry, 1), head);
    passes.push_back(std::move(entry));
  }
  EXPECT_TRUE(passes[0]->SharesFieldsWith(*passes[1]));
  EXPECT_TRUE(passes[2]->SharesFieldsWith(*passes[3]));
  EXPECT_FALSE(passes[1]->SharesFieldsWith(*passes[2]));
  EXPECT_EQ(Held(*command, 1), 3);
  // A value written into one of them later is that entry's alone.
  passes[0]->SetValue(QStringLiteral("txtOther"), QStringLiteral("y"));
  EXPECT_EQ(passes[1]->Value(QStringLiteral("txtOther")).toString(), QStringLiteral("x"));
  EXPECT_EQ(Held(*passes[1], 1), 4);
}

TEST(ValidationRegisters, EntriesSharingFieldsAreReadByTheirFieldsEvenWhenTheCommandChangesLaterOn) {
  // Entries of one command share its fields and are read by the layout
  // found for them; a command of the same kind with other fields (its
  // register elsewhere), met between them, is read by its own.
  const auto command = Command("TIPCOLLECT.1", 2, 7, true);
  auto other = std::make_shared<Fields>();
  other->Key = QStringLiteral("TIPCOLLECT.2");
  other->Add(Int(9), QStringLiteral("VALIDATE:Register2"));
  other->Add(true, QStringLiteral("VALIDATE:Register2Locked"));
  other->Add(QStringLiteral("x"), QStringLiteral("txtOther"));
  const auto reader = Command("ASPIRATE.1", 2, 0);
  ValidationRegisters registers;
  for (const auto &defining : {command, other, command}) {
    Fields entry;
    entry.Key = defining->Key + QStringLiteral(".1");
    entry.ShareFieldsOf(*defining);
    registers.Carry(entry);
    registers.Carry(*reader);
    EXPECT_EQ(Held(*reader, 2), Held(*defining, 2)) << qPrintable(defining->Key);
  }
}

} // namespace
