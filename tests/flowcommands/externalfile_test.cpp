// External Procedure File: its fields, the file it names and the change
// check.
#include "externalsubroutine/externalsubroutine.h"
#include "externalsubroutine/frmcmd.h"
#include "flowcontrol.h"
#include "flowfixture.h"
#include "scripteddialogs.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using testsupport::DataDir;
using testsupport::WriteFile;

// Setting the time needs an open file, and ReadWrite opens it without emptying it, so the size
// stays as written. A failed ASSERT here leaves only this helper; the calling test runs on.
void SetModified(const QString &path, const QDateTime &when) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

TEST(ExternalProcedureFile, NewCommandFields) {
  externalsubroutine::frmCmd form;
  form.Load();
  CmdFields document;
  const auto command = document.Add(&form, "SUBROUTINESECTION.2", "EXTERNALSUBROUTINE.3");
  EXPECT_EQ(flowtest::FieldKeys(*command),
            QStringList({"txtFilename", "txtPath", "lblFileDate", "lblFileTime", "chkCheckFile", "lblFileSize"}));
  EXPECT_EQ(command->Value("txtFilename"), QVariant(QString()));
  EXPECT_EQ(command->Item("lblFileTime")->Caption, "File time");
  // The text is the command's caption, a space and the file name, so a command that names no file
  // yet ends in the space.
  EXPECT_EQ(command->Text, "External Procedure File ");
  CmdFields run;
  bool reset = false;
  // The command gives the run list nothing of its own: no record comes back and the list stays
  // empty.
  EXPECT_EQ(form.AddToList(nullptr, document, run, "EXTERNALSUBROUTINE.3", reset), nullptr);
  EXPECT_EQ(run.Count(), 0);
}

TEST(ExternalProcedureFile, StampIsLocaleFreeAndToTheSecond) {
  const QLocale saved;
  // December is shortened differently in German, so a stamp that followed the default locale would
  // not read "Dec". The saved default is put back before the first expectation, so later tests do
  // not inherit the German one.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const auto stamp = flowcontrol::StampOf(QDateTime(QDate(2026, 12, 3), QTime(9, 5, 7)), 1234);
  QLocale::setDefault(saved);
  EXPECT_EQ(stamp.Date, "03-Dec-2026");
  EXPECT_EQ(stamp.Time, "09:05:07");
  EXPECT_EQ(stamp.Size, "1234");
}

// Check returns whether the file differs from the stored stamp, while Valid and FailText say
// whether that matters to the command. The two part ways once the check option is off.
TEST(ExternalProcedureFile, ChangeCheck) {
  const QString path = WriteFile(DataDir() + "/Plates.obs", "first");
  const QDateTime when(QDate(2026, 12, 3), QTime(9, 5, 7));
  SetModified(path, when);
  Fields record;
  record.Add(QString("Plates.obs"), "txtFilename");
  record.Add(DataDir(), "txtPath");
  const auto stamp = flowcontrol::ReadFileStamp(path);
  record.Add(stamp.Date, "lblFileDate");
  record.Add(stamp.Time, "lblFileTime");
  record.Add(true, "chkCheckFile");
  record.Add(stamp.Size, "lblFileSize");

  EXPECT_FALSE(externalsubroutine::Check(record, QString()));
  EXPECT_TRUE(record.Valid);

  // Written again within the same minute: a different size and second.
  WriteFile(path, "second version");
  // Writing the file has set its time to now, so it is put back to 09:05:27, 20 seconds after the
  // stored 09:05:07. Only the seconds and the size, 14 bytes against 5, tell the two versions
  // apart.
  SetModified(path, when.addSecs(20));
  EXPECT_TRUE(externalsubroutine::Check(record, QString()));
  EXPECT_FALSE(record.Valid);
  EXPECT_EQ(record.FailText, "External file has changed, please reselect the required procedure\r\n");

  // Without the check option the command stays valid.
  record.SetValue("chkCheckFile", false);
  EXPECT_TRUE(externalsubroutine::Check(record, QString()));
  EXPECT_TRUE(record.Valid);

  // A stamp of an older version (to the minute, no size) is compared to the minute.
  record.SetValue("chkCheckFile", true);
  record.SetValue("lblFileTime", "09:05");
  record.SetValue("lblFileSize", QString());
  // The file's 09:05:27 is cut to 09:05 before it is compared, and the empty stored size is not
  // compared at all. The date still has to match.
  EXPECT_FALSE(externalsubroutine::Check(record, QString()));

  // A missing file changes a stored stamp.
  QFile::remove(path);
  EXPECT_TRUE(externalsubroutine::Check(record, QString()));
  EXPECT_FALSE(record.Valid);
}

