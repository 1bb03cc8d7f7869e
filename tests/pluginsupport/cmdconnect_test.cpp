/*
 * Checks a command plug-in layer from its table of constants up to a loaded module. CmdConnect
 * pairs a form class with one row of kCmdPlugins, answers that row's constants, and shares one
 * form among the live objects of the same pairing. The form tests follow the data: stored settings
 * fill the page, the page fills a command record, and AddToList copies the record into a run list.
 * Tests that depend on stored settings write the ini file before the form loads, and most also
 * empty the IniHelper cache first. The last group creates the same kind of object by identifier
 * through ComponentFactory.
 */
#include "cmdconnect.h"
#include "cmdfields.h"
#include "cmdformbase.h"
#include "cmdplugins.h"
#include "componentfactory.h"
#include "fields.h"
#include "helpviewer.h"
#include "hostinterfaces.h"
#include "icmds.h"
#include "inihelper.h"
#include "sample/sampleform.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QSet>

#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

using testsupport::DataDir;
using testsupport::WriteFile;

// ---- the table of constants -------------------------------------------------

TEST(CmdPluginTable, EachRowIsFoundByItsIdAndItsExactLibraryName) {
  // Sets drop duplicates, so two rows with the same key or library leave a set smaller than the
  // table, which the size checks after the loop notice.
  QSet<QString> keys;
  QSet<QString> libraries;
  for (const auto &row : kCmdPlugins) {
    // Comparing addresses requires the lookup to return the table's own row; a copy with equal
    // values would not pass.
    EXPECT_EQ(&CmdPluginRow(row.Id), &row);
    EXPECT_EQ(FindCmdPlugin(row.Library), &row);
    // This expects a capital letter in each library name, because an all-lowercase name would
    // equal its folded spelling and be found.
    EXPECT_EQ(FindCmdPlugin(row.LibraryText().toLower().toStdString()), nullptr) << "the spelling must be exact";
    // Keys are folded to upper case before they are collected, so "Note" and "NOTE" would count as
    // one key, while library names are collected as spelled.
    keys.insert(row.KeyText().toUpper());
    libraries.insert(row.LibraryText());
  }
  EXPECT_EQ(keys.size(), qsizetype(kCmdPlugins.size())) << "template keys are unique without regard to case";
  EXPECT_EQ(libraries.size(), qsizetype(kCmdPlugins.size()));
  EXPECT_EQ(FindCmdPlugin("OBPmove"), nullptr);
  EXPECT_EQ(FindCmdPlugin("OBPNothing"), nullptr);
  EXPECT_EQ(FindCmdPlugin(""), nullptr);
}

TEST(CmdPluginTable, InstrumentCommandsAndIntrinsicCommandsKeepTheirOwnRules) {
  for (const auto &row : kCmdPlugins) {
    const std::string name(row.Library);
    // Instrument commands belong to the instrument's module and are named for it.
    EXPECT_EQ(row.ModuleNameText(), row.Intrinsic ? "Intrinsic" : "Pellion") << name;
    // The comparison works in both directions: an intrinsic row whose library starts with OBP
    // fails just as an instrument row without that prefix does.
    EXPECT_EQ(row.LibraryText().startsWith("OBP"), !row.Intrinsic) << name;
    if (!row.Intrinsic) {
      EXPECT_FALSE(row.Children) << name << ": an instrument command holds no commands";
      EXPECT_TRUE(row.GlobalValues) << name << ": its fields may take global values";
      EXPECT_EQ(row.ParentType, 1) << name << ": it goes wherever commands go";
    }
    // Only a root stands without a parent.
    EXPECT_EQ(row.ParentType == 0, row.Root) << name;
    EXPECT_FALSE(row.KeyText().isEmpty()) << name;
    EXPECT_FALSE(row.TitleText().isEmpty()) << name;
  }
}

TEST(CmdPluginTable, OnlyInstrumentCommandsAndTheExternalProcedureIgnoreFormFailures) {
  for (const auto &row : kCmdPlugins)
    EXPECT_EQ(row.IgnoresFormFailure(), !row.Intrinsic || row.Id == CmdPlugin::ExternalSubRoutine) << row.Key.data();
}

// ---- the shell, in process ----------------------------------------------------

