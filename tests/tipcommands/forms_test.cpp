// The two command pages offscreen, and the operator prompt.

#include "tiptestsupport.h"

#include "accessiblesweep.h"

#include "cmdconnect.h"
#include "cmdtemplates.h"
#include "componentfactory.h"
#include "driverdoubles.h"
#include "icmd.h"
#include "tipcollect/frmcmd.h"
#include "tipcollect/tipcollect.h"
#include "tipeject/frmcmd.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// Keeps the order of the choices, so ElementsAre checks the sequence as well as the names.
QStringList Entries(const QComboBox *combo) {
  QStringList texts;
  for (int i = 0; i < combo->count(); ++i)
    texts << combo->itemText(i);
  return texts;
}

// Fixture for the two command pages. A test writes its settings, loads a page through Loaded() and
// adds commands to `doc`; gtest makes a new fixture object for each test, so no command carries
// over from one to the next.
class TipForms : public TipLogicTest {
protected:
  void SetUp() override {
    TipLogicTest::SetUp();
    // Tip 384 is second in the list the pages offer, so a test can tell the stored default from a
    // plain choice of the first entry.
    Set("TipType", "Default", "Item2=\"Tip 384\"");
  }
  // Makes a page and loads it. A failed load is recorded with EXPECT, because the ASSERT macros
  // return without a value and so cannot stand in a function that returns the form; the caller
  // gets the form in either case.
  template <class Form> std::shared_ptr<Form> Loaded() {
    auto form = std::make_shared<Form>();
    EXPECT_TRUE(form->Load().Loaded);
    return form;
  }
  CmdFields doc;
};

// Each half writes the setting and then loads a page of its own, so the test does not depend on a
// page that is already loaded noticing the change. Excluding the module leaves two tips; including
// it adds the two SD tips behind them.
TEST_F(TipForms, TipListFollowsTheModuleExclusion) {
  Set("Modules", "KVXExcluded", "1");
  auto excluded = Loaded<tipcollect::frmCmd>();
  doc.Add(excluded.get(), QString(), QStringLiteral("TipCollect.1"));
  const auto *combo = excluded->Frame()->findChild<QComboBox *>(QStringLiteral("cboTips"));
  ASSERT_NE(combo, nullptr);
  EXPECT_THAT(Entries(combo), ElementsAre("Tip 96", "Tip 384"));
  // The list starts with Tip 96, yet the new command holds Tip 384: the value follows the stored
  // default and not the position in the list.
  EXPECT_EQ(doc.Item(QStringLiteral("TipCollect.1"))->Value(QStringLiteral("cboTips")).toString(), "Tip 384")
      << "the default tip type is the first choice";

  Set("Modules", "KVXExcluded", "0");
  auto all = Loaded<tipcollect::frmCmd>();
  doc.Add(all.get(), QString(), QStringLiteral("TipCollect.2"));
  EXPECT_THAT(Entries(all->Frame()->findChild<QComboBox *>(QStringLiteral("cboTips"))),
              ElementsAre("Tip 96", "Tip 384", "SD Tip 300", "SD Tip Low"));
}

// A new command takes a tip that fits the head the file's Main Sequence
// installs (by the tip types' head flags: 8 and 12 channel tips for the
// serial-dilute heads, a 96 tip for the 96 head): the default when it fits,
// else the first listed that does. Without a head installed there, the
// default stays.
TEST_F(TipForms, ANewCommandTakesATipThatFitsTheFilesHead) {
  // The SD tips have to be on offer, since the 8 and 12 channel cases expect them.
  Set("Modules", "KVXExcluded", "0");
  // The first and last rows are the ones where the default has to stay. An 8 channel head that is
  // ticked gives SD Tip 300, but the same head without the tick gives Tip 384, so the head's name
  // alone must not decide.
  const struct {
    const char *head; // nullptr: no Main Sequence
    bool installed;   // its pre-installed head ticked
    const char *tip;
  } cases[] = {
      {nullptr, false, "Tip 384"},       {"384 channel", true, "Tip 384"},   {"96 channel", true, "Tip 96"},
      {"8 channel", true, "SD Tip 300"}, {"12 channel", true, "SD Tip Low"}, {"8 channel", false, "Tip 384"},
  };
  // One page serves all the cases, so a tip left over from one would show in the next: after the
  // 12 channel case has chosen SD Tip Low, the last case must come back to Tip 384.
  auto form = Loaded<tipcollect::frmCmd>();
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.head ? c.head : "no main sequence") + (c.installed ? " installed" : ""));
    CmdFields file;
    if (c.head) {
      // The main sequence has to be in the file before the command is added, because the tip is
      // already chosen when Add() returns.
      const auto main = file.Add(nullptr, QString(), QStringLiteral("MAINSEQUENCE.1"));
      main->Add(c.installed, QStringLiteral("chkPellionPreinstalledHead"));
      main->Add(QString::fromLatin1(c.head), QStringLiteral("cboPellionHeadType"));
    }
    const auto record = file.Add(form.get(), QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("TIPCOLLECT.2"));
    EXPECT_EQ(record->Value(QStringLiteral("cboTips")).toString(), c.tip);
    // The text shown for the entry is built from the chosen tip as well, so it must not keep
    // naming the default when another tip was taken.
    EXPECT_EQ(record->Text, QStringLiteral("Collect tip: ") + c.tip);
  }
}

