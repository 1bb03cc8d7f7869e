// Saving and reading a sequence of 10,000 commands, progress window included;
// reading Global Value commands and editing a long document, at 10,000, 20,000
// and 40,000 commands, whose times must grow in proportion.
//
// Two shapes of sequence: commands with ten fields of every type (about
// 1.2 kB of file each) and one-line notes (about 0.3 kB each). For scale,
// one benchmark only runs Qt's XML tokenizer over the larger file, another
// parses it alone, with our own tokenizer and with Qt's reader.
#include "fakeplugins.h"
#include "sequencexml.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

namespace {

using namespace filetest;

struct Setup {
  Setup() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORBELLE_DATA_DIR", dir.path().toLocal8Bit());
    static int argc = 1;
    static char name[] = "bench_files";
    static char *argv[] = {name, nullptr};
    // Kept to the end of the process: Qt's own globals are gone by the time
    // function statics are destroyed.
    app = new QApplication(argc, argv);
  }
  QTemporaryDir dir;
  QApplication *app = nullptr;
  TestPlugins plugins;
};

Setup &setup() {
  static Setup s;
  return s;
}

enum Shape { Full = 0, Notes = 1 };

// 10,000 commands; a tenth of them loops holding the next ones.
void buildSequence(CmdFields &doc, const TestPlugins &plugins, int commands, Shape shape) {
  AddRoots(doc, plugins);
  QString parent = QStringLiteral("MAINSEQUENCE.1");
  for (int i = 0; i < commands; ++i) {
    if (i % 10 == 0) {
      parent = AddCommand(doc, plugins, "REPEATLOOP", QStringLiteral("MAINSEQUENCE.1"))->Key;
      continue;
    }
    if (shape == Notes) {
      const auto r = AddCommand(doc, plugins, "NOTE", parent);
      r->Text = QStringLiteral("Note %1").arg(i);
      r->Valid = true;
      r->SetValue("txtNote", QStringLiteral("Check plate %1").arg(i));
      continue;
    }
    const auto r = AddCommand(doc, plugins, i % 3 ? "ASPIRATE" : "DISPENSE", parent);
    r->Text = QStringLiteral("Aspirate %1 ul from plate <A> & well %2").arg(i).arg(i % 96);
    r->SetValue("txtVolume", i * 0.125);
    r->SetValue("txtName", QStringLiteral("Step %1\r\nsecond line").arg(i));
  }
}

QString target(CmdFields &doc, const QString &name) {
  doc.FileInfo().Path = setup().dir.path();
  doc.FileInfo().Filename = name;
  return doc.FileInfo().FullPath();
}

QString fileName(const char *what, Shape shape) {
  return QStringLiteral("%1-%2.obs").arg(QLatin1String(what)).arg(int(shape));
}

void BM_SaveSequence(benchmark::State &state) {
  Setup &s = setup();
  const auto shape = Shape(state.range(1));
  CmdFields doc;
  buildSequence(doc, s.plugins, int(state.range(0)), shape);
  const QString path = target(doc, fileName("save", shape));
  for (auto _ : state) {
    if (!doc.SaveFile(&s.plugins.templates))
      state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_SaveSequence)->Args({10000, Full})->Args({10000, Notes})->Unit(benchmark::kMillisecond);

QString prepareFile(Shape shape, int commands) {
  Setup &s = setup();
  CmdFields doc;
  buildSequence(doc, s.plugins, commands, shape);
  const QString path = target(doc, fileName("read", shape));
  doc.SaveFile(&s.plugins.templates);
  return path;
}

void BM_ReadSequence(benchmark::State &state) {
  Setup &s = setup();
  const auto shape = Shape(state.range(1));
  const QString path = prepareFile(shape, int(state.range(0)));
  for (auto _ : state) {
    CmdFields doc;
    target(doc, fileName("read", shape));
    if (!doc.ReadFile(&s.plugins.templates))
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(doc.Count());
  }
  state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_ReadSequence)->Args({10000, Full})->Args({10000, Notes})->Unit(benchmark::kMillisecond);

void BM_XmlTokenizerOnly(benchmark::State &state) {
  const QString path = prepareFile(Full, int(state.range(0)));
  for (auto _ : state) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&file);
    while (!reader.atEnd())
      reader.readNext();
    benchmark::DoNotOptimize(reader.hasError());
  }
  state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_XmlTokenizerOnly)->Arg(10000)->Unit(benchmark::kMillisecond);

// The parse alone, into the parsed document the reader walks: 0 our own
// tokenizer, 1 Qt's reader, which reads what the tokenizer leaves.
void BM_ParseXml(benchmark::State &state) {
  const QString path = prepareFile(Full, 10000);
  const bool withQt = state.range(0) != 0;
  for (auto _ : state) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QString error;
    const auto parsed = withQt ? sequencefile::ParsedXml::ParseWithQt(file, 1024, error)
                               : sequencefile::ParsedXml::ParseFast(file, 1024);
    if (!parsed)
      state.SkipWithError("the file did not parse");
  }
  state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_ParseXml)->ArgName("qt")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Global Value commands at the top and as many Global Value Assign commands
// under one command, all run after it: every read builds both list texts.
void BM_ReadGlobalValues(benchmark::State &state) {
  Setup &s = setup();
  const int commands = int(state.range(0));
  {
    CmdFields doc;
    AddRoots(doc, s.plugins);
    const QString parent = AddCommand(doc, s.plugins, "ASPIRATE", QStringLiteral("MAINSEQUENCE.1"))->Key;
    for (int i = 0; i < commands; ++i) {
      if (i % 2) {
        AddCommand(doc, s.plugins, "GLOBALVALUEASSIGN", parent)->SetValue("chkUpdateGlobalValueAfter", true);
      } else {
        AddCommand(doc, s.plugins, "GLOBALVALUE", QStringLiteral("MAINSEQUENCE.1"));
      }
    }
    target(doc, QStringLiteral("globals.obs"));
    doc.SaveFile(&s.plugins.templates);
  }
  for (auto _ : state) {
    CmdFields doc;
    target(doc, QStringLiteral("globals.obs"));
    if (!doc.ReadFile(&s.plugins.templates))
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(doc.GlobalValueList.size());
  }
  state.SetComplexityN(commands);
}
BENCHMARK(BM_ReadGlobalValues)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

// Commands inserted one by one behind the same command near the top, then
// removed by key: the document's list is indexed throughout.
void BM_InsertAfterKeyAndRemove(benchmark::State &state) {
  const int commands = int(state.range(0));
  QStringList keys;
  for (int i = 0; i < commands; ++i)
    keys << QStringLiteral("NOTE.%1").arg(i + 10);
  for (auto _ : state) {
    CmdFields doc;
    doc.Add(nullptr, QString(), QStringLiteral("MAINSEQUENCE.1"));
    doc.Add(nullptr, QStringLiteral("MAINSEQUENCE.1"), QStringLiteral("FIRST.2"));
    for (const QString &key : keys)
      doc.Add(nullptr, QStringLiteral("MAINSEQUENCE.1"), key, QStringLiteral("FIRST.2"));
    for (const QString &key : keys)
      doc.Remove(key);
    benchmark::DoNotOptimize(doc.Count());
  }
  state.SetComplexityN(commands);
}
BENCHMARK(BM_InsertAfterKeyAndRemove)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
