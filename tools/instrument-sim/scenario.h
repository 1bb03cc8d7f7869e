#pragma once
// The scenario of a simulated instrument: what it has fitted and reports at
// start, and the rules that change how it treats particular commands.
// The text format is described in README.md beside this file.

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include "travellimits.h"

#include <climits>
#include <optional>

namespace pellionsim {

struct AxisSettings {
  bool installed = true;
  qint64 position = 0;
  qint64 speed = 1000;
  std::optional<qint64> minimum;
  std::optional<qint64> maximum;
  // The motor's speed range: SET_SPEED outside it is ignored.
  std::optional<qint64> minSpeed;
  std::optional<qint64> maxSpeed;
};

// Everything the instrument reports, as it stands at start. The instrument
// keeps a live copy and changes it as commands arrive.
struct InstrumentSettings {
  QString firmware = QStringLiteral("2.10.0");
  QString stage = QStringLiteral("XY6");
  QString mech = QStringLiteral("96/384");
  QString mode = QStringLiteral("REMOTE");
  QString door = QStringLiteral("CLOSED");
  QString shield = QStringLiteral("CLOSED");
  QString cage = QStringLiteral("UP");
  QString slider = QStringLiteral("CLOSED");
  QString pipette = QStringLiteral("CLOSED");
  QString magazine = QStringLiteral("CLOSED");
  QString pumps = QStringLiteral("CLOSED");
  // Unset: follows mech ("CLOSED" for the module that mech names, else "OPEN").
  std::optional<QString> module96384;
  std::optional<QString> moduleSD;
  QString washStation = QStringLiteral("OPEN");
  QString reservoir = QStringLiteral("OPEN");
  // A reservoir that fills: while pump reservoirPump runs forward each
  // reservoir reading counts, and after reservoirFillReads of them the
  // reservoir reads reservoirFull (0 keeps the fixed word).
  int reservoirFillReads = 0;
  int reservoirPump = 3;
  QString reservoirFull = QStringLiteral("OPEN");
  // A wash station that overflows: while pump washFillPump runs forward and
  // pump washEmptyPump is not running in reverse, it reads CLOSED.
  bool washOverflow = false;
  int washFillPump = 2;
  int washEmptyPump = 1;
  QString rfid = QStringLiteral("ON");
  QString rfidModel = QStringLiteral("H96");
  bool rfidFastRead = true;
  std::optional<QString> rfidRecord;           // unset: built from rfidModel
  QString sdCollision = QStringLiteral("OFF"); // ON, OFF or UNSUPPORTED
  QString zCollision = QStringLiteral("OFF");
  int motionTimeMs = 0;
  QString busyReply = QStringLiteral("MOTION=BUSY");
  QString readyReply = QStringLiteral("MOTION=WORKING");
  int recoveryTimeMs = 0;
  int resendTimeMs = 3000;
  int maxSends = 4;
  int pumpCount = 3;
  QMap<QString, AxisSettings> axes = DefaultAxes();
  // The axes' travel as the instrument configuration declares it (the
  // shipped one unless the command line or the data folder names another); a move beyond it is
  // refused. Off only where a scenario says so.
  TravelTable travel = TravelTable::Shipped();
  bool travelLimits = true;
  // Upper-case key -> value text. By default the memory holds what the
  // shipped configuration stores: Delta Z 0 and stage 1 at Y 3000.
  QMap<QString, QString> calibration{{QStringLiteral("DELTA_Z"), QStringLiteral("0")},
                                     {QStringLiteral("STAGE1_Y"), QStringLiteral("3000")}};

  static QStringList AxisNames();
  static QMap<QString, AxisSettings> DefaultAxes();
};

enum class PauseKind { Door, Cover, Both, SliderOpen, SliderClosed };

struct PauseSpec {
  PauseKind kind = PauseKind::Cover;
  int reads = 1;  // sensor reads that report the door or cover open
  int forMs = -1; // when >= 0: open for this long instead of counting reads
  QString state;  // the motion word; empty means the usual one for the kind
  bool immediate = false;
};

enum class CollisionKind { Z, SD };

struct CollisionSpec {
  CollisionKind kind = CollisionKind::Z;
  bool immediate = false;
};

// What the matching rules ask for one received message.
struct RuleActions {
  bool noAck = false;
  bool ackAfter = false; // acknowledge only once the reply has gone out
  bool lostAck = false;  // acted on, but the acknowledgement never reaches the program
  int ackDelayMs = 0;
  int delayMs = 0;
  bool drop = false;
  bool noEnd = false;
  bool ignored = false;
  std::optional<QStringList> reply;
  QByteArray raw;
  QList<QPair<QString, QString>> sets;
  std::optional<PauseSpec> pause;
  std::optional<CollisionSpec> collision;
  std::optional<int> motionMs;

  // Combines the actions of a later matching rule into these.
  void Merge(const RuleActions &later);
};

struct Rule {
  QString pattern;
  int first = 1;
  int last = INT_MAX;
  RuleActions actions;
  int line = 0;

  bool CoversOccurrence(int n) const { return n >= first && n <= last; }
};

struct Scenario {
  InstrumentSettings settings;
  QList<Rule> rules;
};

std::optional<Scenario> ParseScenario(const QString &text, QString *error);
std::optional<Scenario> LoadScenario(const QString &path, QString *error);

// Sets one named value ("set NAME VALUE"); false with a reason for an unknown
// name or a value of the wrong kind.
bool ApplySetting(InstrumentSettings &settings, const QString &name, const QString &value, QString *error);

// Splits a scenario line into words: blanks separate words, double quotes
// keep blanks and understand \" \\ \n \r \t \xNN. A word "#" starts a comment.
std::optional<QStringList> SplitWords(const QString &line, QString *error);

// Whole-text match with * (any run of characters) and ? (one character).
bool GlobMatch(const QString &pattern, const QString &text);

} // namespace pellionsim