TEST_F(TipForms, NewCommandsCarryTheirFieldsWithTheirTypes) {
  auto form = Loaded<tipcollect::frmCmd>();
  doc.Add(form.get(), QString(), QStringLiteral("TipCollect.1"));
  const auto record = doc.Item(QStringLiteral("TipCollect.1"));
  QStringList keys;
  // Joins key and type into one text, such as "optManual:short", so a single comparison covers the
  // names, the order and the stored types. A qint16 reports itself as short; a field that turned
  // into an int or a bool would fail here.
  for (const auto &field : *record)
    keys << field->Key + u':' + QString::fromLatin1(field->Value.typeName());
  EXPECT_THAT(keys, ElementsAre("cboTips:QString", "optManual:short", "optAutomatic:short", "HIDDEN:Collect:short",
                                "VALIDATE:Register1:short", "VALIDATE:Register2:short", "VALIDATE:Register2Locked:bool",
                                "VALIDATE:Register3:short", "VALIDATE:Register4:short"));
  EXPECT_EQ(record->Text, "Collect tip: Tip 384");
  EXPECT_EQ(record->Item(QStringLiteral("optManual"))->Caption, "Continue: Wait for user");
}

TEST_F(TipForms, DefaultsRoundTripThroughTheirOwnSections) {
  auto collect = Loaded<tipcollect::frmCmd>();
  auto eject = Loaded<tipeject::frmCmd>();
  doc.Add(collect.get(), QString(), QStringLiteral("TipCollect.1"));
  auto record = doc.Item(QStringLiteral("TipCollect.1"));
  // Turns the choice over to automatic in the record alone; the page is not touched, so what is
  // saved next has to come from the record.
  record->SetValue(QStringLiteral("optManual"), QVariant::fromValue(qint16(0)));
  record->SetValue(QStringLiteral("optAutomatic"), QVariant::fromValue(qint16(-1)));
  collect->SaveDefaultValues(doc, QStringLiteral("TipCollect.1"));
  EXPECT_EQ(Get("Settings_TipCollect", "TipType"), "Tip 384");
  EXPECT_EQ(Get("Settings_TipCollect", "Manual"), "0");
  // The record holds -1 for the chosen option and the settings file gets 1, so saving writes a
  // flag and does not copy the number.
  EXPECT_EQ(Get("Settings_TipCollect", "Automatic"), "1");

  // Adding a command also shows it on the page, which is why the radio buttons can be read
  // straight after Add(). The second collect command must start from the choice just saved.
  doc.Add(collect.get(), QString(), QStringLiteral("TipCollect.2"));
  const auto *automatic = collect->Frame()->findChild<QRadioButton *>(QStringLiteral("optAutomatic"));
  EXPECT_TRUE(automatic->isChecked());
  doc.Add(eject.get(), QString(), QStringLiteral("TipEject.3"));
  EXPECT_TRUE(eject->Frame()->findChild<QRadioButton *>(QStringLiteral("optManual"))->isChecked())
      << "the collect defaults are not the eject defaults";
  EXPECT_FALSE(eject->Frame()->findChild<QRadioButton *>(QStringLiteral("optAutomatic"))->isChecked());
}

