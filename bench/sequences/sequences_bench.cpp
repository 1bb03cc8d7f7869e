// Large sequences of real instrument commands, with the real plug-ins on the
// shipped configuration, as a user meets them: opening a file in the
// editor (the whole tree shown), Validate File on it, and, under the editor,
// reading a file into a document and saving one.
//
// The sequences repeat the commands of the sample files (tips, moves,
// aspirate, dispense, mix, wash) under the main sequence, at 1,000, 10,000
// and 100,000 commands. Each benchmark prints its reference beside its own
// time and the ratio of the two (below 1 meets the goal):
//   open and validate: the goal of 0.1 s per 1,000 commands;
//   reading: pugixml parsing the same bytes in place, in the same run (3x
//   meets the goal); Qt's XML tokenizer over them and the program's own parse
//   alone (parse_ms) are shown beside it;
//   saving: a plain write of the same bytes (3x meets the goal).
// The first read of the process, which also works out each form's stored
// defaults once, is shown apart (first_read_ms, first_read_ratio): the goal
// is taken on the reads after it, as every later file of a session reads.
// Reading is shown too for a file in which every command has a number of its
// own (ReadIntoDocumentUnlike): a read takes the values of a command whose
// field elements repeat an earlier one's of its kind without reading each
// field again, which the repeating files profit from.
// The memory the process holds at its peak (VmHWM) is shown after each
// open: the peak is reset before the open, so it is the open's own; the
// largest open's goal is a peak under 300 MB. The input files are written by
// a child process, so that the process measured holds what a program that
// opens the file holds, not what writing it left behind. Beside it, the heap the open
// document holds (its records and its tree) once the open is over.
// Each line ends with its goal in words and whether this run met it, on
// the wall clock (the ratio) with the CPU time's ratio beside it.
//
// BM_ValidateScripts: Validate File of 200 Script File Execute commands that
// all name one lab script (1 MB, and 4 MB, the most a script file may hold),
// beside Validate File of 200 of the samples' commands (goal: within 2x).
//
// Every other figure is taken on two inputs: the repeated sample commands
// ("samples") and a sequence written as a lab writes one ("lab": plate by
// plate, loops of 1 to 24 passes, procedure calls, values varying command
// by command; see labsequence.h), whose run list is about twelve times as
// long as its command count. Validate File is also taken on the lab
// sequence with its washes varying too ("washes"), on one plate whose loop
// of 10,000 passes differs pass by pass (BM_ValidateVaryingLoop: a Global
// Value Assign changes the volumes each pass), and on the washes-varying
// sequence with such an assignment under every Aspirate and Mix ("assign").
//
// "bench_sequences --validate-once <file> [passes]" opens a file and
// validates it `passes` times (1 unless given), printing for each pass its
// wall and CPU time, the peak memory from the open on, the longest time no
// window event was handled and the progress bar's stages and steps. Under
// callgrind (--instr-atstart=no) only the first pass is instrumented, so its
// instruction count is the first Validate File's alone.
//
// "bench_sequences --write-input nested <levels> <folder>" writes a file of
// procedures each calling the next twice, <levels> deep ("nestloop": loops
// of 2 passes nesting as deep); "bench_sequences --open-edit <file>
// open|edit" opens a file and adds a Move to it, instrumenting the step
// named: the editor's check of its tree costs what the file's commands and
// the states they meet cost, so 16 levels cost about what 12 do.

#include "cmdfields.h"
#include "dialogs.h"
#include "editor/frmsequenceeditor.h"
#include "fields.h"
#include "inihelper.h"
#include "labscript.h"
#include "labsequence.h"
#include "scriptfileexecute/scriptfileexecute.h"
#include "sequencexml.h"
#include "shell/frmmain.h"
#include "shell/startup.h"
#include "wiring/application.h"
#include "wiring/editorwindow.h"
#include "zkprogressbar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define RUNNING_ON_VALGRIND 0
#endif

#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <string>
#include <utility>

#ifdef ORBELLE_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

constexpr double kGoalMsPerCommand = 0.1; // 1,000 commands in 0.1 s
constexpr double kGoalPeakMb = 300;       // 100,000 commands open; Validate File of 10,000

// The two inputs every figure is taken on.
enum class Input { Samples, Lab };

// Answers every question as a user who keeps nothing would, and says what
// was asked: a benchmark must never wait for a window.
class AnsweringDialogs final : public Dialogs {
public:
  int MsgBox(const QString &prompt, int style, const QString &) override {
    std::fprintf(stderr, "bench_sequences: asked \"%s\"\n", qPrintable(prompt));
    return msgbox::Buttons(style) == msgbox::OKOnly ? msgbox::OK : msgbox::No;
  }
  std::optional<QString> InputBox(const QString &, const QString &, const QString &) override { return {}; }
  QString FileDialog(const FileDialogRequest &) override { return {}; }
};

// A memory figure of this process's status ("VmHWM:" the peak it held,
// "VmRSS:" what it holds now), in MB.
double StatusMb(const QByteArray &name) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(name))
      return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}
double PeakResidentMb() { return StatusMb("VmHWM:"); }
double ResidentMb() { return StatusMb("VmRSS:"); }

// What the process's allocations hold now (small and mapped blocks), in MB.
double HeapInUseMb() {
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Starts a new peak at what the process holds now (the kernel's "5" to
// clear_refs), so that a peak read later is what came after.
void ResetPeakResident() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly))
    clear.write("5");
}

