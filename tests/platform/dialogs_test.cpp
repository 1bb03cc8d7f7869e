#include "scripteddialogs.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

using namespace msgbox;

TEST(ScriptedDialogs, AnswersWithTheDefaultButtonUnlessScripted) {
  auto &d = testsupport::Dialogs();
  EXPECT_EQ(MsgBox("plain"), OK);
  EXPECT_EQ(MsgBox("q", YesNo + Question, "T"), Yes);
  EXPECT_EQ(MsgBox("q", YesNo + DefaultButton2), No);
  EXPECT_EQ(MsgBox("q", AbortRetryIgnore + DefaultButton3), Ignore);
  d.QueueMsgBoxResult(Cancel);
  EXPECT_EQ(MsgBox("scripted", OKCancel, "Title"), Cancel);

  ASSERT_EQ(d.Questions().size(), 5);
  EXPECT_EQ(d.Questions()[1].title, "T");
  EXPECT_EQ(d.Questions()[1].style, YesNo + Question);
  EXPECT_EQ(d.Questions()[4].prompt, "scripted");
  EXPECT_EQ(d.Questions()[4].result, Cancel);
}

TEST(ScriptedDialogs, InputAndFileQuestions) {
  auto &d = testsupport::Dialogs();
  EXPECT_EQ(Dialogs::Instance().InputBox("p", "t", "def"), QString("def"));
  d.QueueInput(std::nullopt);
  EXPECT_EQ(Dialogs::Instance().InputBox("p", "t", "def"), std::nullopt);
  FileDialogRequest r;
  r.title = "Open";
  EXPECT_EQ(Dialogs::Instance().FileDialog(r), "");
  d.QueueFileName("/x/y.obs");
  EXPECT_EQ(Dialogs::Instance().FileDialog(r), "/x/y.obs");
  EXPECT_EQ(d.Questions().back().request.title, "Open");
}

TEST(MsgBoxStyle, StyleValuesSplitIntoTheirParts) {
  const int style = YesNoCancel + Exclamation + DefaultButton3;
  EXPECT_EQ(Buttons(style), YesNoCancel);
  EXPECT_EQ(Icon(style), Exclamation);
  EXPECT_EQ(DefaultButton(style), 2);
  EXPECT_EQ(CloseResult(YesNo), No);
  EXPECT_EQ(CloseResult(OKCancel), Cancel);
  EXPECT_EQ(CloseResult(OKOnly), OK);
}

} // namespace