// GetFields() brings a record to the page and SetFields() writes the page back to the record. For
// module 2 the first has to disable the choice and the second has to store 0 for both options, on
// the collect page and on the eject page alike.
TEST_F(TipForms, SerialDiluteModuleZeroesBothOptionsAndOffersNoChoice) {
  auto collect = Loaded<tipcollect::frmCmd>();
  auto eject = Loaded<tipeject::frmCmd>();
  doc.Add(collect.get(), QString(), QStringLiteral("TipCollect.1"));
  doc.Add(eject.get(), QString(), QStringLiteral("TipEject.2"));
  for (const QString &key : {QStringLiteral("TipCollect.1"), QStringLiteral("TipEject.2")}) {
    doc.Item(key)->SetValue(QStringLiteral("VALIDATE:Register3"), QStringLiteral("2"));
    // The two pages are different classes, so one arm is cast to the common base; without that the
    // conditional expression would have no common type.
    CmdFormBase *form = key.startsWith(u"TipCollect") ? static_cast<CmdFormBase *>(collect.get()) : eject.get();
    form->GetFields(doc, key);
    EXPECT_FALSE(form->Frame()->findChild<QRadioButton *>(QStringLiteral("optManual"))->isEnabled());
    form->SetFields(doc, key);
    EXPECT_EQ(doc.Item(key)->Value(QStringLiteral("optManual")), QVariant::fromValue(qint16(0))) << qPrintable(key);
    EXPECT_EQ(doc.Item(key)->Value(QStringLiteral("optAutomatic")), QVariant::fromValue(qint16(0)));
  }
  // The test sets Register3 and never Register2, so this 2 has to come from the code under test.
  EXPECT_EQ(doc.Item(QStringLiteral("TipCollect.1"))->Value(QStringLiteral("VALIDATE:Register2")).toString(), "2");

  // Back to module 1 on the same page: the button must be enabled again, so the earlier disabling
  // may not stick to the page.
  doc.Item(QStringLiteral("TipEject.2"))->SetValue(QStringLiteral("VALIDATE:Register3"), QStringLiteral("1"));
  eject->GetFields(doc, QStringLiteral("TipEject.2"));
  EXPECT_TRUE(eject->Frame()->findChild<QRadioButton *>(QStringLiteral("optManual"))->isEnabled());
}

// The kind of the module a command names is read again once the settings
// say otherwise, however often the same module was asked for before.
TEST_F(TipForms, ModuleKindFollowsTheSettings) {
  auto eject = Loaded<tipeject::frmCmd>();
  const QString key = QStringLiteral("TipEject.1");
  doc.Add(eject.get(), QString(), key);
  // Register3 holds the number of the module, and 1 leads to the entry Item1 of the CageType
  // section. The steps below change that entry while the command keeps its number.
  doc.Item(key)->SetValue(QStringLiteral("VALIDATE:Register3"), QStringLiteral("1"));
  const auto *manual = eject->Frame()->findChild<QRadioButton *>(QStringLiteral("optManual"));
  struct Step {
    const char *item1;
    bool offered;
  };
  // The second step repeats the first, so an answer remembered from before may serve there. The
  // third keeps module number 1 but makes it a serial-dilute one, which must turn the button off
  // at once, and the fourth turns it on again.
  for (const Step &step : {Step{"\"96/384 cage\",MICROTITER,0", true}, Step{"\"96/384 cage\",MICROTITER,0", true},
                           Step{"\"Now serial\",SERIALDILUTE,1", false}, Step{"\"Back\",MICROTITER,0", true}}) {
    Set(QStringLiteral("CageType"), QStringLiteral("Item1"), QString::fromLatin1(step.item1));
    eject->GetFields(doc, key);
    EXPECT_EQ(manual->isEnabled(), step.offered) << step.item1;
  }
}

TEST_F(TipForms, RunListEntryCopiesTheCommandAndAddsTheRunState) {
  auto form = Loaded<tipeject::frmCmd>();
  doc.Add(form.get(), QString(), QStringLiteral("TipEject.4"));
  // A new eject command starts with the manual choice, so finding automatic in the run list shows
  // that the command's own values were copied, not the defaults.
  doc.Item(QStringLiteral("TipEject.4"))->SetValue(QStringLiteral("optAutomatic"), QVariant::fromValue(qint16(1)));
  CmdFields runList;
  bool reset = false;
  const auto made = form->AddToList(nullptr, doc, runList, QStringLiteral("TipEject.4"), reset);
  ASSERT_NE(made, nullptr);
  // The entry's key is the command's key with one more number, which lets the same command stand
  // in the run list several times.
  EXPECT_EQ(made->Key, "TipEject.4.1");
  EXPECT_EQ(made->Value(QStringLiteral("optAutomatic")).toInt(), 1);
  ASSERT_NE(runList.Item(QStringLiteral("QUERY")), nullptr);
  form->AddToList(nullptr, doc, runList, QStringLiteral("TipEject.4"), reset);
  // Two calls make two entries, and the QUERY entry makes three. A second run state would bring
  // the count to 4.
  EXPECT_EQ(runList.Count(), 3) << "one run state for the run list";
}

