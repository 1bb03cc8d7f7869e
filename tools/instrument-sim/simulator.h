#pragma once
// Ties the line to the instrument: acknowledges and logs every message,
// applies the scenario's rules, and has the instrument answer the commands
// one after the other, in the order they came.

#include "instrument.h"
#include "operator.h"
#include "scenario.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <optional>

class QIODevice;

namespace pellionsim {

class FrameLink;

class Simulator final : public QObject {
  Q_OBJECT
public:
  // log may be null; it receives every message text, one a line.
  Simulator(const Scenario &scenario, FrameLink *link, QIODevice *log, QObject *parent = nullptr);

  // After every command answered, the instrument's state is written to this
  // file (see statefile.h); empty: no file.
  void SetStateFile(const QString &path) { statePath_ = path; }
  // Writes the state file now; false (with a diagnostic) when it cannot.
  bool WriteState();
  // An operator at the instrument from now on (see operator.h).
  void SetOperator(const OperatorSettings &settings) { operator_.emplace(settings); }

signals:
  void Diagnostic(const QString &text);

private:
  struct Pending {
    QString command;
    RuleActions actions;
  };

  void OnMessage(const QByteArray &text);
  void Accept(const Pending &pending);
  void ProcessNext();
  void Answer(const Pending &pending);
  void Log(const QByteArray &text);

  FrameLink *link_;
  QIODevice *log_;
  QList<Rule> rules_;
  QList<int> seen_;
  QElapsedTimer clock_;
  Instrument instrument_;
  QList<Pending> queue_;
  bool answering_ = false;
  QString statePath_;
  std::optional<Operator> operator_;
};

} // namespace pellionsim