struct Program {
  QTemporaryDir data;
  std::unique_ptr<Application> app;
  frmMain *main = nullptr;
  std::shared_ptr<CmdTemplates> templates;
  QList<std::shared_ptr<Fields>> roots;    // the main sequence and the procedures
  QList<std::shared_ptr<Fields>> commands; // one round of the samples' commands
  QMap<int, QString> files;                // by number of commands
  QMap<int, QString> unlikeFiles;          // the same, no command like another
  QMap<int, QString> labFiles;             // written as a lab writes
  QMap<int, QString> loopFiles;            // one plate of those, by its passes
  QMap<int, QString> washFiles;            // lab files whose washes vary
  QMap<int, QString> assignFiles;          // those with assignments
  QMap<int, QString> varyingLoopFiles;     // one plate, passes all differing
  labsequence::Samples labSamples;         // what the lab sequences are made of
};
Program *program = nullptr;

void CloseEditors() {
  program->main->mdiArea()->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

EditorWindow *Open(const QString &path) {
  program->main->OpenSequenceFile(path);
  return dynamic_cast<EditorWindow *>(program->main->ActiveEditor());
}

QString TemplateOf(const QString &key) { return key.left(key.indexOf(u'.')); }

// A record holding the fields (with their captions) and the state of another.
void CopyRecord(const Fields &source, Fields &target) {
  for (const auto &field : source)
    if (const auto added = target.Add(field->Value, field->Key))
      added->Caption = field->Caption;
  CmdFields::Copy(source, target);
}

// The commands of the samples, as the program reads them.
bool TakeSampleCommands(Program &p) {
  for (const char *sample : {"platetransfer.obs", "washmix.obs", "procedureloop.obs"}) {
    const QString copy = p.data.filePath(QString::fromLatin1(sample));
    QFile::remove(copy);
    if (!QFile::copy(QStringLiteral(ORBELLE_SOURCE_DIR "/tests/fixtures/samples/") + QString::fromLatin1(sample), copy))
      return false;
    EditorWindow *window = Open(copy);
    if (!window)
      return false;
    p.templates = window->Editor().CmdTemplates();
    labsequence::TakeSamples(window->Document(), p.labSamples);
    if (qstrcmp(sample, "procedureloop.obs") == 0) {
      // The assignments of the lab files are made from a global value and
      // an assignment of the tests' files.
      const QString assignments = p.data.filePath(QStringLiteral("assignments.obs"));
      QFile::remove(assignments);
      if (QFile::copy(QStringLiteral(ORBELLE_SOURCE_DIR "/tests/fixtures/walk/assignreopen.obs"), assignments))
        if (EditorWindow *assigns = Open(assignments))
          labsequence::TakeSamples(assigns->Document(), p.labSamples);
      CloseEditors();
      continue;
    }
    for (const auto &record : window->Document()) {
      auto kept = std::make_shared<Fields>();
      kept->Key = record->Key;
      kept->ParentKey = record->ParentKey;
      CopyRecord(*record, *kept);
      if (record->ParentKey.isEmpty()) {
        if (p.roots.size() < 2)
          p.roots.append(kept);
      } else {
        p.commands.append(kept);
      }
    }
    CloseEditors();
  }
  return p.roots.size() == 2 && !p.commands.isEmpty() && p.templates && labsequence::HasEverything(p.labSamples);
}

// Makes one number of the record differ from every other command's: its
// first real number, else its first whole one.
void MakeUnlike(Fields &record, int i) {
  for (const QMetaType::Type type : {QMetaType::Double, QMetaType::Int, QMetaType::Short}) {
    for (int at = 1; at <= record.Count(); ++at) {
      const auto field = record.Item(at);
      if (field->Value.typeId() != int(type))
        continue;
      field->Value = type == QMetaType::Double ? QVariant(field->Value.toDouble() + i / 1024.0)
                     : type == QMetaType::Int  ? QVariant(field->Value.toInt() + i)
                                               : QVariant(qint16(i % 30000));
      return;
    }
  }
}

// `unlike`: each command with a number of its own (see MakeUnlike), so that
// no command repeats another.
QString WriteSequence(Program &p, const QString &folder, int count, bool unlike = false) {
  CmdFields doc;
  for (const auto &root : p.roots)
    CopyRecord(*root, *doc.AddFields(nullptr, QString(), root->Key));
  doc.setNextKey(2);
  for (int i = 0; i < count; ++i) {
    const Fields &source = *p.commands.at(i % p.commands.size());
    const QString key = TemplateOf(source.Key) + u'.' + QString::number(doc.NextKey());
    const auto record = doc.AddFields(nullptr, QStringLiteral("MAINSEQUENCE.1"), key);
    CopyRecord(source, *record);
    if (unlike)
      MakeUnlike(*record, i);
  }
  doc.FileInfo().Path = folder;
  doc.FileInfo().Filename = (unlike ? QStringLiteral("unlike-%1.obs") : QStringLiteral("commands-%1.obs")).arg(count);
  doc.FileInfo().SequenceValid = true;
  if (!doc.SaveFile(p.templates.get()))
    return {};
  return doc.FileInfo().FullPath();
}

// Wall time and this process's CPU time, in ms. On a shared machine the
// wall time grows with the others' load; the CPU time much less.
class Stopwatch {
public:
  Stopwatch() { Restart(); }
  void Restart() {
    wall_.start();
    cpu_ = CpuMs();
  }
  double WallMs() const { return double(wall_.nsecsElapsed()) / 1e6; }
  double CpuElapsedMs() const { return CpuMs() - cpu_; }

private:
  static double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
  }
  QElapsedTimer wall_;
  double cpu_ = 0;
};