// Alike commands are checked once while the settings read the same; a
// settings change is seen by the next check of each of them.
TEST_F(TipForms, AlikeCommandsShareTheirCheckUntilTheSettingsChange) {
  auto form = Loaded<tipcollect::frmCmd>();
  // Builds the fields anew at each call, so the checks below get equal commands in separate
  // objects. Anything shared between them has to be found by content, not by address.
  const auto command = [] {
    Fields fields;
    tipcollect::AddFieldSet(fields, QString());
    for (const char *reg : {"VALIDATE:Register1", "VALIDATE:Register2"})
      fields.SetValue(QString::fromLatin1(reg), QStringLiteral("1"));
    fields.SetValue(QStringLiteral("optAutomatic"), QVariant::fromValue(qint16(1)));
    return fields;
  };
  struct Step {
    const char *sensor;
    bool valid;
  };
  // The sensor setting goes from 1 to 0 and back to 1, so the verdict must change twice. A result
  // kept past a settings change would fail in the second or the third step.
  for (const Step &step : {Step{"1", true}, Step{"0", false}, Step{"1", true}}) {
    Set("DeviceType", "SensorEnableTipsInstalled", step.sensor);
    // Three rounds under one setting: the first may do the real check and the later ones may reuse
    // its result, but the verdict and the text have to stay the same.
    for (int n = 0; n < 3; ++n) {
      Fields kept = command();
      Fields checked = command();
      // The two ways of checking must agree in their return value, in the Valid flag and in the
      // failure text, so each gets a copy of its own to write to.
      EXPECT_EQ(form->CheckFields(kept), step.valid) << "sensor " << step.sensor;
      EXPECT_EQ(form->ValidateFields(checked, false), step.valid);
      EXPECT_EQ(kept.Valid, checked.Valid);
      EXPECT_EQ(kept.FailText, checked.FailText);
      // The text has to name the tip sensors exactly when the command is invalid, which ties the
      // failure to the setting changed here and not to some other field.
      EXPECT_EQ(kept.FailText.contains(QStringLiteral("tip sensors")), !step.valid);
    }
  }
}

// A small command that ties a key to a page the test already has, so that reading and saving a
// file can find the page for each command.
class TipTemplate final : public ICmd {
public:
  // The shared_ptr is built from an empty one and the raw pointer, so it owns nothing and never
  // deletes the page. The test's own pointers must therefore live longer than the templates.
  TipTemplate(QString key, ICmdForm *form) : key_(std::move(key)), form_(std::shared_ptr<ICmdForm>(), form) {}
  QString Key() const override { return key_; }
  std::shared_ptr<ICmdForm> Form() override { return form_; }

private:
  QString key_;
  std::shared_ptr<ICmdForm> form_;
};