// A form whose load fails; the tag keeps each test's shared form apart.
template <int Tag> class FailingForm final : public ICmdForm {
public:
  // Counts the forms built, not the calls of Load, so a form that is shared instead of rebuilt
  // leaves the number alone.
  FailingForm() { ++Loads; }
  FormLoadResult Load() { return FormLoadResult::Failed(QStringLiteral("the picture resources are missing")); }
  // Each Tag is a separate class with its own counter starting at 0. Nothing resets it, so a test
  // that checks the count needs a tag no other test uses.
  inline static int Loads = 0;
};

// A form without a load step of its own.
class PlainForm final : public ICmdForm {};

TEST(CmdConnect, AnswersTheConstantsOfItsRow) {
  auto note = CmdConnect<PlainForm, CmdPlugin::Note>::Create();
  ASSERT_TRUE(note);
  EXPECT_FALSE(note->CanTest());
  EXPECT_EQ(note->Key(), "NOTE");
  EXPECT_EQ(note->ModuleName(), "Intrinsic");
  EXPECT_TRUE(note->Intrinsic());
  EXPECT_FALSE(note->Children());
  // A note takes no children and still answers 3 here: the row's child type is reported whatever
  // Children says.
  EXPECT_EQ(note->ChildType(), 3);
  EXPECT_EQ(note->ParentType(), 1);
  EXPECT_FALSE(note->Root());
  EXPECT_FALSE(note->GlobalValues());

  auto home = CmdConnect<PlainForm, CmdPlugin::Home>::Create();
  ASSERT_TRUE(home);
  EXPECT_EQ(home->Key(), "Home");
  EXPECT_EQ(home->ModuleName(), "Pellion");
  EXPECT_FALSE(home->Intrinsic());
  EXPECT_TRUE(home->GlobalValues());
}

template <std::size_t... I> void ExpectEveryConnectAnswersItsRow(std::index_sequence<I...>) {
  // A failed ASSERT returns only from this lambda, so one connect that could not be created does
  // not keep the remaining rows from being checked.
  const auto expect = [](auto cmd, const CmdPluginInfo &row) {
    ASSERT_TRUE(cmd) << row.Library.data();
    EXPECT_EQ(cmd->Key(), row.KeyText());
    EXPECT_EQ(cmd->ModuleName(), row.ModuleNameText());
    EXPECT_EQ(cmd->Intrinsic(), row.Intrinsic) << row.Library.data();
    EXPECT_EQ(cmd->Children(), row.Children) << row.Library.data();
    EXPECT_EQ(cmd->ChildType(), row.ChildType) << row.Library.data();
    EXPECT_EQ(cmd->ParentType(), row.ParentType) << row.Library.data();
    EXPECT_EQ(cmd->Root(), row.Root) << row.Library.data();
    EXPECT_EQ(cmd->GlobalValues(), row.GlobalValues) << row.Library.data();
  };
  (expect(CmdConnect<PlainForm, CmdPlugin(I)>::Create(), kCmdPlugins[I]), ...);
}

TEST(CmdConnect, EveryConnectAnswersTheConstantsOfItsOwnRow) {
  // The sequence takes its length from the table, so a new row is covered without a change here.
  ExpectEveryConnectAnswersItsRow(std::make_index_sequence<kCmdPlugins.size()>());
}

TEST(CmdConnect, ObjectParentIsEmptyUntilWrittenAndKeepsWhatWasWritten) {
  auto cmd = CmdConnect<PlainForm, CmdPlugin::Mix>::Create();
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->ObjectParent(), nullptr);
  auto driver = std::make_shared<ICmds>();
  cmd->setObjectParent(driver);
  EXPECT_EQ(cmd->ObjectParent(), driver);
  // One count belongs to the local variable and one to the command; the pointer returned by
  // ObjectParent in the line above is already gone.
  EXPECT_EQ(driver.use_count(), 2) << "the plug-in keeps a counted reference";
  // Writing null must release the reference, which brings the count back from 2 to 1.
  cmd->setObjectParent(nullptr);
  EXPECT_EQ(cmd->ObjectParent(), nullptr);
  EXPECT_EQ(driver.use_count(), 1);
}