TEST(ExternalProcedureFile, FileNamesFromOtherSystemsAndBesideTheSequence) {
  struct Case {
    QString folder, name, base, expected;
  };
  // An absolute folder leaves the base out, while an empty or relative one is taken from the base.
  // Backslashes count as separators in both folder and name, and a trailing one adds no second
  // slash. Without folder and base the bare name remains.
  const QList<Case> cases = {
      {"/data/plates", "Plates.obs", "/seq", "/data/plates/Plates.obs"},
      {"", "Plates.obs", "/seq", "/seq/Plates.obs"},
      {"lib\\", "Plates.obs", "/seq", "/seq/lib/Plates.obs"},
      {"lib\\sub", "Plates.obs", "/seq", "/seq/lib/sub/Plates.obs"},
      {"", "lib\\Plates.obs", "/seq", "/seq/lib/Plates.obs"},
      {"", "Plates.obs", "", "Plates.obs"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(flowcontrol::SequenceFilePath(c.folder, c.name, c.base), c.expected)
        << c.folder.toStdString() << " " << c.name.toStdString();
}

TEST(ExternalProcedureFile, ValidationShowsTheWarningAndReloadClearsIt) {
  const QString path = WriteFile(DataDir() + "/Plates.obs", "first");
  externalsubroutine::frmCmd form;
  form.Load();
  CmdFields document;
  // With txtPath left empty, the document's own folder is where the check looks for Plates.obs.
  document.FileInfo().Path = DataDir();
  const auto command = document.Add(&form, "SUBROUTINESECTION.2", "EXTERNALSUBROUTINE.3");
  command->SetValue("txtFilename", "Plates.obs"); // beside the sequence
  command->SetValue("lblFileDate", "01-Jan-2001");
  command->SetValue("lblFileTime", "10:00:00");
  command->SetValue("chkCheckFile", true);
  form.GetFields(document, "EXTERNALSUBROUTINE.3");
  EXPECT_FALSE(command->Changed);
  // The stored date of 2001 cannot match the file just written, so the check fails, and the page
  // then shows the warning and the reload button.
  EXPECT_FALSE(form.ValidateFields(*command, true));
  auto *warning = form.Window()->findChild<QLabel *>("lblFileChanged");
  auto *reload = form.Window()->findChild<QPushButton *>("cmdButton_1");
  EXPECT_EQ(warning->text(), "The external file has changed since the last time it was referenced from this file.");
  EXPECT_FALSE(reload->isHidden());

  form.Window()->findChild<QLineEdit *>("txtPath")->setText(DataDir());
  EXPECT_TRUE(command->Changed);
  // Reload takes the file's present stamp into the page and clears the flag that the edit of
  // txtPath had raised. The command itself gets the new stamp from SetFields below, which is why
  // validation passes only after that call.
  form.Reload();
  EXPECT_FALSE(command->Changed) << "storing after a reload does not load the file again";
  EXPECT_TRUE(reload->isHidden());
  form.SetFields(document, "EXTERNALSUBROUTINE.3");
  EXPECT_TRUE(form.ValidateFields(*command, false));
  EXPECT_EQ(command->Value("lblFileSize"), QVariant(QString::number(QFile(path).size())));
}

TEST(ExternalProcedureFile, SelectTakesTheChosenFile) {
  const QString path = WriteFile(DataDir() + "/lib/Plates.obs", "first");
  externalsubroutine::frmCmd form;
  form.Load();
  CmdFields document;
  const auto command = document.Add(&form, "SUBROUTINESECTION.2", "EXTERNALSUBROUTINE.3");
  form.GetFields(document, "EXTERNALSUBROUTINE.3");
  // The answer has to be queued before Select, which asks for a file name and would otherwise find
  // none waiting. The chosen path is split at its last slash into txtFilename and txtPath.
  testsupport::Dialogs().QueueFileName(path);
  form.Select();
  form.SetFields(document, "EXTERNALSUBROUTINE.3");
  EXPECT_EQ(command->Value("txtFilename"), QVariant("Plates.obs"));
  EXPECT_EQ(command->Value("txtPath"), QVariant(DataDir() + "/lib"));
  EXPECT_EQ(command->Text, "External Procedure File Plates.obs");
  EXPECT_TRUE(command->Changed);
  EXPECT_FALSE(command->Value("lblFileDate").toString().isEmpty());

  // Showing the stored command again undoes what was not stored.
  auto *name = form.Window()->findChild<QLineEdit *>("txtFilename");
  name->setText("Other.obs");
  // Cleared by hand after the edit, so that the last expectation shows that GetFields rewrites the
  // line edit without marking the command as changed.
  command->Changed = false;
  form.GetFields(document, "EXTERNALSUBROUTINE.3");
  EXPECT_EQ(name->text(), "Plates.obs");
  EXPECT_FALSE(command->Changed);
}

} // namespace
