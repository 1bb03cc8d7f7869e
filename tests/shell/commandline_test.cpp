/*
 * Feeds argument lists to ParseCommandLine and compares the module, file, run flag and debug flag
 * it returns with the expected ones in a table. The rows cover separate pieces, one slash-joined
 * string and plain paths, and each row runs as its own test.
 */
#include "shell/commandline.h"

#include <gtest/gtest.h>

namespace {

struct CommandLineCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char *name;
  QStringList arguments;
  QString module;
  QString file;
  bool run;
  // True only when TEST, in capitals, is the sole argument: {"TEST", "R"} gives file "TEST" with
  // run set instead. Rows are filled by position, so swapping this with run would still compile.
  bool debug;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, Parses) {
  const CommandLineCase &c = GetParam();
  const CommandLine line = ParseCommandLine(c.arguments);
  EXPECT_EQ(line.module, c.module);
  EXPECT_EQ(line.file, c.file);
  EXPECT_EQ(line.run, c.run);
  EXPECT_EQ(line.debug, c.debug);
}

// A piece with no known prefix is taken as the file and the last file wins, so {"F:/a.obs", "RUN"}
// ends with file "RUN". In a joined string a slash does not always split: "/F:/data/R/plate.obs"
// keeps its R folder, while the closing "/R" of "/F:/data/My Plates/a b.obs/R" sets run.
const CommandLineCase kCases[] = {
    {"Nothing", {}, "", "", false, false},
    {"TokensEach", {"M:Pellion", "F:/data/a.obs", "R"}, "Pellion", "/data/a.obs", true, false},
    {"LowerCasePrefixesAndBlankAfterColon", {"m:Other", "r", "F: /x.obs"}, "Other", " /x.obs", true, false},
    {"BlanksAroundTokenTrimmed", {"  F:/data/b.obs  "}, "", "/data/b.obs", false, false},
    {"PathWithSlashesAndBlanks",
     {"F:/home/user/My Sequences/plate 1.obs"},
     "",
     "/home/user/My Sequences/plate 1.obs",
     false,
     false},
    {"RunPieceMustBeExactlyR", {"F:/a.obs", "RUN"}, "", "RUN", false, false},
    {"LaterPieceReplacesEarlier", {"F:/a.obs", "F:/b.obs"}, "", "/b.obs", false, false},
    {"TestIsDebug", {"TEST"}, "", "", false, true},
    {"LowerCaseTestIsNotDebug", {"test"}, "", "test", false, false},
    {"TestWithMoreIsNotDebug", {"TEST", "R"}, "", "TEST", true, false},
    {"SingleString", {"/M:Pellion/F:/data/a.obs/R"}, "Pellion", "/data/a.obs", true, false},
    {"SingleStringPathWithSlashAndBlank", {"/F:/data/My Plates/a b.obs/R"}, "", "/data/My Plates/a b.obs", true, false},
    {"SingleStringLowerCaseRunInMiddle", {"/m:Other/r/F: /x.obs"}, "Other", " /x.obs", true, false},
    {"SingleStringPathEndingInR", {"/F:/data/R/plate.obs"}, "", "/data/R/plate.obs", false, false},
    {"SingleStringNoRunFlag", {"/F:/srv/r.obs"}, "", "/srv/r.obs", false, false},
    {"SingleStringAlone", {"/R"}, "", "", true, false},
    // A plain path, as launchers, file managers and terminals hand it.
    {"PlainPath", {"/data/a.obs"}, "", "/data/a.obs", false, false},
    {"PlainRelativePath", {"samples/washmix.obs"}, "", "samples/washmix.obs", false, false},
    {"PlainPathKeptWhole", {" /home/user/My Plates/R/a b.obs "}, "", " /home/user/My Plates/R/a b.obs ", false, false},
    {"PlainPathWithPieces", {"M:Pellion", "/data/a.obs", "R"}, "Pellion", "/data/a.obs", true, false},
    {"PlainPathNotAPiece", {"/data/m:/f:/a.obs"}, "", "/data/m:/f:/a.obs", false, false},
    {"PlainPathThenFPiece", {"/data/a.obs", "F:/data/b.obs"}, "", "/data/b.obs", false, false},
    {"FPieceThenPlainPath", {"F:/data/a.obs", "/data/b.obs"}, "", "/data/b.obs", false, false},
    {"EmptyArgumentsNameNothing", {"", "  "}, "", "", false, false},
};

INSTANTIATE_TEST_SUITE_P(Table, CommandLineTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