TEST(CmdConnect, FormLoadFailureIsIgnoredByInstrumentCommandsAndTheExternalProcedure) {
  // Load reports a failure here, yet the creation succeeds and the form stays available, as the
  // row's IgnoresFormFailure allows.
  auto aspirate = CmdConnect<FailingForm<1>, CmdPlugin::Aspirate>::Create();
  ASSERT_TRUE(aspirate);
  EXPECT_TRUE(aspirate->Form());
  auto external = CmdConnect<FailingForm<2>, CmdPlugin::ExternalSubRoutine>::Create();
  ASSERT_TRUE(external);
  EXPECT_TRUE(external->Form());
  // Later creations share the form that is there and do not load it again.
  auto again = CmdConnect<FailingForm<1>, CmdPlugin::Aspirate>::Create();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Form(), aspirate->Form());
  // The first command is still alive, so its form is still there for the second creation; a
  // rebuilt form would have raised the count to 2.
  EXPECT_EQ(FailingForm<1>::Loads, 1);
}

TEST(CmdConnect, FormLoadFailureEndsTheCreationOfOtherIntrinsicCommands) {
  using Note = CmdConnect<FailingForm<3>, CmdPlugin::Note>;
  EXPECT_EQ(Note::Create(), nullptr);
  EXPECT_EQ(Note::Create(), nullptr);
  EXPECT_EQ(FailingForm<3>::Loads, 2) << "a failed form is not kept: each creation tries again";
  // The extra parentheses are needed because the preprocessor would otherwise split the macro
  // argument at the comma between the template arguments.
  EXPECT_EQ((CmdConnect<FailingForm<4>, CmdPlugin::MainSequence>::Create()), nullptr);
}

TEST(CmdConnect, ConnectsShareOneFormThatGoesWithTheLast) {
  using Sample = CmdConnect<supportsample::frmCmd, CmdPlugin::Delay>;
  auto first = Sample::Create();
  auto second = Sample::Create();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Form(), first->Form());
  EXPECT_EQ(first->Form(), second->Form());
  // QPointer does not own the object and turns null when it is destroyed, so it observes the
  // form's lifetime without prolonging it. The pointer returned by Form is a temporary and holds
  // nothing after this line.
  QPointer<QObject> window = first->Form()->AsObject();
  ASSERT_TRUE(window);
  first.reset();
  EXPECT_TRUE(window) << "the form stays while a Connect holds it";
  second.reset();
  EXPECT_FALSE(window) << "the last Connect unloads the form";
}

// ---- the common form ----------------------------------------------------------

TEST(CmdFormBase, LoadAppliesCaptionsPreparesAndSetsTheHelpFile) {
  WriteFile(DataDir() + "/Pellion.ini", "[Settings_Delay]\nTime=2.5\n");
  supportsample::frmCmd form;
  ASSERT_TRUE(form.Load());
  EXPECT_EQ(form.Name(), "frmCmd");
  EXPECT_EQ(form.Title(), "Delay");
  ASSERT_TRUE(form.Frame());
  EXPECT_EQ(form.Frame()->objectName(), "picFrame");
  // The text comes from Time in the settings section written above, which shows that Load also
  // fills the page with stored values.
  EXPECT_EQ(form.Window()->findChild<QLineEdit *>("txtTime")->text(), "2.5");
  EXPECT_EQ(form.HelpFile(), HelpViewer::ProgramHelpFile());
  EXPECT_FALSE(form.Window()->findChild<QLabel *>("imgCmdLarge")->pixmap().isNull());
}

// Stands in for the window that hosts a form and keeps the last status text for the test to read.
class StatusHost final : public QObject, public IHostWindow {
public:
  bool Changed() const override { return false; }
  void setChanged(bool) override {}
  void SetStatusText(const QString &text) override { Status = text; }
  QString Status;
};

TEST(CmdFormBase, MissingHelpFileIsToldInTheHostStatusPanel) {
  supportsample::frmCmd form;
  form.Load();
  // The path has a directory, but the message expected below names only the file.
  form.Help().HelpFile = DataDir() + "/missing.qch";
  StatusHost host;
  form.setParent(&host);
  EXPECT_FALSE(form.ShowHelp());
  EXPECT_EQ(host.Status, "Help file missing.qch not found");
}

