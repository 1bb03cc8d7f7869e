/*
 * Pins down what callers get from interfaces nobody has implemented, from the message dialogue's
 * button protocol and from the host helpers. Bare interfaces are built directly and must answer
 * with false, 0, empty text, null or an invalid QVariant, so that callers can use them without a
 * real component behind them. MessageDialogue is followed through one request and its answer to
 * the next request. The host helpers take a QObject pointer and act only if the object behind it
 * offers the host interface.
 */
#include "addins.h"
#include "cmdfields.h"
#include "cmdtemplates.h"
#include "hostinterfaces.h"
#include "iaddin.h"
#include "icmd.h"
#include "icmdform.h"
#include "icmds.h"
#include "iconfig.h"
#include "imachinecontrol.h"
#include "irun.h"
#include "messagedialogue.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

TEST(BareInterfaces, EveryReadGivesTheEmptyValue) {
  ICmd cmd;
  // Joined with ||, a single true among these fails the check.
  EXPECT_FALSE(cmd.CanTest() || cmd.Children() || cmd.Intrinsic() || cmd.Root() || cmd.GlobalValues());
  EXPECT_EQ(cmd.ChildType(), 0);
  EXPECT_EQ(cmd.ParentType(), 0);
  EXPECT_EQ(cmd.Key(), "");
  EXPECT_EQ(cmd.Form(), nullptr);
  // The getter stays null even after its setter was given an object; the same holds for IConfig's
  // CmdFields below.
  cmd.setObjectParent(std::make_shared<ICmds>());
  EXPECT_EQ(cmd.ObjectParent(), nullptr);

  ICmdForm form;
  CmdFields doc, run;
  Fields f;
  bool reset = false;
  EXPECT_FALSE(form.ValidateFields(f, true));
  EXPECT_EQ(form.Execute(doc, "X"), "");
  EXPECT_EQ(form.AddToList(nullptr, doc, run, "X", reset), nullptr);
  EXPECT_FALSE(form.CmdImage(16, true).isValid());
  EXPECT_EQ(form.Frame(), nullptr);

  ICmds cmds;
  EXPECT_EQ(cmds.CmdTemplates(), nullptr);
  EXPECT_EQ(cmds.AddIns(), nullptr);
  EXPECT_EQ(cmds.Config(), nullptr);
  EXPECT_EQ(cmds.Run(), nullptr);
  EXPECT_EQ(cmds.MachineControl(), nullptr);
  EXPECT_FALSE(cmds.OLEConnection());
  EXPECT_EQ(cmds.ID(), "");
  // There is no result to compare; the call only has to return.
  cmds.LogText("ignored");

  IMachineControl link;
  // The marker text shows that a refused command leaves the caller's output string as it was.
  QString data = "untouched";
  EXPECT_FALSE(link.SendCommand("HOME ALL", &data));
  EXPECT_EQ(data, "untouched");
  EXPECT_FALSE(link.Execute(QVariant(1)));
  EXPECT_FALSE(link.Abort());
  EXPECT_FALSE(link.Status().isValid());

  IConfig config;
  config.setCmdFields(std::make_shared<CmdFields>());
  EXPECT_EQ(config.CmdFields(), nullptr);
  IRun runPlugin;
  EXPECT_EQ(runPlugin.MessageDialogue(), nullptr);
  IAddInForm addin;
  EXPECT_FALSE(addin.ShowButtons() || addin.ShowStatusBar());
}

TEST(BareInterfaces, InterfacesCrossAsComponents) {
  // Held as a Component, the object can still be cast back to its own interface, and a cast to
  // another interface gives null.
  std::shared_ptr<Component> c = std::make_shared<ICmds>();
  EXPECT_TRUE(std::dynamic_pointer_cast<ICmds>(c));
  EXPECT_FALSE(std::dynamic_pointer_cast<ICmd>(c));
}

TEST(MessageDialogue, RequestProtocol) {
  MessageDialogue m;
  int notified = 0;
  QObject::connect(&m, &MessageDialogue::Notify, [&] { ++notified; });
  // The value is 0 before any request. Setting the buttons makes it -1, which stands until an
  // answer is set.
  EXPECT_EQ(m.ButtonClicked(), 0);
  m.setButtons(4);
  EXPECT_EQ(m.ButtonClicked(), -1);
  // Notify is emitted for false as well as true, so the count reaches 2.
  m.SetNotify(true);
  EXPECT_EQ(notified, 1);
  m.SetNotify(false);
  EXPECT_EQ(notified, 2);
  m.setButtonClicked(6);
  EXPECT_EQ(m.ButtonClicked(), 6);
  // A new set of buttons discards the earlier answer 6, so it cannot be taken for the answer to
  // this request.
  m.setButtons(1);
  EXPECT_EQ(m.ButtonClicked(), -1);
  EXPECT_EQ(m.Buttons(), 1);
}

// Both a QObject, as the helpers' argument requires, and an IHostWindow, through which their calls
// arrive.
class Host : public QObject, public IHostWindow {
public:
  // Starts as true so that SetChanged(false) leaves a visible trace.
  bool changed = true;
  QString status;
  bool Changed() const override { return changed; }
  void setChanged(bool c) override { changed = c; }
  void SetStatusText(const QString &t) override { status = t; }
};

TEST(HostInterfaces, CallsReachAHostThatOffersThemAndVanishOtherwise) {
  Host h;
  host::SetChanged(&h, false);
  host::SetStatusText(&h, "Ready");
  EXPECT_FALSE(h.changed);
  EXPECT_EQ(h.status, "Ready");
  // Neither an object without the host interface nor a null pointer may cause a failure; both
  // calls simply do nothing.
  QObject plain;
  host::SetChanged(&plain, false);
  host::SetStatusText(nullptr, "x");
  // This host offers no editor, so the lookup gives null even though the host itself is valid.
  EXPECT_EQ(host::Editor(&h), nullptr);
}

} // namespace