// Sums of a benchmark's times over its iterations.
struct Times {
  double wallMs = 0;
  double cpuMs = 0;
  void Add(const Stopwatch &watch) {
    wallMs += watch.WallMs();
    cpuMs += watch.CpuElapsedMs();
  }
};

// The program's times beside its reference's, per iteration, with the
// ratios of the two (below the goal's bound meets it).
// The kinds of input file, as the child process that writes one is told.
// (Loop: one plate of the lab sequence, its loop running `count` passes;
// Washes: the lab sequence with its washes varying; Assign: that with an
// assignment under every Aspirate and Mix; VaryingLoop: one plate of that,
// its loop running `count` passes.)
// (Nested: procedures each calling the next twice, `count` levels deep;
// NestedLoops: loops of 2 passes nesting `count` deep.)
enum class Kind { Samples, Unlike, Lab, Loop, Washes, Assign, VaryingLoop, Nested, NestedLoops };
constexpr std::pair<Kind, const char *> kKindNames[] = {
    {Kind::Samples, "samples"}, {Kind::Unlike, "unlike"},    {Kind::Lab, "lab"},
    {Kind::Loop, "loop"},       {Kind::Washes, "washes"},    {Kind::Assign, "assign"},
    {Kind::VaryingLoop, "vloop"}, {Kind::Nested, "nested"}, {Kind::NestedLoops, "nestloop"}};
const char *KindName(Kind kind) {
  for (const auto &[k, name] : kKindNames)
    if (k == kind)
      return name;
  return "samples";
}
Kind KindNamed(const QString &name) {
  for (const auto &[k, kindName] : kKindNames)
    if (name == QLatin1String(kindName))
      return k;
  return Kind::Samples;
}

// Writes the input of that kind and size into `folder`; its path, or empty
// (having said why) when it could not be written.
QString WriteInput(Program &p, Kind kind, int count, const QString &folder) {
  if (kind == Kind::Samples || kind == Kind::Unlike)
    return WriteSequence(p, folder, count, kind == Kind::Unlike);
  const QString name = QStringLiteral("%1-%2.obs").arg(QString::fromLatin1(KindName(kind))).arg(count);
  if (kind == Kind::Nested || kind == Kind::NestedLoops) {
    const QString why = labsequence::Write(p.templates.get(), folder, name, [&](CmdFields &doc) {
      labsequence::FillNested(p.labSamples, doc, count, kind == Kind::NestedLoops);
    });
    if (!why.isEmpty()) {
      std::fprintf(stderr, "bench_sequences: the nested sequence was not written: %s\n", qPrintable(why));
      return {};
    }
    return QDir(folder).filePath(name);
  }
  if ((kind == Kind::Assign || kind == Kind::VaryingLoop) && !labsequence::HasAssignments(p.labSamples)) {
    std::fprintf(stderr, "bench_sequences: no global value or assignment to make the sequence of\n");
    return {};
  }
  // One plate: its loop and the commands around it.
  const int onePlate = 2 + 2 * labsequence::kProcedures + labsequence::kCommandsPerPlate;
  const bool loop = kind == Kind::Loop || kind == Kind::VaryingLoop;
  labsequence::Options options;
  options.allPasses = loop ? count : 0;
  options.varyWashes = kind == Kind::Washes || kind == Kind::Assign || kind == Kind::VaryingLoop;
  options.assign = kind == Kind::Assign || kind == Kind::VaryingLoop;
  const QString why =
      labsequence::Write(p.labSamples, p.templates.get(), folder, name, loop ? onePlate : count, options);
  if (!why.isEmpty()) {
    std::fprintf(stderr, "bench_sequences: the lab sequence was not written: %s\n", qPrintable(why));
    return {};
  }
  return QDir(folder).filePath(name);
}