TEST(CmdFormBase, SetFieldReachesTheControlWhileTheFrameIsShownInAHost) {
  supportsample::frmCmd form;
  form.Load();
  // Declared after the form, the host is destroyed first and deletes the frame as its child, so
  // the form's destructor has to cope with a frame that is already gone.
  QWidget host;
  form.Frame()->setParent(&host);
  Field field;
  field.Key = "txtTime";
  // One call has two effects: the control shows the text "42" and the field itself holds the
  // number 42. The control must be found although the frame no longer sits in the form's own
  // window.
  form.SetField(field, 42);
  EXPECT_EQ(host.findChild<QLineEdit *>("txtTime")->text(), "42");
  EXPECT_EQ(field.Value, QVariant(42));
  EXPECT_EQ(form.Title(), "Delay");
}

TEST(CmdFormBase, ARememberedControlIsFoundAgainOnceItIsGoneRenamedOrMovedAway) {
  supportsample::frmCmd form;
  form.Load();
  QWidget host;
  form.Frame()->setParent(&host);
  // This first read lets the form find and remember the label; the steps below then make that
  // memory out of date in different ways.
  ASSERT_EQ(form.Title(), "Delay");
  auto *first = form.Frame()->findChild<QLabel *>("lblTitle");
  ASSERT_TRUE(first);
  // Each step leaves the title's label as described; the form answers the
  // caption of the label that is its own now, or "" without one.
  struct Step {
    const char *what;
    std::function<void()> act;
    const char *title;
  };
  // Filled by one step and deleted by the next. The lambdas capture it by reference because it is
  // still null when the array is built.
  QLabel *second = nullptr;
  // Holds the label for one step only. The label must be back in the frame before this widget is
  // destroyed, or it would be deleted with it.
  QWidget elsewhere;
  // The order matters, since each step starts from what the previous one left. After the second
  // label is deleted the first is still called lblOld, so the title is empty until that label gets
  // its name back.
  const Step steps[] = {
      {"renamed", [&] { first->setObjectName("lblOld"); }, ""},
      {"another made",
       [&] {
         second = new QLabel("Second", form.Frame());
         second->setObjectName("lblTitle");
       },
       "Second"},
      {"the other deleted", [&] { delete second; }, ""},
      {"renamed back", [&] { first->setObjectName("lblTitle"); }, "Delay"},
      {"moved out of the form", [&] { first->setParent(&elsewhere); }, ""},
      {"moved back", [&] { first->setParent(form.Frame()); }, "Delay"},
      {"the frame back in its window", [&] { form.Frame()->setParent(form.Window()); }, "Delay"},
  };
  // Title is read after every step, so whatever the form remembered from one step is what the next
  // step has to overturn.
  for (const Step &step : steps) {
    step.act();
    EXPECT_EQ(form.Title(), QString::fromLatin1(step.title)) << step.what;
  }
}

TEST(CmdFormBase, UnloadingTakesTheFrameOutOfItsHost) {
  QWidget host;
  {
    // The inner scope destroys the form while the host lives on. Load is not called, so the frame
    // must exist from construction.
    supportsample::frmCmd form;
    form.Frame()->setParent(&host);
    ASSERT_TRUE(host.findChild<QWidget *>("picFrame"));
  }
  EXPECT_FALSE(host.findChild<QWidget *>("picFrame"));
}

TEST(CmdFormBase, AddToListAddsOneEntryCopiedFromTheCommand) {
  supportsample::frmCmd form;
  form.Load();
  CmdFields document;
  auto command = document.Add(&form, "MAINSEQUENCE.1", "DELAY.3");
  ASSERT_TRUE(command);
  ASSERT_TRUE(document.Item("DELAY.3")->SetValue("txtTime", "7"));
  document.Item("DELAY.3")->Text = "Delay 7 seconds";

  CmdFields runList;
  // Starts as true so that a call that cleared it would show in the last check.
  bool resetHidden = true;
  // The run list key is the command's key with a running number: DELAY.3 becomes DELAY.3.1, and
  // adding the same command again gives DELAY.3.2 instead of replacing the first entry.
  auto first = form.AddToList(nullptr, document, runList, "DELAY.3", resetHidden);
  auto second = form.AddToList(nullptr, document, runList, "DELAY.3", resetHidden);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Key, "DELAY.3.1");
  EXPECT_EQ(second->Key, "DELAY.3.2");
  EXPECT_EQ(first->ParentKey, "");
  EXPECT_EQ(first->Value("txtTime"), QVariant("7"));
  EXPECT_EQ(first->Text, "Delay 7 seconds");
  EXPECT_EQ(runList.Count(), 2);
  EXPECT_TRUE(resetHidden) << "an ordinary command leaves the flag alone";
}

