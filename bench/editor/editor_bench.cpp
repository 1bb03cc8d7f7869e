// Opening a sequence of 10,000 commands into an editor window: the file is
// read and the whole tree built, registers carried and every ticked command
// checked. A timer counts how often the window system got its turn while
// the file opened (the loading window's bar advancing with it).
#include "cmdfields.h"
#include "editor/frmsequenceeditor.h"
#include "editordoubles.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

struct Setup {
  Setup() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORBELLE_DATA_DIR", dir.path().toLocal8Bit());
    static int argc = 1;
    static char name[] = "bench_editor";
    static char *argv[] = {name, nullptr};
    // Kept to the end of the process: Qt's own globals are gone by the time
    // function statics are destroyed.
    app = new QApplication(argc, argv);
    host = std::make_unique<FakeEditorHost>();
    writeSequence(10000);
  }

  // 10,000 commands; a tenth of them loops holding the next ones.
  void writeSequence(int commands) {
    CmdFields doc;
    auto templates = host->cmds->CmdTemplates();
    auto add = [&](const QString &type, const QString &parent) {
      const QString key = type + u'.' + QString::number(doc.NextKey());
      const auto record = doc.AddFields(templates->Item(type)->Form().get(), parent, key);
      record->Selected = true;
      record->Valid = true;
      return key;
    };
    add("MAINSEQUENCE", QString());
    add("SUBROUTINESECTION", QString());
    QString parent = QStringLiteral("MAINSEQUENCE.1");
    for (int i = 0; i < commands; ++i) {
      if (i % 10 == 0) {
        parent = add("REPEATLOOP", QStringLiteral("MAINSEQUENCE.1"));
        continue;
      }
      const QString key = add(i % 2 ? "ASPIRATE" : "MOVE", parent);
      doc.Item(key)->Text = QStringLiteral("Aspirate %1 ul").arg(i);
    }
    doc.FileInfo().Path = dir.path();
    doc.FileInfo().Filename = QStringLiteral("large.obs");
    doc.SaveFile(templates.get());
    path = doc.FileInfo().FullPath();
  }

  QTemporaryDir dir;
  QApplication *app = nullptr;
  std::unique_ptr<FakeEditorHost> host; // its forms need the application
  QString path;
};

Setup &setup() {
  static Setup s;
  return s;
}

void BM_OpenLargeSequence(benchmark::State &state) {
  Setup &s = setup();
  qint64 ticks = 0;
  int nodes = 0;
  for (auto _ : state) {
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    frmSequenceEditor editor(*s.host);
    editor.resize(1000, 700);
    editor.show();
    if (!editor.GetSequenceFile(s.path))
      state.SkipWithError("the sequence could not be opened");
    nodes = editor.tvwList->topLevelItem(0)->childCount();
    timer.stop();
  }
  state.counters["loops"] = nodes;
  state.counters["window_turns"] = benchmark::Counter(double(ticks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenLargeSequence)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