// Commands read from a file start from what a new command holds under the
// settings as they read then (a field the file lacks keeps that), take the
// file's values, and save back byte for byte.
TEST_F(TipForms, CommandsReadFromAFileStartFromTheStoredDefaultsAndSaveAsRead) {
  auto collect = Loaded<tipcollect::frmCmd>();
  auto eject = Loaded<tipeject::frmCmd>();
  CmdTemplates templates;
  // The template keys are the part of the command keys in front of the dot: TIPCOLLECT stands for
  // TIPCOLLECT.2, TIPCOLLECT.4 and so on.
  templates.Add(std::make_shared<TipTemplate>(QStringLiteral("TIPCOLLECT"), collect.get()));
  templates.Add(std::make_shared<TipTemplate>(QStringLiteral("TIPEJECT"), eject.get()));
  QTemporaryDir dir;
  CmdFields written;
  written.Add(nullptr, QString(), QStringLiteral("MAINSEQUENCE.1"));
  // Number 1 belongs to the main sequence, so the commands count on from 2: the three rounds make
  // the pairs 2 and 3, 4 and 5, 6 and 7. The checks below rely on this, with TIPCOLLECT.4 being
  // the command that was given Tip 384.
  written.setNextKey(1);
  for (const char *tip : {"Tip 96", "Tip 384", "Tip 96"}) {
    const QString key = QStringLiteral("TIPCOLLECT.%1").arg(written.NextKey());
    written.Add(collect.get(), QStringLiteral("MAINSEQUENCE.1"), key);
    const auto record = written.Item(key);
    record->SetValue(QStringLiteral("cboTips"), QString::fromLatin1(tip));
    record->SetValue(QStringLiteral("optManual"), QVariant::fromValue(qint16(0)));
    record->SetValue(QStringLiteral("optAutomatic"), QVariant::fromValue(qint16(1)));
    // The text is set by hand because changing the field through SetValue() is not relied on to
    // bring the entry's text along.
    record->Text = QStringLiteral("Collect tip: ") + QString::fromLatin1(tip);
    written.Add(eject.get(), QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("TIPEJECT.%1").arg(written.NextKey()));
  }
  // A command from an older file, without its tip type.
  written.Item(QStringLiteral("TIPCOLLECT.4"))->Remove(QStringLiteral("cboTips"));
  written.FileInfo().Path = dir.path();
  written.FileInfo().Filename = QStringLiteral("tips.obs");
  ASSERT_TRUE(written.SaveFile(&templates));
  const QByteArray bytes = testsupport::ReadFile(dir.filePath(QStringLiteral("tips.obs")));

  // Between reads the default tip type changes.
  for (const char *defaultTip : {"Tip 384", "Tip 96"}) {
    // Number and name have to match the list of tip types: the first round writes Item2 with Tip
    // 384, the second Item1 with Tip 96.
    Set("TipType", "Default",
        QStringLiteral("Item%1=\"%2\"")
            .arg(QLatin1String(defaultTip) == u"Tip 96" ? 1 : 2)
            .arg(QLatin1String(defaultTip)));
    Fields fresh; // a new command under these settings
    // Takes a copy of what a new command holds under the present settings, as the measure for the
    // records read below. The command is removed from `doc` again, so the next round can add the
    // same key.
    doc.Add(collect.get(), QString(), QStringLiteral("NEW.1"));
    fresh = *doc.Item(QStringLiteral("NEW.1"));
    // Without this the comparison below would prove little: a new command that missed the changed
    // default would match a record that missed it too.
    ASSERT_EQ(fresh.Value(QStringLiteral("cboTips")).toString(), QLatin1String(defaultTip));
    doc.Remove(QStringLiteral("NEW.1"));

    CmdFields read;
    read.FileInfo().Path = dir.path();
    read.FileInfo().Filename = QStringLiteral("tips.obs");
    ASSERT_TRUE(read.ReadFile(&templates)) << qPrintable(read.LastError());
    // One command that was saved complete and one that was saved without its tip type; both must
    // end up with the same fields, in the same order and with the same captions, as a new command.
    for (const QString &key : {QStringLiteral("TIPCOLLECT.2"), QStringLiteral("TIPCOLLECT.4")}) {
      const auto record = read.Item(key);
      ASSERT_TRUE(record);
      ASSERT_EQ(record->Count(), fresh.Count()) << qPrintable(key);
      // Fields are counted from 1, so the last index is Count() itself.
      for (int i = 1; i <= fresh.Count(); ++i) {
        EXPECT_EQ(record->Item(i)->Key, fresh.Item(i)->Key);
        EXPECT_EQ(record->Item(i)->Caption, fresh.Item(i)->Caption);
      }
      EXPECT_EQ(record->Value(QStringLiteral("optAutomatic")).toInt(), 1);
    }
    // The round with Tip 384 as the default is the telling one: the file's Tip 96 has to win over
    // it. In the second round both are Tip 96.
    EXPECT_EQ(read.Item(QStringLiteral("TIPCOLLECT.2"))->Value(QStringLiteral("cboTips")).toString(), "Tip 96");
    EXPECT_EQ(read.Item(QStringLiteral("TIPCOLLECT.4"))->Value(QStringLiteral("cboTips")).toString(),
              QLatin1String(defaultTip))
        << "a field the file lacks holds the default";
    EXPECT_EQ(read.Item(QStringLiteral("TIPEJECT.3"))->Count(), written.Item(QStringLiteral("TIPEJECT.3"))->Count());
  }

  // Saved again (the older command now with its tip type), then read and
  // saved once more under the same name elsewhere: the same bytes.
  const auto resave = [&](const QString &from, const QString &to) {
    // One object reads in the first folder and saves in the second; changing the path in between
    // is all that redirects it.
    CmdFields read;
    read.FileInfo().Path = from;
    read.FileInfo().Filename = QStringLiteral("tips.obs");
    EXPECT_TRUE(read.ReadFile(&templates));
    read.FileInfo().Path = to;
    EXPECT_TRUE(read.SaveFile(&templates));
    return testsupport::ReadFile(QDir(to).filePath(QStringLiteral("tips.obs")));
  };
  QTemporaryDir second;
  QTemporaryDir third;
  // This first copy cannot equal the original file, since TIPCOLLECT.4 gains its tip type on the
  // way. From then on no field is left to add, so the next copy has to match it exactly.
  const QByteArray again = resave(dir.path(), second.path());
  // Latin-1 turns each byte into one character, so comparing the strings is as strict as comparing
  // the bytes.
  EXPECT_EQ(QString::fromLatin1(resave(second.path(), third.path())), QString::fromLatin1(again));
  EXPECT_GT(again.size(), bytes.size()) << "the older command gained its tip type";
}

