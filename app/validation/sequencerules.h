#pragma once
// Sequence rules: named running values (totals, counters) that the commands
// of a run list change one after another, and limits on them, all kept in
// Pellion.ini so that an instrument configuration can state conditions over a
// whole sequence without code.
//
//   [Rules]            Sequence_01 = TotalVolume>@Limit_01_MAX,Fail text
//                      Limit_01    = TotalVolume,0,5000
//   [Settings_ASPIRATE] Sequence_Rule_Set   = TotalVolume+=@txtVolume
//                       Sequence_Rule_Check = TotalVolume
//
// A definition names the condition under which the sequence is wrong.
// Everything here works on plain data and one settings file, so it is tested
// without any window.

#include "keyedlist.h"
#include "recentitems.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <optional>

class Fields;

struct Rule {
  QString Name;
  // "<", ">", "<=", ">=", "+=", "-=" or "=".
  QString Operator;
  // The limit: a double, or the text "$<rule>" whose current value is the limit.
  QVariant Value;
  // The running value: invalid while nothing has reached it, else a double.
  QVariant CurrentValue;
  QString FailText;
  // Made for a "$" reference before its own definition was read; that
  // definition then completes it.
  bool Placeholder = false;
};

// Rules keyed by name, letters in any case.
class SequenceRules final {
public:
  // Adds a rule; when the name is taken the collection keeps the earlier
  // rule and the new one is returned but not kept.
  std::shared_ptr<Rule> Add(const QString &name, const QString &op, const QVariant &value, const QString &failText);
  std::shared_ptr<Rule> Item(const QString &name) const { return list_.Item(name); }
  std::shared_ptr<Rule> Item(int position) const { return list_.Item(position); }
  int Count() const { return list_.Count(); }
  void Remove(const QString &name) { list_.Remove(name); }
  KeyedList<Rule>::const_iterator begin() const { return list_.begin(); }
  KeyedList<Rule>::const_iterator end() const { return list_.end(); }

  // The text of `key` in a command kind's settings section ("Settings_<kind>")
  // of iniFile. A collection serves one validation pass, in which the file
  // does not change: each text is read once, not once per run-list entry.
  const QString &TemplateLine(const QString &commandKey, const QString &key, const QString &iniFile);

private:
  // TemplateLine's text as the file's look-up keeps it.
  const QString &fileLine(QStringView kind, const QString &key, const QString &iniFile);
  KeyedList<Rule> list_;
  QHash<QString, QString> lines_; // by file, command kind and key
  // The texts asked for lately, by file, command kind and key: the entries
  // of a loop ask for the same few, one after another in the same order.
  struct RecentLine {
    QString iniFile;
    QString kind;
    QString key;
    QString line;
  };
  RecentItems<RecentLine, 32> recent_;
};

namespace rules {

// Operators of definitions and assignments, compound ones first: the first
// operator of the list that occurs anywhere in the text wins.
const QStringList &DefinitionOperators();
// Comparisons of a guarded assignment's condition.
const QStringList &ConditionOperators();

// Removes every occurrence of c.
void StripChr(QString &text, QChar c);
// The first operator of the list that occurs in the text: its position
// (0-based) and index in the list; nothing when none occurs.
std::optional<std::pair<qsizetype, int>> FindOperator(const QString &text, const QStringList &operators);
// Blanks removed, then (before, operator, after) around the operator found.
std::optional<std::array<QString, 3>> SplitAtOperator(const QString &text, const QStringList &operators);

// A number written in the settings file: the number at the start of the
// text, read the same in every locale; nothing when the text does not start
// with one.
std::optional<double> NumberText(const QString &text);
// A field value as a number: numbers as they are, Booleans as -1 / 0, texts
// that are a number in the C locale; nothing otherwise.
std::optional<double> NumberValue(const QVariant &value);

// Reads the definitions of [Rules] in iniFile into rules. Returns one line
// per definition that could not be used ("Sequence_02: <why>"); the others
// are read all the same.
QStringList LoadRules(SequenceRules &rules, const QString &iniFile);
// The assignments of the command's template. Returns a line per assignment
// that could not be carried out.
QStringList RuleSet(const Fields &command, SequenceRules &rules, const QString &iniFile);
// The checks of the command's template; false when a rule fails, the
// command's FailText then holds the fail texts, each ended by CR LF.
bool RuleCheck(Fields &command, SequenceRules &rules, const QString &iniFile);

} // namespace rules
