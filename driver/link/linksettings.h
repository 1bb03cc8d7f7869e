#pragma once
// The settings of Pellion.ini that the instrument link reads: the line
// settings, the reply time-out of each command, the firmware queries and the
// status rules that say how the end of a motion is recognised.

#include "inihelper.h"

#include <QString>
#include <QtGlobal>

#include <array>

// [Settings_Communication], with the defaults of a fresh installation.
struct CommunicationSettings {
  qint16 ComPort = 1; // only when the text is a 16-bit number
  bool ComPortValid = true;
  QString LineSettings = QStringLiteral("115200,N,8,1"); // Baud,first letter of Parity,DataBits,StopBits
  QString PortLog;                                       // "FULL", "PARTIAL" or anything else
  QString InputMask;                                     // as stored; STX, ACK and ETX are added by the link
  double SendDelaySeconds = 0.025;                       // Timeout (milliseconds) / 1000
  bool FromShippedFile = false; // the file lacks the section: the shipped configuration's was read
};

// A file without the section reads it from the shipped configuration beside
// it (the file's name with ".new" in place of ".ini"), so that the link does
// not start with an input mask that lets no reply through.
CommunicationSettings ReadCommunicationSettings(const IniHelper &ini, const QString &file);

// What makes the reply time-outs of [Timeout] unusable ("Pellion.ini:
// [Timeout] Default is not a number"), or "" when they can be used.
QString TimeoutSettingsProblem(const IniHelper &ini, const QString &file);

// The reply time-out of one command, from [Timeout].
struct CommandTimeoutEntry {
  QString ItemNumber = QStringLiteral("0"); // the matching Item<n>, "0" for the default
  bool IsDefault = true;
  QString CommandText; // the matching item's command text
  qint32 Milliseconds = 0;
};

// The first [Timeout] Item<n> ("<command text>,<milliseconds>", quotes
// removed, compared in upper case) whose text occurs in the command, else
// Default (default 30000). An empty file means Pellion.ini in the data
// folder. An item without a time-out after its comma gives the default
// time-out; a negative time-out counts as 0.
CommandTimeoutEntry GetCommandTimeout(const QString &command, const QString &file);
CommandTimeoutEntry GetCommandTimeout(const IniHelper &ini, const QString &command, const QString &file);

// True when the command contains one of [FirmwareQueryCommands] Item<n>
// (the item upper-cased, the command as given).
bool IsFirmwareQuery(const IniHelper &ini, const QString &command, const QString &file);

// One entry of [StatusRules]: "<caption>,<command prefix>,<status query>,<expected reply>".
struct StatusRule {
  QString Caption;
  QString CommandPrefix; // the rule applies to commands that begin with it
  QString StatusQuery;   // sent after "STATUS MOTION" on each poll
  QString ExpectedReply; // the motion is over when the query's reply begins with it
};

// The status-rule table: 100 slots filled from [StatusRules] Item1, Item2,
// ... up to the first empty value; later items are ignored.
class StatusRules final {
public:
  static constexpr int kSlots = 100;

  void Load(const IniHelper &ini, const QString &file);
  // The first slot whose prefix begins the command (case-sensitive); an
  // empty slot matches every command, so a command without a rule gets an
  // empty rule.
  const StatusRule &Get(const QString &command) const;

private:
  std::array<StatusRule, kSlots> slots_{};
};