TEST(TipModules, LoadThroughTheComponentFactoryWithTheirTitlesAndHelp) {
  for (const auto &[identifier, title, help] : {std::tuple{"OBPTipCollect.Connect", "Collect Pipette Tips", 9008},
                                                std::tuple{"OBPTipEject.Connect", "Eject Pipette Tips", 9014}}) {
    // The cast gives null both when the factory returns nothing and when the component is no
    // command, so one check covers the two cases and ends the test before the pointer is used.
    const auto cmd = std::dynamic_pointer_cast<ICmd>(ComponentFactory::Create(QString::fromLatin1(identifier)));
    ASSERT_NE(cmd, nullptr) << identifier;
    EXPECT_EQ(cmd->Form()->Title(), title);
    EXPECT_EQ(cmd->Form()->HelpContextID(), help);
    EXPECT_FALSE(cmd->CanTest());
    EXPECT_EQ(cmd->ChildType(), 3);
  }
}

// The operator prompt --------------------------------------------------------

class Prompt : public ::testing::Test {
protected:
  // A prompt with the collect layout, new for each test. The prompt object outlasts its window:
  // Window() gives the one loaded at the time, or null once it has been unloaded.
  PromptWindow prompt{PromptLayout::Collect, 9008};
};

TEST_F(Prompt, OperatorCannotCloseItOnlyTheProgramUnloadsIt) {
  prompt.Show(QStringLiteral("Insert"), false);
  frmPrompt *window = prompt.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  // close() returns false when the window turns the request down, and the window then stays up.
  // After Unload() the test asks Window() again and leaves the old pointer alone.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  prompt.Unload();
  EXPECT_EQ(prompt.Window(), nullptr);
}

TEST_F(Prompt, AutomaticModeShowsNoButtonAndReturnsAtOnce) {
  // With false as the second argument Show() does not wait, so the checks can follow directly,
  // without a timer playing the operator.
  prompt.Show(QStringLiteral("Insert a Tip 96 magazine"), false);
  EXPECT_FALSE(prompt.Window()->ContinueButton()->isVisible());
  EXPECT_FALSE(prompt.Window()->ContinueButton()->isEnabled());
  EXPECT_EQ(prompt.Window()->Message()->text(), "Insert a Tip 96 magazine");
}

TEST_F(Prompt, ManualModeWaitsForContinueAndASecondShowUpdatesTheWindow) {
  prompt.Show(QStringLiteral("first"), false);
  frmPrompt *window = prompt.Window();
  // A press left over from before. The second Show() has to clear it, or its wait would be over
  // before the operator did anything.
  window->ContinuePressed = true;
  int ticks = 0;
  QTimer clicker;
  // Show() comes back when its wait is over, so the operator has to act from a timer that fires
  // inside that wait. The second tick tries to close the window and the fourth presses the button;
  // fewer than four ticks mean that something else ended the wait.
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    ++ticks;
    // The wait goes on through a close attempt; only Continue ends it.
    if (ticks == 2)
      window->close();
    if (ticks == 4)
      QTest::mouseClick(window->ContinueButton(), Qt::LeftButton);
  });
  clicker.start(10);
  prompt.Show(QStringLiteral("second"), true);
  clicker.stop();
  EXPECT_GE(ticks, 4) << "the wait ended before Continue";
  EXPECT_EQ(prompt.Window(), window) << "the loaded window is shown again";
  EXPECT_TRUE(window->ContinuePressed);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->Message()->text(), "second");
  EXPECT_TRUE(window->ContinueButton()->isVisible());
  EXPECT_EQ(window->ContinueButton()->text(), "&Continue");
}

