// Whole Tip Collect and Tip Eject entries through the run plug-in and the
// real driver against pellion-sim.

#include "../run/runtesthelpers.h"

#include "cmdconnect.h"
#include "tipcollect/frmcmd.h"
#include "tipeject/frmcmd.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

using ::testing::ElementsAreArray;

namespace {

using TipCollectConnect = CmdConnect<tipcollect::frmCmd, CmdPlugin::TipCollect>;
using TipEjectConnect = CmdConnect<tipeject::frmCmd, CmdPlugin::TipEject>;

// Stands in for the Move command: its main pass puts the head at a stage
// position over labware, as the run state tells the commands after it.
class StageForm final : public ICmdForm {
public:
  QString Execute(CmdFields &list, const QString &sKey, bool) override {
    const auto entry = list.Item(sKey);
    const auto query = list.Item(QStringLiteral("QUERY"));
    for (const char *flag : {"HIDDEN:GetQuery", "HIDDEN:PostQuery"})
      if (query->Value(QString::fromLatin1(flag)).toBool()) {
        query->SetValue(QString::fromLatin1(flag), false);
        return {};
      }
    if (query->Value(QStringLiteral("HIDDEN:CheckPostQuery")).toBool())
      return {};
    for (const char *key : {"HIDDEN:Position", "HIDDEN:PlateType", "HIDDEN:StageRiserType"})
      query->SetValue(QString::fromLatin1(key), entry->Value(QString::fromLatin1(key)));
    return {};
  }
};
class StageCommand final : public ICmd {
public:
  std::shared_ptr<ICmdForm> Form() override { return form_; }
  QString Key() const override { return QStringLiteral("STAGE"); }

private:
  std::shared_ptr<StageForm> form_ = std::make_shared<StageForm>();
};

class TipRun : public RunTest {
protected:
  void SetUp() override {
    RunTest::SetUp();
    ini = testsupport::CopyFixture(QStringLiteral("tipcommands/Pellion.ini"), QStringLiteral("Pellion.ini"));
    Set(QStringLiteral("Modules"), QStringLiteral("ModuleVersionNumber"), pellion::DriverVersion());
  }
  void TearDown() override {
    collect.reset();
    eject.reset();
    RunTest::TearDown();
  }

  // A run on the module `cage` with the head `head` (as the Main Sequence names them).
  void StartWith(const QString &scenario, const QString &cage = QStringLiteral("96/384 cage"),
                 const QString &head = QStringLiteral("96 channel")) {
    Start(scenario);
    collect = TipCollectConnect::Create();
    eject = TipEjectConnect::Create();
    // As the driver does for the commands it finds.
    collect->setObjectParent(driver);
    eject->setObjectParent(driver);
    driver->CmdTemplates()->Add(collect);
    driver->CmdTemplates()->Add(eject);
    driver->CmdTemplates()->Add(std::make_shared<StageCommand>());
    const auto main = AddMainSequence();
    main->SetValue(QStringLiteral("cboPellionCageType"), cage);
    main->SetValue(QStringLiteral("cboPellionHeadType"), head);
  }

  // A command entry made by the command's own form, with its stored fields.
  std::shared_ptr<Fields> AddTipCommand(ICmdForm *form, const QString &key,
                                        const QList<std::pair<QString, QVariant>> &fields) {
    auto entry = list->AddFields(form, QString(), key);
    entry->Selected = true;
    for (const auto &[name, value] : fields)
      entry->SetValue(name, value);
    return entry;
  }
  void AddStage(int position, int plate) {
    AddCommand(QStringLiteral("STAGE.2"), {{"HIDDEN:Position", QVariant::fromValue(qint16(position))},
                                           {"HIDDEN:PlateType", QVariant::fromValue(qint16(plate))},
                                           {"HIDDEN:StageRiserType", QVariant::fromValue(qint16(0))}});
  }

  // The lines the tip command sent: everything after the axis initialisation
  // up to the reset at the end of the run, without the motion polls.
  QStringList CommandLines() const {
    QStringList lines = WithoutPolls(ReceivedAfterInit());
    const qsizetype reset = lines.lastIndexOf(QStringLiteral("SET_SPEED S 800"));
    return reset < 0 ? lines : lines.mid(0, reset);
  }

  // Clicks Continue whenever the prompt waits for it; counts the clicks.
  void ClickContinueOn(PromptWindow &prompt) {
    QObject::connect(&clicker, &QTimer::timeout, [this, &prompt] {
      frmPrompt *window = prompt.Window();
      if (window && window->isVisible() && window->ContinueButton()->isVisible() && !window->ContinuePressed) {
        QTest::mouseClick(window->ContinueButton(), Qt::LeftButton);
        ++clicks;
      }
    });
    clicker.start(20);
  }

