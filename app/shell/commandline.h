#pragma once
// The program's command line.
//
// Each argument is one piece: "M:<module>" creates the driver "<module>.Connect"
// instead of the configured one, "F:<file>" opens that sequence file after
// start-up, "R" runs it once it is open. The first two characters of a piece
// are compared without regard to case, blanks around a piece are ignored, and
// a later piece of a kind replaces an earlier one. The single argument "TEST"
// (exactly so) is the debug mode and no piece.
//
// Any other argument is the path of a sequence file, as a desktop launcher,
// a file manager or a terminal hands it ("Orbelle /data/a.obs"): it is taken
// as an "F:" piece would be, whole and as given (a file name may begin or end
// with a blank). An empty argument names nothing.
//
// An argument may also carry several pieces in one text, as the program has
// always accepted them: "/M:Pellion/F:/data/a.obs/R". Such a text is cut only
// before "/M:" and "/F:" and before a "/R" that stands alone (at the end or
// before another of these pieces), so the "/" of a Linux path never splits it.

#include <QString>
#include <QStringList>

struct CommandLine {
  QString module;     // empty when none was given
  QString file;       // "F:<file>" or a plain path; empty when none was given
  bool run = false;   // "R"
  bool debug = false; // "TEST"
};

// The pieces of one argument in the single-text form (the argument itself
// when it has no "/" before a recognised piece).
QStringList SplitCommandArgument(const QString &argument);

// Reads the arguments (without the program's own name). Pure.
CommandLine ParseCommandLine(const QStringList &arguments);