// The input of that kind and size, written the first time it is asked for;
// empty when it could not be written. It is written by a child process (this
// program started again to write it), so that what writing it took never
// counts in the memory this process holds when it opens the file.
QString InputFile(Kind kind, int count) {
  QMap<int, QString> &files = kind == Kind::Lab           ? program->labFiles
                              : kind == Kind::Loop        ? program->loopFiles
                              : kind == Kind::Washes      ? program->washFiles
                              : kind == Kind::Assign      ? program->assignFiles
                              : kind == Kind::VaryingLoop ? program->varyingLoopFiles
                              : kind == Kind::Unlike      ? program->unlikeFiles
                                                          : program->files;
  if (!files.contains(count)) {
    const QString folder = program->data.path();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--write-input"), QString::fromLatin1(KindName(kind)), QString::number(count), folder});
    QString path;
    if (child.waitForFinished(600000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
      path = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    else
      std::fprintf(stderr, "bench_sequences: the %s input of %d commands was not written\n", KindName(kind), count);
    files.insert(count, path);
  }
  return files.value(count);
}

QString InputFile(Input input, int count) { return InputFile(input == Input::Lab ? Kind::Lab : Kind::Samples, count); }
QString UnlikeSequenceFile(int count) { return InputFile(Kind::Unlike, count); }

// The goal a benchmark states beside its figures: its time within `bound`
// times the reference's (and, for the largest open, its memory peak under
// the bound), met or not, on the wall clock and in CPU time.
struct GoalText {
  const char *what;  // "under 0.1 s per 1,000 commands", "within 3x pugixml", ...
  double bound = 1;  // of the ratio
  double peakMb = 0; // the memory bound, when there is one
};

void Report(benchmark::State &state, const Times &program, const Times &reference, const GoalText &goal) {
  const double n = double(state.iterations());
  const double ratio = reference.wallMs > 0 ? program.wallMs / reference.wallMs : 0;
  const double cpuRatio = reference.cpuMs > 0 ? program.cpuMs / reference.cpuMs : 0;
  state.counters["program_ms"] = program.wallMs / n;
  state.counters["program_cpu_ms"] = program.cpuMs / n;
  state.counters["reference_ms"] = reference.wallMs / n;
  state.counters["reference_cpu_ms"] = reference.cpuMs / n;
  state.counters["ratio"] = ratio;
  state.counters["cpu_ratio"] = cpuRatio;
  const auto met = [](bool yes) { return yes ? "met" : "NOT met"; };
  QString label = QStringLiteral("goal %1: %2 (ratio %3, cpu %4, bound %5)")
                      .arg(QString::fromLatin1(goal.what), QString::fromLatin1(met(ratio < goal.bound)))
                      .arg(ratio, 0, 'f', 2)
                      .arg(cpuRatio, 0, 'f', 2)
                      .arg(goal.bound, 0, 'g', 3);
  if (goal.peakMb > 0) {
    const auto peak = state.counters.find("peak_resident_mb");
    const double mb = peak == state.counters.end() ? 0 : peak->second.value;
    label += QStringLiteral("; peak under %1 MB: %2 (%3 MB)")
                 .arg(goal.peakMb)
                 .arg(QString::fromLatin1(met(mb < goal.peakMb)))
                 .arg(mb, 0, 'f', 0);
  }
  state.SetLabel(label.toStdString());
}

// A goal in time alone: its reference is the same on the wall and in CPU.
Times Goal(const benchmark::State &state, int commands) {
  const double ms = commands * kGoalMsPerCommand * double(state.iterations());
  return {ms, ms};
}

void BM_OpenInEditor(benchmark::State &state, Input input) {
  const int count = int(state.range(0));
  const QString path = InputFile(input, count);
  Times times;
  qsizetype nodes = 0;
  for (auto _ : state) {
    malloc_trim(0);
    state.counters["resident_before_mb"] = ResidentMb();
    const double heapBefore = HeapInUseMb();
    ResetPeakResident();
    const Stopwatch watch;
    EditorWindow *window = Open(path);
    times.Add(watch);
    // What the open document holds once open: its records and its tree.
    state.counters["heap_held_mb"] = HeapInUseMb() - heapBefore;
    state.SetIterationTime(watch.WallMs() / 1000.0);
    if (!window) {
      state.SkipWithError("the sequence did not open");
      break;
    }
    nodes = window->Document().Count();
    state.counters["peak_resident_mb"] = PeakResidentMb();
    malloc_trim(0);
    state.counters["resident_after_mb"] = ResidentMb();
    CloseEditors();
  }
  state.counters["records"] = double(nodes);
  // The largest sequence has its memory goal; every size its time goal
  // (the same time per command: opening grows linearly).
  Report(state, times, Goal(state, count),
         {"open with the tree shown, 0.1 s per 1,000 commands", 1, count >= 100000 ? kGoalPeakMb : 0});
}

// The first pass checks every entry; a file found valid and unchanged since
// then only has its run list built again on the passes after it. The peak
// (VmHWM) is the passes' own, over what the open file holds.
void BM_ValidateFile(benchmark::State &state, Kind kind) {
  const int count = int(state.range(0));
  EditorWindow *window = Open(InputFile(kind, count));
  if (!window) {
    state.SkipWithError("the sequence did not open");
    return;
  }
  malloc_trim(0);
  ResetPeakResident();
  Times times;
  double firstMs = -1;
  for (auto _ : state) {
    const Stopwatch watch;
    program->main->mnuRunValidateFile_Click();
    times.Add(watch);
    if (firstMs < 0)
      firstMs = watch.WallMs();
    state.SetIterationTime(watch.WallMs() / 1000.0);
  }
  // The full pass, checks and walk, apart from the short ones after it.
  state.counters["first_pass_ms"] = firstMs;
  state.counters["peak_resident_mb"] = PeakResidentMb();
  if (const auto run = window->RunCmdFields())
    state.counters["entries"] = double(run->Count());
  CloseEditors();
  Report(state, times, Goal(state, count),
         {"Validate File, 0.1 s per 1,000 commands", 1, count == 10000 ? kGoalPeakMb : 0});
}

// Validate File of one plate of the lab sequence whose loop runs the given
// number of passes: the walk of a long loop, shown without a goal of its own.
void BM_ValidateLongLoop(benchmark::State &state, Kind kind) {
  const int passes = int(state.range(0));
  EditorWindow *window = Open(InputFile(kind, passes));
  if (!window) {
    state.SkipWithError("the sequence did not open");
    return;
  }
  double firstMs = -1;
  for (auto _ : state) {
    const Stopwatch watch;
    program->main->mnuRunValidateFile_Click();
    if (firstMs < 0)
      firstMs = watch.WallMs();
    state.SetIterationTime(watch.WallMs() / 1000.0);
  }
  // The pass that walks the loop, apart from the short ones after it.
  state.counters["first_pass_ms"] = firstMs;
  if (const auto run = window->RunCmdFields())
    state.counters["entries"] = double(run->Count());
  CloseEditors();
}

// Validate File of kScriptCommands Script File Execute commands that all
// name one lab script (VBScript, of the size given), unchanged since the
// pass before, beside Validate File of as many of the samples' commands,
// which name no script. Each pass reads the script and works out its text's
// key once, however many entries name it: the goal is within 2x the
// sequence without scripts. Both are whole passes of a file just opened;
// the script was read once before, as a user validates a file again.
constexpr int kScriptCommands = 200;

// The sequence of kScriptCommands commands naming a script of about
// `scriptBytes` (never past the most a script file may hold); empty, having
// said why, when it could not be written.
QString ScriptSequenceFile(int scriptBytes) {
  const QString folder = program->data.path();
  const QString script = QStringLiteral("lab-%1.vbs").arg(scriptBytes);
  // The script comes out a block longer than asked for at most.
  const QByteArray text = labscript::Script(scriptBytes - 16 * 1024);
  QFile file(QDir(folder).filePath(script));
  if (text.size() > scriptfileexecute::kMaxScriptFileBytes || !file.open(QIODevice::WriteOnly) ||
      file.write(text) != text.size()) {
    std::fprintf(stderr, "bench_sequences: the script %s was not written\n", qPrintable(script));
    return {};
  }
  file.close();
  const auto command = program->templates->Item(QStringLiteral("SCRIPTFILEEXECUTE"));
  if (!command || !command->Form()) {
    std::fprintf(stderr, "bench_sequences: the Script File Execute command is not installed\n");
    return {};
  }
  CmdFields doc;
  for (const auto &root : program->roots)
    CopyRecord(*root, *doc.AddFields(nullptr, QString(), root->Key));
  doc.setNextKey(2);
  for (int i = 0; i < kScriptCommands; ++i) {
    const QString key = QStringLiteral("SCRIPTFILEEXECUTE.%1").arg(doc.NextKey());
    const auto record = doc.AddFields(command->Form().get(), QStringLiteral("MAINSEQUENCE.1"), key);
    record->Selected = true; // ticked: it runs, and so it is checked
    record->SetValue(scriptfileexecute::kFilename, script);
    record->SetValue(scriptfileexecute::kFilePath, folder);
    record->SetValue(scriptfileexecute::kLanguage, QStringLiteral("VBScript"));
    record->SetValue(scriptfileexecute::kProcedure, QStringLiteral("WellName1"));
  }
  doc.FileInfo().Path = folder;
  doc.FileInfo().Filename = QStringLiteral("scripts-%1.obs").arg(scriptBytes);
  if (!doc.SaveFile(program->templates.get())) {
    std::fprintf(stderr, "bench_sequences: the script sequence was not written\n");
    return {};
  }
  return doc.FileInfo().FullPath();
}

// One Validate File of the file just opened (the open is not timed): whether
// it found the file valid.
bool ValidateOpened(const QString &path, Times *times) {
  EditorWindow *window = Open(path);
  if (!window)
    return false;
  const Stopwatch watch;
  program->main->mnuRunValidateFile_Click();
  if (times)
    times->Add(watch);
  const bool valid = window->Document().FileInfo().SequenceValid;
  CloseEditors();
  return valid;
}

void BM_ValidateScripts(benchmark::State &state) {
  const QString scripts = ScriptSequenceFile(int(state.range(0)));
  const QString reference = InputFile(Kind::Samples, kScriptCommands);
  if (scripts.isEmpty() || reference.isEmpty()) {
    state.SkipWithError("the sequences were not written");
    return;
  }
  // The script read and checked once before, as at the pass before.
  if (!ValidateOpened(scripts, nullptr) || !ValidateOpened(reference, nullptr)) {
    state.SkipWithError("a sequence is not valid");
    return;
  }
  // Every command checked: one run-list entry each.
  if (EditorWindow *window = Open(scripts)) {
    program->main->mnuRunValidateFile_Click();
    qsizetype entries = 0;
    if (const auto run = window->RunCmdFields())
      for (const auto &entry : *run)
        entries += entry->Key.startsWith(QStringLiteral("SCRIPTFILEEXECUTE.")) ? 1 : 0;
    CloseEditors();
    if (entries != kScriptCommands) {
      state.SkipWithError("the script commands made no run-list entries");
      return;
    }
  }
  Times programTimes;
  Times referenceTimes;
  for (auto _ : state) {
    const double before = programTimes.wallMs;
    ValidateOpened(scripts, &programTimes);
    state.SetIterationTime((programTimes.wallMs - before) / 1000.0);
    ValidateOpened(reference, &referenceTimes);
  }
  state.counters["commands"] = kScriptCommands;
  Report(state, programTimes, referenceTimes, {"within 2x a Validate File without scripts", 2});
}

// What a window's user meets while Validate File runs: the longest time no
// event is handled (a timer due every millisecond that fires only when the
// pass lets events through), and the progress bar's caption and value each
// time it is seen.
class WindowWatch {
public:
  WindowWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    // Under valgrind its own looking would be counted with the pass's
    // instructions, and its times are valgrind's.
    if (RUNNING_ON_VALGRIND)
      return;
    clock_.start();
    last_ = 0;
    longest_ = 0;
    steps_.clear();
    timer_.start();
  }
  void Stop() {
    if (!timer_.isActive())
      return;
    Tick();
    timer_.stop();
  }
  double LongestGapMs() const { return double(longest_) / 1e6; }
  // Where the longest gap began: its time from the start and the progress
  // bar's stage and value then.
  QString LongestGapAt() const {
    return QStringLiteral("from %1 ms, after %2").arg(double(longestFrom_) / 1e6, 0, 'f', 0).arg(longestAfter_);
  }
  // "caption: n values from a to b" for each stage seen, in order.
  QString Progress() const {
    QString text;
    for (const auto &step : steps_)
      text += QStringLiteral("%1: %2 values, %3..%4; ").arg(step.caption).arg(step.values).arg(step.low).arg(step.high);
    return text.isEmpty() ? QStringLiteral("no progress bar seen") : text;
  }

private:
  struct Stage {
    QString caption;
    int values = 0;
    qint32 low = 0, high = 0, last = -1;
  };
  void Tick() {
    const qint64 now = clock_.nsecsElapsed();
    if (now - last_ > longest_) {
      longest_ = now - last_;
      longestFrom_ = last_;
      longestAfter_ = steps_.isEmpty() ? QStringLiteral("the start")
                                       : QStringLiteral("%1 %2").arg(steps_.last().caption).arg(steps_.last().last);
    }
    last_ = now;
    for (QWidget *top : QApplication::topLevelWidgets()) {
      if (!top->isVisible())
        continue;
      for (const ZKProgressBar *bar : top->findChildren<ZKProgressBar *>()) {
        if (!bar->isVisible())
          continue;
        if (steps_.isEmpty() || steps_.last().caption != bar->Caption())
          steps_.append({bar->Caption(), 0, bar->Value(), bar->Value(), -1});
        Stage &stage = steps_.last();
        if (bar->Value() != stage.last) {
          ++stage.values;
          stage.last = bar->Value();
          stage.low = std::min(stage.low, bar->Value());
          stage.high = std::max(stage.high, bar->Value());
        }
      }
    }
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  qint64 longestFrom_ = 0;
  QString longestAfter_;
  QList<Stage> steps_;
};

// See the header: Validate File of one file, `passes` times, each measured.
bool ValidateOnce(const QString &path, int passes) {
  malloc_trim(0);
  ResetPeakResident();
  EditorWindow *window = Open(path);
  if (!window) {
    std::fprintf(stderr, "bench_sequences: %s did not open\n", qPrintable(path));
    return false;
  }
  const int commands = window->Document().Count();
  WindowWatch watch;
  for (int pass = 1; pass <= passes; ++pass) {
    watch.Start();
    const Stopwatch times;
    if (pass == 1)
      CALLGRIND_START_INSTRUMENTATION;
    program->main->mnuRunValidateFile_Click();
    if (pass == 1)
      CALLGRIND_STOP_INSTRUMENTATION;
    const double wallMs = times.WallMs();
    const double cpuMs = times.CpuElapsedMs();
    watch.Stop();
    const auto run = window->RunCmdFields();
    std::printf("pass %d: %s, %d records, %lld entries: wall %.0f ms, cpu %.0f ms, peak %.0f MB, longest without "
                "events %.1f ms (%s); progress: %s\n",
                pass, window->Document().FileInfo().SequenceValid ? "valid" : "NOT valid", commands,
                run ? static_cast<long long>(run->Count()) : -1LL, wallMs, cpuMs, PeakResidentMb(),
                watch.LongestGapMs(), qPrintable(watch.LongestGapAt()), qPrintable(watch.Progress()));
    std::fflush(stdout);
  }
  CloseEditors();
  return true;
}

// "bench_sequences --open-edit <file> open|edit": opens a file in the
// editor and adds a Move at the end of its Main Sequence, printing the wall
// and CPU time of each; under callgrind (--instr-atstart=no) only the step
// named is instrumented.
bool OpenAndEdit(const QString &path, const QString &measured) {
  const bool open = measured == u"open";
  Stopwatch times;
  if (open)
    CALLGRIND_START_INSTRUMENTATION;
  EditorWindow *window = Open(path);
  if (open)
    CALLGRIND_STOP_INSTRUMENTATION;
  if (!window) {
    std::fprintf(stderr, "bench_sequences: %s did not open\n", qPrintable(path));
    return false;
  }
  std::printf("open: %d records: wall %.0f ms, cpu %.0f ms\n", window->Document().Count(), times.WallMs(),
              times.CpuElapsedMs());
  frmSequenceEditor &editor = window->Editor();
  const QList<std::shared_ptr<Fields>> main = window->Document().Children(QStringLiteral("MAINSEQUENCE.1"));
  if (main.isEmpty())
    return false;
  editor.SelectNode(editor.Node(main.last()->Key));
  times.Restart();
  if (!open)
    CALLGRIND_START_INSTRUMENTATION;
  editor.Toolbox_ButtonClick(QStringLiteral("MOVE"), QStringLiteral("Move"));
  if (!open)
    CALLGRIND_STOP_INSTRUMENTATION;
  std::printf("edit: %d records: wall %.0f ms, cpu %.0f ms\n", window->Document().Count(), times.WallMs(),
              times.CpuElapsedMs());
  std::fflush(stdout);
  window->Document().Changed = false;
  CloseEditors();
  return true;
}

void ReadIntoDocument(benchmark::State &state, const QString &path, const GoalText &goal) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    state.SkipWithError("the sequence was not written");
    return;
  }
  const QByteArray bytes = file.readAll();
  Times programTimes;
  Times referenceTimes;
  Times tokenizerTimes;
  Times parseTimes;
  // Memory freed stays with the process while reading is timed: otherwise
  // most of pugixml's time (and a good part of the read's) is the system
  // handing out fresh pages, and the reference moves several times over
  // with what ran before it.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  // pugixml's time for the bytes: the second of two parses, the first
  // making the memory its tree needs resident.
  const auto reference = [&](Times &times) {
#ifdef ORBELLE_HAVE_PUGIXML
    for (int pass = 0; pass < 2; ++pass) {
      QByteArray copy = bytes; // parsed in place: a fresh copy each time
      copy.detach();
      pugi::xml_document tree;
      const Stopwatch watch;
      const pugi::xml_parse_result parsed = tree.load_buffer_inplace(copy.data(), size_t(copy.size()));
      if (pass == 1)
        times.Add(watch);
      if (!parsed)
        state.SkipWithError("pugixml did not parse the sequence");
    }
#else
    (void)times;
#endif
  };
  // The program's read of the file into a new document; `heapMb`, when
  // given, gets what the records read hold on the heap, the parse being gone.
  const auto read = [&](Times &times, double *heapMb) {
    CmdFields doc;
    doc.FileInfo().Path = program->data.path();
    doc.FileInfo().Filename = QFileInfo(path).fileName();
    const double heapBefore = HeapInUseMb();
    const Stopwatch watch;
    if (!doc.ReadFile(program->templates.get()))
      state.SkipWithError("the sequence could not be read");
    times.Add(watch);
    if (heapMb)
      *heapMb = HeapInUseMb() - heapBefore;
    return watch.WallMs();
  };
  // Qt's tokenizer and the program's own parse alone, shown beside the
  // goal, are timed apart: the reads are each timed right after the
  // reference, not after a pass of other work over the same bytes.
  for (qint64 pass = 0; pass < state.max_iterations; ++pass) {
    {
      const Stopwatch watch;
      QXmlStreamReader tokens(bytes);
      while (!tokens.atEnd())
        tokens.readNext();
      benchmark::DoNotOptimize(tokens.hasError());
      tokenizerTimes.Add(watch);
    }
    {
      // The program's own parse of the file, on its own: the part of the
      // read that pugixml's figure compares with.
      const Stopwatch watch;
      QFile input(path);
      QString why;
      if (!input.open(QIODevice::ReadOnly) || !sequencefile::ParsedXml::Parse(input, 1024, why))
        state.SkipWithError("the sequence did not parse");
      parseTimes.Add(watch);
    }
  }
  // The first read of a process also works out, once, what each form gives
  // a new command (its stored defaults, through its page): shown apart, as
  // the reads after it are what every later file of the session costs.
  {
    Times first;
    Times firstReference;
    reference(firstReference);
    read(first, nullptr);
    state.counters["first_read_ms"] = first.wallMs;
    if (firstReference.wallMs > 0)
      state.counters["first_read_ratio"] = first.wallMs / firstReference.wallMs;
  }
  for (auto _ : state) {
    reference(referenceTimes);
    double heapMb = 0;
    state.SetIterationTime(read(programTimes, &heapMb) / 1000.0);
    state.counters["records_heap_mb"] = heapMb;
  }
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  malloc_trim(0);
#ifndef ORBELLE_HAVE_PUGIXML
  referenceTimes = tokenizerTimes; // without pugixml Qt's tokenizer is the reference
#endif
  state.counters["qt_tokenizer_ms"] = tokenizerTimes.wallMs / double(state.iterations());
  state.counters["parse_ms"] = parseTimes.wallMs / double(state.iterations());
  Report(state, programTimes, referenceTimes, goal);
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ReadIntoDocument(benchmark::State &state, Input input) {
#ifdef ORBELLE_HAVE_PUGIXML
  ReadIntoDocument(state, InputFile(input, int(state.range(0))), {"reading within 3x pugixml", 3});
#else
  ReadIntoDocument(state, InputFile(input, int(state.range(0))),
                   {"reading within 3x Qt's tokenizer (pugixml not found)", 3});
#endif
}

// The same read of a file in which no command repeats another (a read takes
// the values of a command whose fields are an earlier one's of its kind
// without reading each field again): shown beside the goal, which is the
// repeating file's.
void BM_ReadIntoDocumentUnlike(benchmark::State &state) {
  ReadIntoDocument(state, UnlikeSequenceFile(int(state.range(0))),
                   {"no command like another, shown beside the goal of 3", 3});
}

void BM_SaveSequence(benchmark::State &state, Input input) {
  const QString path = InputFile(input, int(state.range(0)));
  CmdFields doc;
  doc.FileInfo().Path = program->data.path();
  doc.FileInfo().Filename = QFileInfo(path).fileName();
  if (!doc.ReadFile(program->templates.get())) {
    state.SkipWithError("the sequence could not be read");
    return;
  }
  doc.FileInfo().Filename = QStringLiteral("saved.obs");
  QByteArray bytes;
  Times programTimes;
  Times referenceTimes;
  for (auto _ : state) {
    {
      const Stopwatch watch;
      if (!doc.SaveFile(program->templates.get()))
        state.SkipWithError("the sequence could not be saved");
      programTimes.Add(watch);
      state.SetIterationTime(watch.WallMs() / 1000.0);
    }
    QFile saved(doc.FileInfo().FullPath());
    if (bytes.isEmpty() && saved.open(QIODevice::ReadOnly))
      bytes = saved.readAll();
    const Stopwatch watch;
    QSaveFile plain(program->data.filePath(QStringLiteral("plain.obs")));
    if (!plain.open(QIODevice::WriteOnly) || plain.write(bytes) != bytes.size() || !plain.commit())
      state.SkipWithError("the plain write failed");
    referenceTimes.Add(watch);
  }
  Report(state, programTimes, referenceTimes, {"saving within 3x a plain write", 3});
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Every figure on both inputs, samples first, in this order; the largest
// opens come last, so the peak each shows is the largest sequence's.
void RegisterBenchmarks() {
  using Figure = void (*)(benchmark::State &, Input);
  const auto both = [](const char *name, Figure figure, std::initializer_list<int64_t> sizes, int iterations) {
    for (const auto &[label, input] : {std::pair{"samples", Input::Samples}, std::pair{"lab", Input::Lab}}) {
      auto *registered = benchmark::RegisterBenchmark((std::string(name) + "/" + label).c_str(), figure, input);
      for (const int64_t size : sizes)
        registered->Arg(size);
      registered->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
  };
  both("BM_ReadIntoDocument", BM_ReadIntoDocument, {10000}, 5);
  benchmark::RegisterBenchmark("BM_ReadIntoDocumentUnlike", BM_ReadIntoDocumentUnlike)
      ->Arg(10000)
      ->Iterations(5)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  both("BM_SaveSequence", BM_SaveSequence, {10000}, 5);
  both("BM_OpenInEditor", BM_OpenInEditor, {1000, 10000}, 3);
  const auto validate = [](const char *name, Kind kind, std::initializer_list<int64_t> sizes) {
    auto *registered = benchmark::RegisterBenchmark(name, BM_ValidateFile, kind);
    for (const int64_t size : sizes)
      registered->Arg(size);
    registered->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  validate("BM_ValidateFile/samples", Kind::Samples, {1000, 10000, 100000});
  validate("BM_ValidateFile/lab", Kind::Lab, {1000, 10000, 100000});
  validate("BM_ValidateFile/washes", Kind::Washes, {1000, 10000, 100000});
  validate("BM_ValidateFile/assign", Kind::Assign, {10000});
  benchmark::RegisterBenchmark("BM_ValidateLongLoop", BM_ValidateLongLoop, Kind::Loop)
      ->Arg(1000)
      ->Iterations(3)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ValidateVaryingLoop", BM_ValidateLongLoop, Kind::VaryingLoop)
      ->Arg(10000)
      ->Iterations(3)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ValidateScripts", BM_ValidateScripts)
      ->Arg(1024 * 1024)
      ->Arg(4 * 1024 * 1024)
      ->Iterations(5)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  both("BM_OpenInEditor", BM_OpenInEditor, {100000}, 1);
}

bool Start(Program &p) {
  QProcess script;
  script.start(QStringLiteral("bash"), {QStringLiteral(ORBELLE_SOURCE_DIR "/scripts/prepare-data.sh"), p.data.path(),
                                        p.data.filePath(QStringLiteral("pellion-sim.tty"))});
  if (!script.waitForFinished(30000) || script.exitCode() != 0)
    return false;
  IniHelper().WriteValue(QStringLiteral("General"), QStringLiteral("SplashSeconds"),
                         p.data.filePath(QStringLiteral("Orbelle.ini")), QStringLiteral("0"));
  Dialogs::Install(std::make_shared<AnsweringDialogs>());
  StartupOptions options;
  options.splash = false;
  p.app = std::make_unique<Application>(options);
  p.main = &p.app->Main();
  return p.main != nullptr;
}

} // namespace

// The program as it ends: the commands kept from the samples belong to the
// plug-ins, so they go before the program unloads them.
void Stop(Program &p) {
  p.templates.reset();
  p.roots.clear();
  p.commands.clear();
  p.labSamples.clear();
  CloseEditors();
  p.main = nullptr;
  p.app.reset();
  program = nullptr;
}

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Program p;
  program = &p;
  qputenv("ORBELLE_DATA_DIR", QFile::encodeName(p.data.path()));
  // The desktop's list of recent documents too: the sequences written here
  // are not the user's.
  qputenv("XDG_DATA_HOME", QFile::encodeName(p.data.filePath(QStringLiteral("xdg-data"))));
  if (!Start(p) || !TakeSampleCommands(p)) {
    std::fprintf(stderr, "bench_sequences: the program did not start on the shipped configuration\n");
    return 1;
  }
  // The child that writes one input file (see InputFile): "--write-input
  // <kind> <count> <folder>"; it prints the file's path.
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() == 5 && arguments.at(1) == u"--write-input") {
    const QString path = WriteInput(p, KindNamed(arguments.at(2)), arguments.at(3).toInt(), arguments.at(4));
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
    Stop(p);
    return path.isEmpty() ? 1 : 0;
  }
  if (arguments.size() == 4 && arguments.at(1) == u"--open-edit") {
    const bool measured = OpenAndEdit(arguments.at(2), arguments.at(3));
    Stop(p);
    return measured ? 0 : 1;
  }
  if (arguments.size() >= 3 && arguments.at(1) == u"--validate-once") {
    const int passes = arguments.size() >= 4 ? std::max(1, arguments.at(3).toInt()) : 1;
    const bool measured = ValidateOnce(arguments.at(2), passes);
    Stop(p);
    return measured ? 0 : 1;
  }
  RegisterBenchmarks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  Stop(p);
  return 0;
}
