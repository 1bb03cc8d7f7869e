/*
 * Checks how FileInfo joins module XML, gathers failure text, asks for file names and keeps its
 * lock values. No real dialog is answered by hand: testsupport::Dialogs() gives back names queued
 * beforehand and records each request in Questions(), where the test reads what was asked. Every
 * test builds its own FileInfo, so text, modules and locks add up only within one test.
 */
#include "fileinfo.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(FileInfo, ValidationXmlJoinsEveryModuleButIntrinsic) {
  FileInfo info;
  EXPECT_EQ(info.ValidationXML(), "");
  // The XML is set after Add has returned, and the joined text changes between calls, so it has to
  // be put together from the modules at each call.
  info.ObjectModules()->Add("Intrinsic")->ValidationXML = "<ignored/>";
  EXPECT_EQ(info.ValidationXML(), "");
  info.ObjectModules()->Add("Pellion")->ValidationXML = "<v/>";
  info.ObjectModules()->Add("Other")->ValidationXML = "<w/>";
  EXPECT_EQ(info.ValidationXML(), "<v/><w/>");
  // Both calls must give the same collection; otherwise the modules added above would not add up.
  EXPECT_EQ(info.ObjectModules(), info.ObjectModules());
}

TEST(FileInfo, SequenceFailTextAppendsALineEnd) {
  FileInfo info;
  // An empty text still adds its line end, so the result is one blank line and not "".
  info.setSequenceFailText("");
  EXPECT_EQ(info.SequenceFailText(), "\r\n");
  FileInfo other;
  other.setSequenceFailText("A");
  other.setSequenceFailText("B");
  EXPECT_EQ(other.SequenceFailText(), "A\r\nB\r\n");
}

TEST(FileInfo, GetFileNameAsksWithTitlesFilterAndTheDefaultFolder) {
  const QString seq = testsupport::DataDir() + "/seq";
  const QString elsewhere = testsupport::DataDir() + "/elsewhere";
  QDir().mkpath(seq);
  QDir().mkpath(elsewhere);
  // The folder is written in quotes, yet the path expected below has none, so they must be
  // stripped on reading.
  IniHelper().WriteValue("General", "DefaultDataPath", testsupport::DataDir() + "/Orbelle.ini", "\"" + seq + "\"");
  auto &dialogs = testsupport::Dialogs();
  FileInfo info;

  QString name = "keep.obs", path;
  // With path empty the default folder is filled in, and it stays there although no name was
  // queued and the result is "". The name is left alone.
  EXPECT_EQ(info.GetFileName(name, path, FileInfo::ShowSave), "");
  EXPECT_EQ(path, seq);
  EXPECT_EQ(name, "keep.obs");
  const auto &save = dialogs.Questions().back().request;
  EXPECT_EQ(save.mode, FileDialogRequest::Save);
  EXPECT_EQ(save.title, "Save Sequence File");
  EXPECT_EQ(save.folder, seq);
  EXPECT_EQ(save.defaultSuffix, "obs");
  EXPECT_EQ(save.filters, (QStringList{"Orbelle sequence files (*.obs)", "All files (*)"}));

  // A path already set wins over the default folder. The chosen file is then split into "run
  // one.obs" for name and "/a/b/c" for path.
  dialogs.QueueFileName("/a/b/c/run one.obs");
  path = elsewhere;
  EXPECT_EQ(info.GetFileName(name, path, FileInfo::ShowOpen), "/a/b/c/run one.obs");
  EXPECT_EQ(dialogs.Questions().back().request.title, "Open Sequence File");
  EXPECT_EQ(dialogs.Questions().back().request.folder, elsewhere);
  EXPECT_EQ(dialogs.Questions().back().request.kind, "Sequence");
  EXPECT_EQ(name, "run one.obs");
  EXPECT_EQ(path, "/a/b/c");

  // A cancelled open dialog gives the empty name, not the earlier choice.
  EXPECT_EQ(info.GetFileName(name, path, FileInfo::ShowOpen), "");
  EXPECT_EQ(name, "run one.obs");

  // A name without a folder replaces only the name; path keeps "/a/b/c".
  dialogs.QueueFileName("bare.obs");
  EXPECT_EQ(info.GetFileName(name, path, FileInfo::ShowOpen), "bare.obs");
  EXPECT_EQ(name, "bare.obs");
  EXPECT_EQ(path, "/a/b/c");

  // 7 is neither open nor save, so the call must return "" without asking; an unchanged count of
  // questions proves that.
  const auto asked = dialogs.Questions().size();
  EXPECT_EQ(info.GetFileName(name, path, static_cast<FileInfo::GetFileNameMode>(7)), "");
  EXPECT_EQ(dialogs.Questions().size(), asked);
}

TEST(FileInfo, LocksTakeAny16BitValue) {
  FileInfo info;
  EXPECT_EQ(info.EditLock, 0);
  // -1 need only read back as nonzero, while 32767, the top of the signed 16-bit range, must come
  // back exactly.
  info.EditLock = -1;
  info.RunLock = 32767;
  EXPECT_NE(info.EditLock, 0);
  EXPECT_EQ(info.RunLock, 32767);
}

} // namespace