TEST(CmdFormBase, EditsMarkOnlyTheShownCommandAndAddingFieldsMarksNothing) {
  WriteFile(DataDir() + "/Pellion.ini", "[Settings_Delay]\nTime=2.5\nBeep=-1\n");
  // Makes the form read the file just written, not settings kept from an earlier read.
  IniHelper::ClearCache();
  supportsample::frmCmd form;
  form.Load();
  auto *time = form.Window()->findChild<QLineEdit *>("txtTime");
  CmdFields document;
  auto shown = document.Add(&form, "MAINSEQUENCE.1", "DELAY.1");
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->Changed);
  // Setting the text from code raises the same change signal as typing, so this counts as an edit;
  // no command is shown yet that it could mark.
  time->setText("3");
  EXPECT_FALSE(shown->Changed) << "without a shown command an edit marks nothing";

  shown->SetValue("txtTime", "9");
  // GetFields goes from the record to the page: the box changes from "3" to "9" and DELAY.1
  // becomes the current record. That change of text must not be taken for an edit.
  form.GetFields(document, "DELAY.1");
  EXPECT_EQ(form.CurrentRecord(), shown);
  EXPECT_EQ(form.CurrentDocument(), &document);
  EXPECT_FALSE(shown->Changed) << "showing a command leaves it unchanged";

  // A new command loads the stored defaults into the page: that is no edit
  // of the command shown.
  auto added = document.Add(&form, "MAINSEQUENCE.1", "DELAY.2");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->Value("txtTime"), QVariant("2.5"));
  // Beep is stored as -1 and arrives in the record as true.
  EXPECT_EQ(added->Value("chkBeep_1"), QVariant(true));
  EXPECT_FALSE(shown->Changed);
  EXPECT_FALSE(added->Changed);

  // The edit must mark DELAY.1, because adding DELAY.2 did not make the new command the one shown.
  time->setText("4");
  EXPECT_TRUE(shown->Changed);
  EXPECT_FALSE(added->Changed);
}

TEST(CmdFormBase, RunListEntryTakesStoredDefaultsForFieldsTheCommandLacks) {
  WriteFile(DataDir() + "/Pellion.ini", "[Settings_Delay]\nTime=2.5\nBeep=-1\n");
  IniHelper::ClearCache();
  supportsample::frmCmd form;
  form.Load();
  CmdFields document;
  // A command read from an older file: it has no beep field.
  auto old = document.Add(nullptr, "MAINSEQUENCE.1", "DELAY.1");
  old->Add(QStringLiteral("7"), QStringLiteral("txtTime"));
  // The page shows another command whose box is clear.
  auto other = document.Add(&form, "MAINSEQUENCE.1", "DELAY.2");
  other->SetValue("txtTime", "11");
  // The page's clear box contradicts the stored default of true, so the entry's value tells which
  // of the two it was taken from.
  other->SetValue("chkBeep_1", false);
  form.GetFields(document, "DELAY.2");

  CmdFields runList;
  bool resetHidden = false;
  // DELAY.1 has a time but no beep field, so the entry should keep "7" and take only the beep from
  // the stored settings.
  auto entry = form.AddToList(nullptr, document, runList, "DELAY.1", resetHidden);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->Value("txtTime"), QVariant("7"));
  EXPECT_EQ(entry->Value("chkBeep_1"), QVariant(true)) << "the stored default, not the page's clear box";
  EXPECT_FALSE(form.AddingToList());

  // The page still shows the other command, which nothing marked changed.
  EXPECT_EQ(form.Window()->findChild<QLineEdit *>("txtTime")->text(), "11");
  EXPECT_FALSE(form.Window()->findChild<QCheckBox *>("chkBeep_1")->isChecked());
  EXPECT_FALSE(other->Changed);
}