  std::shared_ptr<TipCollectConnect> collect;
  std::shared_ptr<TipEjectConnect> eject;
  QTimer clicker;
  int clicks = 0;
};

TEST_F(TipRun, MicrotiterCollectInManualModeAsksAgainWhileTheDoorIsOpen) {
  StartWith(QStringLiteral("on \"STATUS DOOR\" #1 reply \"DOOR_SENSOR=OPEN\"\n"));
  AddTipCommand(collect->Form().get(), QStringLiteral("TipCollect.3"), {{"cboTips", QStringLiteral("Tip 384")}});
  ClickContinueOn(collect->SharedForm()->Prompt());

  form->StartRun();

  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  EXPECT_EQ(clicks, 2) << "the prompt waited once more after the open door";
  EXPECT_THAT(
      CommandLines(),
      ElementsAreArray({"STATUS SPEED S", "STATUS MAGAZINE", "STATUS SLIDER",    "MOVE Z 0",        "MOVE Y 4000",
                        "HOME Y",         "MOVE X 350",      "MOVE SLIDER_OPEN", "MOVE Z 8000",     "SET_SPEED S 150",
                        "MOVE S 2000",    "SET_SPEED S 38",  "MOVE S 5000",      "SET_SPEED S 150", "STATUS MAGAZINE",
                        "STATUS SHIELD",  "STATUS DOOR",     "STATUS MAGAZINE",  "STATUS SHIELD",   "STATUS DOOR",
                        "MOVE S 300",     "SET_SPEED S 800", "MOVE Z 0"}));
  EXPECT_EQ(Get(QStringLiteral("TipType"), QStringLiteral("Installed")), "2");
  EXPECT_EQ(collect->SharedForm()->Prompt().Window(), nullptr) << "unloaded when the operator step is over";
}

TEST_F(TipRun, SerialDiluteCollectPressesOntoTheTipInTheRack) {
  Set(QStringLiteral("CageType"), QStringLiteral("Installed"), QStringLiteral("2"));
  Set(QStringLiteral("HeadType"), QStringLiteral("Installed"), QStringLiteral("3"));
  StartWith(QStringLiteral("set mech SD\nset rfid_model H8\n"), QStringLiteral("Serial dilute cage"),
            QStringLiteral("8 channel"));
  AddStage(2, 2);
  AddTipCommand(collect->Form().get(), QStringLiteral("TipCollect.3"), {{"cboTips", QStringLiteral("SD Tip 300")}});

  form->StartRun();

  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  EXPECT_THAT(CommandLines(),
              ElementsAreArray({"STATUS SPEED S", "SET_SPEED S 150", "MOVE Z 0", "MOVE Y 4000", "HOME Y",
                                "MOVE Z 14588", "MOVE Z 13988", "MOVE S 175", "SET_SPEED S 800"}));
  EXPECT_EQ(Get(QStringLiteral("TipType"), QStringLiteral("Installed")), "3");
}

TEST_F(TipRun, MicrotiterEjectInAutomaticModePollsUntilTheMagazineIsGone) {
  // The driver asks for the magazine when it opens the port, the command in
  // its query pass; the operator takes it away before the second poll.
  StartWith(QStringLiteral("on \"STATUS MAGAZINE\" #4 set magazine OPEN\n"));
  AddTipCommand(eject->Form().get(), QStringLiteral("TipEject.3"),
                {{"optManual", QVariant::fromValue(qint16(0))}, {"optAutomatic", QVariant::fromValue(qint16(1))}});

  form->StartRun();

  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  EXPECT_THAT(
      CommandLines(),
      ElementsAreArray({"STATUS SPEED S", "STATUS MAGAZINE", "STATUS SLIDER",    "SET_SPEED S 150", "MOVE S 2000",
                        "SET_SPEED S 38", "MOVE S 5000",     "SET_SPEED S 150",  "MOVE Z 0",        "MOVE Y 4000",
                        "HOME Y",         "MOVE X 350",      "MOVE SLIDER_OPEN", "MOVE Z 8000",     "STATUS MAGAZINE",
                        "STATUS SHIELD",  "STATUS DOOR",     "STATUS MAGAZINE",  "STATUS SHIELD",   "STATUS DOOR",
                        "MOVE S 300",     "SET_SPEED S 800", "MOVE Z 0"}));
  EXPECT_EQ(Get(QStringLiteral("TipType"), QStringLiteral("Installed")), "0");
}

TEST_F(TipRun, SerialDiluteEjectAtTheChuteClearsIt) {
  Set(QStringLiteral("CageType"), QStringLiteral("Installed"), QStringLiteral("2"));
  Set(QStringLiteral("HeadType"), QStringLiteral("Installed"), QStringLiteral("3"));
  Set(QStringLiteral("TipType"), QStringLiteral("Installed"), QStringLiteral("3"));
  StartWith(QStringLiteral("set mech SD\nset rfid_model H8\n"), QStringLiteral("Serial dilute cage"),
            QStringLiteral("8 channel"));
  AddStage(3, 0);
  AddTipCommand(eject->Form().get(), QStringLiteral("TipEject.3"), {});

  form->StartRun();

  EXPECT_EQ(host.Status.last(), "Run completed, ready");
  EXPECT_THAT(
      CommandLines(),
      ElementsAreArray({"STATUS SPEED S",   "STATUS SPEED X",   "MOVE Z 0",   "MOVE Y 4000",     "HOME Y",
                        "MOVE Z 9000",      "SET_SPEED S 4000", "MOVE S 580", "MOVE S 700",      "MOVE Z 9000",
                        "MOVE S 175",       "SET_SPEED S 800",  "MOVE Z 0",   "SET_SPEED X 100", "MOVE X 350",
                        "MOVE SLIDER_OPEN", "MOVE X -900",      "MOVE X 350", "MOVE X -900",     "SET_SPEED X 2000"}));
  EXPECT_EQ(Get(QStringLiteral("TipType"), QStringLiteral("Installed")), "0");
}

// The run page's Stop (what the run window's Stop button calls) while the
// operator prompt of a microtiter tip change is up, and Escape pressed at the
// prompt, which asks the same question: OK there gives the keyboard back to
// the prompt's Continue, Cancel aborts the run.
TEST_F(TipRun, StopAtTheOperatorPrompt) {
  struct Case {
    const char *name;
    bool eject;
    bool manual;
    qint16 answer; // to "Stop button has been clicked."
    const char *scenario;
    bool escape = false; // the Stop asked by Escape at the prompt
  };
  const Case cases[] = {
      {"collect, Cancel", false, true, msgbox::Cancel, ""},
      {"eject, Cancel", true, true, msgbox::Cancel, ""},
      // The sensors never confirm: the automatic step polls until the Stop.
      {"automatic collect, Cancel", false, false, msgbox::Cancel, "set door OPEN\n"},
      {"collect, OK", false, true, msgbox::OK, ""},
      // The operator takes the magazine away before the first poll.
      {"eject, OK", true, true, msgbox::OK, "on \"STATUS MAGAZINE\" #3 set magazine OPEN\n"},
      {"collect, Escape and Cancel", false, true, msgbox::Cancel, "", true},
      {"collect, Escape and OK", false, true, msgbox::OK, "", true},
  };
  // Every pump of the connected module is asked and stopped; nothing else.
  const QStringList stopLines{"STATUS PUMPS", "STATUS PUMP_1", "STOP PUMP_1", "STATUS PUMP_2",
                              "STOP PUMP_2",  "STATUS PUMP_3", "STOP PUMP_3"};
  // The end of every run: the axes' default speeds (S, Z, X of the XY
  // stage, Y), the pumps off, Z to its park position.
  const QStringList resetLines{"SET_SPEED S 800", "SET_SPEED Z 1500", "SET_SPEED X 2000", "SET_SPEED Y 2500",
                               "STOP PUMP_1",     "STOP PUMP_2",      "STOP PUMP_3",      "MOVE Z 1200"};
  // The operator step confirmed and the syringe re-armed.
  const QStringList stepLines{"STATUS MAGAZINE", "STATUS SHIELD",   "STATUS DOOR",
                              "MOVE S 300",      "SET_SPEED S 800", "MOVE Z 0"};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::Dialogs().Clear();
    host.Status.clear();
    Set(QStringLiteral("TipType"), QStringLiteral("Installed"), QStringLiteral("1"));
    list = std::make_shared<CmdFields>();
    StartWith(QString::fromLatin1(c.scenario));
    const qint16 manual = c.manual ? 1 : 0;
    const QList<std::pair<QString, QVariant>> options{{"optManual", QVariant::fromValue(qint16(manual))},
                                                      {"optAutomatic", QVariant::fromValue(qint16(1 - manual))}};
    if (c.eject)
      AddTipCommand(eject->Form().get(), QStringLiteral("TipEject.3"), options);
    else
      AddTipCommand(collect->Form().get(), QStringLiteral("TipCollect.3"),
                    options + QList<std::pair<QString, QVariant>>{{"cboTips", QStringLiteral("Tip 384")}});
    PromptWindow &prompt = c.eject ? eject->SharedForm()->Prompt() : collect->SharedForm()->Prompt();
    // Escape is the Stop of the run the prompt waits in: here the page this
    // test runs on (the program's driver hands the prompt its own run's).
    prompt.setStop([this] { form->PauseRun(); });

    bool stopped = false;
    qsizetype atStop = 0;
    int waitsAfterAbort = 0;
    int waitsForTheKeyboard = 0;
    // Where the keyboard was once the Stop question was answered with OK.
    QString backOn;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
      frmPrompt *window = prompt.Window();
      if (!window || !window->isVisible())
        return;
      if (!stopped) {
        // The prompt takes the keyboard on Continue as it asks (once the
        // window is active); Escape is pressed where the keyboard is.
        if (c.escape && QApplication::focusWidget() != window->ContinueButton() && ++waitsForTheKeyboard < 150)
          return;
        stopped = true;
        atStop = sim.ReceivedLines().size();
        testsupport::Dialogs().QueueMsgBoxResult(c.answer);
        if (!c.escape) {
          form->PauseRun();
          return;
        }
        QWidget *focus = QApplication::focusWidget();
        const QPointer<frmPrompt> asked = window;
        QTest::keyClick(focus, Qt::Key_Escape);
        if (c.answer == msgbox::OK) {
          const QWidget *now = QApplication::focusWidget();
          backOn = !asked || !asked->isVisible() ? QStringLiteral("no prompt")
                   : now                         ? now->objectName()
                                                 : QStringLiteral("nothing");
        }
        return;
      }
      if (!window->ContinueButton()->isVisible() || window->ContinuePressed)
        return;
      // Continued: the operator does what the prompt asks. Aborted, a
      // prompt still waiting is a fault; Continue then frees the run.
      if (c.answer == msgbox::Cancel && ++waitsAfterAbort < 25)
        return;
      QTest::mouseClick(window->ContinueButton(), Qt::LeftButton);
    });
    hand.start(20);
    form->StartRun();
    hand.stop();

    ASSERT_TRUE(stopped) << "the prompt never showed";
    if (c.escape && c.answer == msgbox::OK)
      EXPECT_EQ(backOn, "Continue") << "after OK the keyboard is not back on the prompt's Continue";
    QStringList after = WithoutPolls(sim.ReceivedLines().mid(atStop));
    // The automatic step polls the sensors without a pause: one poll may
    // already have been on the line, not yet in the simulator's log, when
    // Stop was pressed. Nothing of the step may follow the Stop's own lines.
    if (!c.manual && !after.isEmpty() && after.first() != stopLines.first() &&
        QStringList{"STATUS MAGAZINE", "STATUS SHIELD", "STATUS DOOR"}.contains(after.first()))
      after.removeFirst();
    ASSERT_EQ(testsupport::Dialogs().Questions().size(), 1);
    EXPECT_EQ(testsupport::Dialogs().Questions()[0].prompt,
              "Stop button has been clicked.\r\n\r\nClick [OK] to continue, click [Cancel] to abort.");
    // A run the operator aborted says so to the end; only one that went on
    // to its end is completed.
    EXPECT_EQ(host.Status.last(), c.answer == msgbox::Cancel ? "Run aborted" : "Run completed, ready");
    if (c.answer == msgbox::Cancel) {
      EXPECT_EQ(waitsAfterAbort, 0) << "the prompt went on waiting for Continue after the abort";
      EXPECT_EQ(after, stopLines + resetLines) << "sent after the Stop: " << qPrintable(after.join(u'|'));
      EXPECT_TRUE(host.Status.contains(QStringLiteral("Run aborted")));
      EXPECT_EQ(Get(QStringLiteral("TipType"), QStringLiteral("Installed")), "1") << "no tip change was confirmed";
      // The manual prompt goes with its command; the automatic one, between
      // two polls when the run ended, goes once the run is over.
      if (c.manual)
        EXPECT_EQ(prompt.Window(), nullptr) << "the prompt outlived the run";
      else
        EXPECT_TRUE(QTest::qWaitFor([&] { return prompt.Window() == nullptr; }, 2000)) << "the prompt outlived the run";
    } else {
      EXPECT_EQ(after, stopLines + stepLines + resetLines) << "sent after the Stop: " << qPrintable(after.join(u'|'));
      EXPECT_TRUE(host.Status.contains(QStringLiteral("Continuing, please wait...")));
      EXPECT_FALSE(host.Status.contains(QStringLiteral("Run aborted")));
      EXPECT_EQ(Get(QStringLiteral("TipType"), QStringLiteral("Installed")), c.eject ? "0" : "2");
      EXPECT_EQ(prompt.Window(), nullptr) << "unloaded when the operator step is over";
    }
    form.reset();
    collect.reset();
    eject.reset();
    driver.reset();
    sim.Stop();
  }
}

} // namespace