// The prompt takes the keyboard from the run's window when it asks: Enter
// (or Space) on it continues, whatever had the focus before; a screen
// reader hears it as an alert named after the command, with its message.
// When the prompt goes the keyboard goes back where it was.
TEST_F(Prompt, AskingTakesTheKeyboardAnEnterContinuesAndTheKeyboardComesBack) {
  QWidget runWindow;
  runWindow.setWindowTitle(QStringLiteral("Execute Sequence File"));
  auto *messages = new QLineEdit(&runWindow);
  messages->setAccessibleName(QStringLiteral("User message"));
  runWindow.show();
  runWindow.activateWindow();
  // The window must be active before the focus is set; otherwise the line edit would not be the
  // application's focus widget, and there would be nothing for the prompt to give back.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&runWindow));
  messages->setFocus();
  // The run counts as going on throughout, so pressing Continue is what has to end each wait.
  prompt.setRunOver([] { return false; });
  prompt.setTitle([] { return QStringLiteral("Collect Pipette Tips"); });
  const QString message = QStringLiteral("Please insert a 300 uL Tips (96 Channel) magazine and close the door");
  // Both keys go through the same prompt object, so the second round also shows that it can ask
  // again after being unloaded.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Enter");
    QString focusAtAsk;
    // Filled inside the timer and checked after Show() has returned, so one round reports every
    // difference it finds and the wait still comes to its end.
    QStringList wrong;
    QTimer user;
    user.setSingleShot(true);
    QObject::connect(&user, &QTimer::timeout, [&] {
      frmPrompt *window = prompt.Window();
      // When the prompt never becomes active, its button is clicked from code, so Show() returns
      // and the text left in focusAtAsk fails the test instead of the wait going on for good.
      if (!window || !QTest::qWaitForWindowActive(window)) {
        focusAtAsk = QStringLiteral("the prompt has not the keyboard");
        if (window)
          window->ContinueButton()->click();
        return;
      }
      QWidget *focus = QApplication::focusWidget();
      focusAtAsk = focus ? focus->objectName() : QStringLiteral("nothing");
      QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(window);
      if (accessible->role() != QAccessible::AlertMessage)
        wrong << QStringLiteral("role %1").arg(int(accessible->role()));
      if (accessible->text(QAccessible::Name) != QStringLiteral("Collect Pipette Tips"))
        wrong << QStringLiteral("named \"%1\"").arg(accessible->text(QAccessible::Name));
      if (accessible->text(QAccessible::Description) != message)
        wrong << QStringLiteral("described \"%1\"").arg(accessible->text(QAccessible::Description));
      testsupport::AccessibleSweep sweep;
      sweep.Window(QStringLiteral("prompt"), window);
      wrong << sweep.wrong;
      // The key goes to whatever has the focus, as a real key press would. It is not aimed at the
      // button, so it continues only if the prompt has put the focus in the right place.
      QTest::keyClick(focus ? focus : window, key);
    });
    user.start(50);
    EXPECT_TRUE(prompt.Show(message, true));
    EXPECT_EQ(focusAtAsk, QStringLiteral("Continue"));
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(u'\n'));
    ASSERT_NE(prompt.Window(), nullptr);
    EXPECT_TRUE(prompt.Window()->ContinuePressed);
    prompt.Unload();
    // The focus comes back through window events after Unload(), so the test lets them run for up
    // to two seconds instead of looking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == messages; }, 2000))
        << "the keyboard did not come back to the run window";
  }
}