TEST(CmdFormBase, RunListEntryOfAFullCommandHoldsItsValuesNotTheDefaults) {
  WriteFile(DataDir() + "/Pellion.ini", "[Settings_Delay]\nTime=2.5\nBeep=-1\n");
  IniHelper::ClearCache();
  supportsample::frmCmd form;
  form.Load();
  CmdFields document;
  auto command = document.Add(&form, "MAINSEQUENCE.1", "DELAY.1");
  // Both values differ from the stored 2.5 and true, so a default written over the command's own
  // value would be noticed.
  command->SetValue("txtTime", "8");
  command->SetValue("chkBeep_1", false);
  CmdFields runList;
  bool resetHidden = false;
  auto entry = form.AddToList(nullptr, document, runList, "DELAY.1", resetHidden);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->Value("txtTime"), QVariant("8"));
  EXPECT_EQ(entry->Value("chkBeep_1"), QVariant(false));
}

TEST(CmdFormBase, ValidationOfTheSampleUsesTheRangeRule) {
  supportsample::frmCmd form;
  form.Load();
  CmdFields document;
  auto record = document.Add(&form, "", "DELAY.1");
  ASSERT_TRUE(record);
  // Below the range of 0 to 3600: validation reports failure, writes the message to the record and
  // replaces the text "-1" with the number 0.
  record->SetValue("txtTime", "-1");
  EXPECT_FALSE(form.ValidateFields(*record, true));
  EXPECT_EQ(record->FailText, "Time (seconds) too low (0 - 3600) auto corrected to minimum\r\n");
  EXPECT_EQ(record->Value("txtTime"), QVariant(0.0f));
}

// ---- the sample plug-in module --------------------------------------------------

class SampleModuleTest : public ::testing::Test {
protected:
  // The directory must be set before the first creation by identifier, so it is done in the
  // fixture and removed again after each test.
  void SetUp() override { qputenv("ORBELLE_PLUGIN_PATH", PLUGINSUPPORT_PLUGIN_DIR); }
  void TearDown() override { qunsetenv("ORBELLE_PLUGIN_PATH"); }
};

TEST_F(SampleModuleTest, CreatedByIdentifierWithOneSharedForm) {
  auto first = ComponentFactory::CreateAs<ICmd>("OBPSupportSample.Connect");
  auto second = ComponentFactory::CreateAs<ICmd>("OBPSupportSample.Connect");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->Key(), "DELAY");
  EXPECT_EQ(first->ModuleName(), "Pellion");
  EXPECT_EQ(first->ObjectParent(), nullptr);

  auto form = first->Form();
  ASSERT_TRUE(form);
  EXPECT_EQ(first->Form(), form) << "two reads of Form give the same form";
  EXPECT_EQ(second->Form(), form);
  EXPECT_EQ(form->Name(), "frmCmd");
  EXPECT_EQ(form->Title(), "Delay");
  EXPECT_EQ(form->CmdImage(16, true).value<QPixmap>().size(), QSize(16, 16));

  // The module's form uses the program's help file.
  auto *helpLabel = form->AsObject()->findChild<QLabel *>("lblHelpFile");
  ASSERT_TRUE(helpLabel);
  EXPECT_EQ(helpLabel->text(), HelpViewer::ProgramHelpFile());

  QPointer<QObject> window = form->AsObject();
  // This local pointer also keeps the form alive, so it has to go before the checks on the two
  // commands can mean anything.
  form.reset();
  first.reset();
  EXPECT_TRUE(window);
  second.reset();
  EXPECT_FALSE(window);
}

TEST_F(SampleModuleTest, AFreshFormLoadsAgainAfterTheLastConnectWent) {
  WriteFile(DataDir() + "/Pellion.ini", "[Settings_Delay]\nTime=12\n");
  IniHelper::ClearCache();
  auto cmd = ComponentFactory::CreateAs<ICmd>("OBPSupportSample.Connect");
  ASSERT_TRUE(cmd);
  // The raw pointer to the text box stays valid after the temporary form pointer is gone because
  // cmd still holds the form.
  auto *time = cmd->Form()->AsObject()->findChild<QLineEdit *>("txtTime");
  ASSERT_TRUE(time);
  EXPECT_EQ(time->text(), "12");
}

} // namespace