TEST_F(Prompt, TheEndOfTheRunEndsTheWaitAndTakesTheWindow) {
  // Ended during a manual wait (Stop, Cancel), or between the passes of an
  // automatic step, where no wait of the command runs.
  for (const bool manual : {true, false}) {
    SCOPED_TRACE(manual);
    bool runOver = false;
    prompt.setRunOver([&runOver] { return runOver; });
    QTimer ender;
    ender.setSingleShot(true);
    QObject::connect(&ender, &QTimer::timeout, [&] { runOver = true; });
    // The run ends 50 ms from here. A manual Show() is then still waiting and has to return false;
    // an automatic one has already returned true, and its window must go later.
    ender.start(50);
    const bool goOn = prompt.Show(QStringLiteral("Insert"), manual);
    if (manual) {
      EXPECT_FALSE(goOn) << "the wait ended with the run, not with Continue";
      EXPECT_TRUE(runOver);
    } else {
      EXPECT_TRUE(goOn) << "the run was still going";
      ASSERT_NE(prompt.Window(), nullptr);
    }
    // Nothing has called Unload() yet, so the window has to notice the end of the run by itself,
    // in the automatic case with no wait running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return prompt.Window() == nullptr; }, 2000)) << "the window outlived the run";
    EXPECT_FALSE(prompt.Show(QStringLiteral("again"), manual)) << "a run that is over asks nothing";
    prompt.Unload();
  }
}

TEST_F(Prompt, WithTheRunGoingOnlyContinueEndsTheWait) {
  prompt.setRunOver([] { return false; });
  QTimer clicker;
  // Clicks every 30 ms once the window is visible, so it does not matter how long the prompt takes
  // to appear.
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    if (prompt.Window() && prompt.Window()->isVisible())
      QTest::mouseClick(prompt.Window()->ContinueButton(), Qt::LeftButton);
  });
  clicker.start(30);
  EXPECT_TRUE(prompt.Show(QStringLiteral("Insert"), true));
  clicker.stop();
  // Events run for another 250 ms after Continue, time in which a prompt that closes itself would
  // be gone. Removing the window is left to the command.
  QTest::qWait(250);
  EXPECT_NE(prompt.Window(), nullptr) << "the prompt stays until the command lets it go";
}

// The driver hands its commands to the forms: the prompt then follows the
// driver's abort flag, which a run holds down from its start to its end,
// and goes with the driver.
TEST(PromptOfACommand, LastsNoLongerThanTheRunOrTheDriver) {
  const auto collect = CmdConnect<tipcollect::frmCmd, CmdPlugin::TipCollect>::Create();
  ASSERT_NE(collect, nullptr);
  auto driver = std::make_shared<RecordingDriver>();
  collect->setObjectParent(driver);
  PromptWindow &prompt = collect->SharedForm()->Prompt();
  // Lets events run until the window is gone, for two seconds at most. No step below calls
  // Unload(), so each end has to be noticed by the prompt itself.
  const auto gone = [&prompt] { return QTest::qWaitFor([&prompt] { return prompt.Window() == nullptr; }, 2000); };

  // The flag has to be down before Show(), because a prompt whose run is over refuses to ask.
  driver->link->setAbort(false); // a run in progress
  EXPECT_TRUE(prompt.Show(QStringLiteral("Insert"), false));
  QTest::qWait(250);
  EXPECT_NE(prompt.Window(), nullptr) << "the run goes on";
  driver->link->setAbort(true); // Stop and Cancel, a fault of the line, the end of the run
  EXPECT_TRUE(gone()) << "the prompt outlived the run";

  // The flag goes down again for a second run, so the next disappearance can be put down to the
  // lost driver and not to the abort before it.
  driver->link->setAbort(false);
  EXPECT_TRUE(prompt.Show(QStringLiteral("Insert"), false));
  collect->setObjectParent(nullptr); // the driver lets its commands go
  EXPECT_TRUE(gone()) << "the prompt outlived the driver";

  collect->setObjectParent(driver);
  EXPECT_TRUE(prompt.Show(QStringLiteral("Insert"), false));
  // The command still has its driver here and just the link is gone, so the prompt must take a
  // missing link as an end too, without reading the abort flag through it.
  driver->link.reset(); // the driver released, its link gone
  EXPECT_TRUE(gone()) << "the prompt outlived the link";
}

TEST(PromptLayouts, EjectPromptKeepsItsOwnTextAndIsShorter) {
  PromptWindow collect{PromptLayout::Collect, 9008};
  PromptWindow eject{PromptLayout::Eject, 9014};
  // Without a text of its own the prompt shows the one that belongs to its layout. Both windows
  // are up together, so their heights can be compared directly.
  collect.Show(std::nullopt, false);
  eject.Show(std::nullopt, false);
  EXPECT_EQ(eject.Window()->Message()->text(),
            "Please remove the Fenrix tip magazine and close the door and safety shield");
  EXPECT_LT(eject.Window()->height(), collect.Window()->height());
  EXPECT_EQ(eject.Window()->HelpContextID(), 9014);
}

} // namespace
