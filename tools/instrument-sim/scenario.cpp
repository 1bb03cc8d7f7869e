/*
 * Reads the scenario text into the settings an instrument starts with and an ordered list of
 * rules. ParseScenario cuts the text into lines, has SplitWords cut each line into words, and
 * passes these by their first word to ApplySetting, ParseAxisLine, or ParseOccurrence and
 * ParseActions. A helper that fails returns false or an empty optional and leaves the reason in an
 * error string; ParseScenario puts the line number before it and LoadScenario the path. The first
 * bad line ends the parse, so no half-read scenario comes out. GlobMatch and RuleActions::Merge do
 * their work later, when the simulator matches each received message against the rules.
 */
#include "scenario.h"

#include <QFile>

namespace pellionsim {

namespace {

// Empty text, trailing letters and a number too large for 64 bits all give an empty result, so
// callers test for one kind of failure only.
std::optional<qint64> ParseInteger(const QString &text) {
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  if (!ok)
    return std::nullopt;
  return value;
}

// Takes 0 to INT_MAX, checked before the cast so that nothing is cut off. It also reads plain
// counts, such as those of 'reads' and 'pump_count'.
std::optional<int> ParseMilliseconds(const QString &text) {
  const auto value = ParseInteger(text);
  if (!value || *value < 0 || *value > INT_MAX)
    return std::nullopt;
  return static_cast<int>(*value);
}

// An unknown word gives an empty result, not false, so the caller can tell a typing error from
// "no".
std::optional<bool> ParseSwitch(const QString &text) {
  const QString t = text.toLower();
  if (t == QLatin1String("yes") || t == QLatin1String("on") || t == QLatin1String("true") || t == QLatin1String("1"))
    return true;
  if (t == QLatin1String("no") || t == QLatin1String("off") || t == QLatin1String("false") || t == QLatin1String("0"))
    return false;
  return std::nullopt;
}

// Returns false in every case, so a bool parser can report and leave in one statement. Parsers
// that return an optional call it for the message alone. A null error is allowed.
bool Fail(QString *error, const QString &message) {
  if (error)
    *error = message;
  return false;
}

// The word still has its leading '#'. "#3" sets first and last to 3, "#2-4" sets 2 and 4, "#2+"
// sets 2 and INT_MAX. Counting starts at 1, and the rule is changed only once the whole word has
// proved valid.
bool ParseOccurrence(const QString &word, Rule &rule) {
  const QString spec = word.mid(1);
  if (spec.endsWith(QLatin1Char('+'))) {
    const auto n = ParseInteger(spec.chopped(1));
    if (!n || *n < 1 || *n > INT_MAX)
      return false;
    rule.first = static_cast<int>(*n);
    rule.last = INT_MAX;
    return true;
  }
  // A dash in first place is no range: "#-2" falls through to the single number below and is
  // refused there as less than 1.
  const int dash = spec.indexOf(QLatin1Char('-'));
  if (dash > 0) {
    const auto a = ParseInteger(spec.left(dash));
    const auto b = ParseInteger(spec.mid(dash + 1));
    // The first number needs no upper check of its own, since it may not exceed the second, which
    // may not exceed INT_MAX.
    if (!a || !b || *a < 1 || *b < *a || *b > INT_MAX)
      return false;
    rule.first = static_cast<int>(*a);
    rule.last = static_cast<int>(*b);
    return true;
  }
  const auto n = ParseInteger(spec);
  if (!n || *n < 1 || *n > INT_MAX)
    return false;
  rule.first = rule.last = static_cast<int>(*n);
  return true;
}

std::optional<PauseKind> ParsePauseKind(const QString &word) {
  const QString w = word.toLower();
  if (w == QLatin1String("door"))
    return PauseKind::Door;
  if (w == QLatin1String("cover"))
    return PauseKind::Cover;
  if (w == QLatin1String("both"))
    return PauseKind::Both;
  if (w == QLatin1String("slider_open"))
    return PauseKind::SliderOpen;
  if (w == QLatin1String("slider_closed"))
    return PauseKind::SliderClosed;
  return std::nullopt;
}

// Parses the words after "on PATTERN [#n]" into rule actions.
bool ParseActions(const QStringList &words, int start, RuleActions &actions, QString *error) {
  // The lambdas below share this index with the loop. It rests on the last word used, and the
  // loop's own increment steps to the next action.
  int i = start;
  // Takes the next word as the value whatever it says: in "delay drop" the word drop is the value,
  // and it then fails as milliseconds.
  auto needValue = [&](const QString &action) -> std::optional<QString> {
    if (i + 1 >= words.size()) {
      Fail(error, QStringLiteral("'%1' needs a value").arg(action));
      return std::nullopt;
    }
    return words.at(++i);
  };
  auto needMs = [&](const QString &action) -> std::optional<int> {
    const auto value = needValue(action);
    if (!value)
      return std::nullopt;
    const auto ms = ParseMilliseconds(*value);
    // The result of Fail is not needed here; the empty ms tells the caller.
    if (!ms)
      Fail(error, QStringLiteral("'%1' needs milliseconds, not '%2'").arg(action, *value));
    return ms;
  };

  // "on PATTERN #2" has the three words that ParseScenario asks for and yet no action; this flag
  // catches it.
  bool any = false;
  for (; i < words.size(); ++i) {
    const QString action = words.at(i).toLower();
    any = true;
    if (action == QLatin1String("noack")) {
      actions.noAck = true;
    } else if (action == QLatin1String("lostack")) {
      actions.lostAck = true;
    } else if (action == QLatin1String("ackafter")) {
      actions.ackAfter = true;
    } else if (action == QLatin1String("drop")) {
      actions.drop = true;
    } else if (action == QLatin1String("noend")) {
      actions.noEnd = true;
    } else if (action == QLatin1String("ignored")) {
      actions.ignored = true;
    } else if (action == QLatin1String("ackdelay") || action == QLatin1String("delay") ||
               action == QLatin1String("motion")) {
      const auto ms = needMs(action);
      if (!ms)
        return false;
      if (action == QLatin1String("ackdelay"))
        actions.ackDelayMs = *ms;
      else if (action == QLatin1String("delay"))
        actions.delayMs = *ms;
      else
        actions.motionMs = *ms;
    } else if (action == QLatin1String("reply")) {
      // Words after 'reply' become reply lines even when they are names of actions, so other
      // actions must stand before it. With nothing after it the list is set but empty: the answer
      // then has no lines of its own, only END.
      actions.reply = words.mid(i + 1);
      break; // reply takes the rest of the line
    } else if (action == QLatin1String("raw")) {
      const auto text = needValue(action);
      if (!text)
        return false;
      // Latin-1 turns each character up to 0xFF into one byte, so a quoted "\x02" goes out as the
      // byte 2. Several 'raw' actions in one rule are joined in order.
      actions.raw += text->toLatin1();
    } else if (action == QLatin1String("set")) {
      const auto name = needValue(action);
      if (!name)
        return false;
      const auto value = needValue(action);
      if (!value)
        return false;
      // The setting is tried on a throwaway copy, so a bad name or value is reported with its line
      // while the scenario is read. The pair is kept as text and applied only when the rule takes
      // effect.
      InstrumentSettings scratch;
      QString why;
      if (!ApplySetting(scratch, *name, *value, &why))
        return Fail(error, why);
      actions.sets.append({*name, *value});
    } else if (action == QLatin1String("pause")) {
      const auto kindWord = needValue(action);
      if (!kindWord)
        return false;
      const auto kind = ParsePauseKind(*kindWord);
      if (!kind)
        return Fail(
            error, QStringLiteral("unknown pause '%1' (door, cover, both, slider_open, slider_closed)").arg(*kindWord));
      PauseSpec spec;
      spec.kind = *kind;
      // Looks one word ahead and moves on only for a known modifier, so that the first other word
      // is left to the outer loop. In "pause door reads 3 drop", reads becomes 3 and drop is then
      // read as the next action.
      while (i + 1 < words.size()) {
        const QString modifier = words.at(i + 1).toLower();
        if (modifier == QLatin1String("immediate")) {
          spec.immediate = true;
          ++i;
        } else if (modifier == QLatin1String("reads")) {
          // Steps onto the modifier itself, because needValue takes the word after the current
          // one.
          ++i;
          const auto n = needValue(QStringLiteral("reads"));
          // A missing count and a count that is no number end in the same message, which replaces
          // the one from needValue. Zero is accepted.
          const auto reads = n ? ParseMilliseconds(*n) : std::nullopt;
          if (!reads)
            return Fail(error, QStringLiteral("'reads' needs a count"));
          spec.reads = *reads;
        } else if (modifier == QLatin1String("for")) {
          ++i;
          const auto ms = needMs(QStringLiteral("for"));
          if (!ms)
            return false;
          spec.forMs = *ms;
        } else if (modifier == QLatin1String("state")) {
          ++i;
          const auto word = needValue(QStringLiteral("state"));
          if (!word)
            return false;
          spec.state = *word;
        } else {
          break;
        }
      }
      // A second 'pause' in the same rule replaces the first as a whole, modifiers included.
      actions.pause = spec;
    } else if (action == QLatin1String("collision")) {
      const auto kindWord = needValue(action);
      if (!kindWord)
        return false;
      CollisionSpec spec;
      const QString k = kindWord->toLower();
      if (k == QLatin1String("z"))
        spec.kind = CollisionKind::Z;
      else if (k == QLatin1String("sd"))
        spec.kind = CollisionKind::SD;
      else
        return Fail(error, QStringLiteral("unknown collision '%1' (z, sd)").arg(*kindWord));
      // 'immediate' counts only directly after the kind; anywhere else it would be read as an
      // action and refused as unknown.
      if (i + 1 < words.size() && words.at(i + 1).toLower() == QLatin1String("immediate")) {
        spec.immediate = true;
        ++i;
      }
      actions.collision = spec;
    } else {
      return Fail(error, QStringLiteral("unknown action '%1'").arg(words.at(i)));
    }
  }
  if (!any)
    return Fail(error, QStringLiteral("rule without an action"));
  return true;
}

// Works through the keys from left to right and writes each straight into the settings: "axis z
// pos 500 max 9000" changes position and maximum and leaves the rest as it was. On failure the
// keys already read stay written, which does no harm in ParseScenario, as it gives up the whole
// scenario.
bool ParseAxisLine(const QStringList &words, InstrumentSettings &settings, QString *error) {
  if (words.size() < 2)
    return Fail(error, QStringLiteral("'axis' needs an axis name"));
  const QString name = words.at(1).toUpper();
  if (!InstrumentSettings::AxisNames().contains(name))
    return Fail(error, QStringLiteral("unknown axis '%1' (X, Y, Z, S, SD_X, SD_Y)").arg(words.at(1)));
  // operator[] would add an entry for an unknown name, so the name has to be checked first.
  AxisSettings &axis = settings.axes[name];
  for (int i = 2; i < words.size(); ++i) {
    const QString key = words.at(i).toLower();
    if (key == QLatin1String("absent")) {
      axis.installed = false;
      continue;
    }
    if (key == QLatin1String("present")) {
      axis.installed = true;
      continue;
    }
    if (i + 1 >= words.size())
      return Fail(error, QStringLiteral("'%1' needs a number").arg(words.at(i)));
    // From here the index stands on the value and the key is one word back, hence the i - 1 in the
    // last message. A key's name is checked only after its value has been read as a number.
    const auto value = ParseInteger(words.at(++i));
    if (!value)
      return Fail(error, QStringLiteral("'%1' is not a whole number").arg(words.at(i)));
    if (key == QLatin1String("pos"))
      axis.position = *value;
    else if (key == QLatin1String("speed"))
      axis.speed = *value;
    else if (key == QLatin1String("min"))
      axis.minimum = *value;
    else if (key == QLatin1String("max"))
      axis.maximum = *value;
    else if (key == QLatin1String("minspeed"))
      axis.minSpeed = *value;
    else if (key == QLatin1String("maxspeed"))
      axis.maxSpeed = *value;
    else
      return Fail(error, QStringLiteral("unknown axis setting '%1' (absent, present, pos, speed, min, max, minspeed, "
                                        "maxspeed)")
                             .arg(words.at(i - 1)));
  }
  return true;
}

} // namespace

// The names are upper case; ParseAxisLine raises the scenario's word to upper case before it looks
// here.
QStringList InstrumentSettings::AxisNames() {
  return {QStringLiteral("X"), QStringLiteral("Y"),    QStringLiteral("Z"),
          QStringLiteral("S"), QStringLiteral("SD_X"), QStringLiteral("SD_Y")};
}

// Every axis gets an entry, installed and without limits, so a scenario need only name the axes
// that differ.
QMap<QString, AxisSettings> InstrumentSettings::DefaultAxes() {
  QMap<QString, AxisSettings> axes;
  for (const QString &name : AxisNames())
    axes.insert(name, AxisSettings{});
  return axes;
}

// Called in the order of the rules, which decides the outcome. Flags add up and the two delays
// take the larger value: 200 and 500 give 500 either way round. Reply, pause, collision and motion
// time come from the last rule that has them, so motion 500 followed by 200 gives 200, and a later
// 0 counts too. Raw bytes and settings are appended, so a later setting of the same name is
// applied last.
void RuleActions::Merge(const RuleActions &later) {
  noAck = noAck || later.noAck;
  ackAfter = ackAfter || later.ackAfter;
  lostAck = lostAck || later.lostAck;
  ackDelayMs = std::max(ackDelayMs, later.ackDelayMs);
  delayMs = std::max(delayMs, later.delayMs);
  drop = drop || later.drop;
  noEnd = noEnd || later.noEnd;
  ignored = ignored || later.ignored;
  if (later.reply)
    reply = later.reply;
  raw += later.raw;
  sets += later.sets;
  if (later.pause)
    pause = later.pause;
  if (later.collision)
    collision = later.collision;
  if (later.motionMs)
    motionMs = later.motionMs;
}

// The name is matched without regard to case, while a text value keeps its case. A refused value
// leaves the settings as they were.
bool ApplySetting(InstrumentSettings &s, const QString &name, const QString &value, QString *error) {
  const QString n = name.toLower();
  QString *text = nullptr;
  if (n == QLatin1String("firmware"))
    text = &s.firmware;
  else if (n == QLatin1String("stage"))
    text = &s.stage;
  else if (n == QLatin1String("mech"))
    text = &s.mech;
  else if (n == QLatin1String("mode"))
    text = &s.mode;
  else if (n == QLatin1String("door"))
    text = &s.door;
  else if (n == QLatin1String("shield"))
    text = &s.shield;
  else if (n == QLatin1String("cage"))
    text = &s.cage;
  else if (n == QLatin1String("slider"))
    text = &s.slider;
  else if (n == QLatin1String("pipette"))
    text = &s.pipette;
  else if (n == QLatin1String("magazine"))
    text = &s.magazine;
  else if (n == QLatin1String("pumps"))
    text = &s.pumps;
  else if (n == QLatin1String("wash_station"))
    text = &s.washStation;
  else if (n == QLatin1String("reservoir"))
    text = &s.reservoir;
  else if (n == QLatin1String("reservoir_full"))
    text = &s.reservoirFull;
  else if (n == QLatin1String("rfid"))
    text = &s.rfid;
  else if (n == QLatin1String("rfid_model"))
    text = &s.rfidModel;
  else if (n == QLatin1String("sd_collision"))
    text = &s.sdCollision;
  else if (n == QLatin1String("z_collision"))
    text = &s.zCollision;
  else if (n == QLatin1String("busy_reply"))
    text = &s.busyReply;
  else if (n == QLatin1String("ready_reply"))
    text = &s.readyReply;
  // Text settings take any word without a check, so a misspelt state is stored as it stands.
  if (text) {
    *text = value;
    return true;
  }
  // The two module words are optionals and cannot share the text pointer above. Once set they no
  // longer follow mech, and no value given here makes them unset again.
  if (n == QLatin1String("module_96_384")) {
    s.module96384 = value;
    return true;
  }
  if (n == QLatin1String("module_sd")) {
    s.moduleSD = value;
    return true;
  }
  if (n == QLatin1String("rfid_record")) {
    s.rfidRecord = value;
    return true;
  }
  if (n == QLatin1String("wash_overflow")) {
    const auto on = ParseSwitch(value);
    if (!on)
      return Fail(error, QStringLiteral("wash_overflow takes yes or no, not '%1'").arg(value));
    s.washOverflow = *on;
    return true;
  }
  if (n == QLatin1String("travel_limits")) {
    const auto on = ParseSwitch(value);
    if (!on)
      return Fail(error, QStringLiteral("travel_limits takes yes or no, not '%1'").arg(value));
    s.travelLimits = *on;
    return true;
  }
  if (n == QLatin1String("rfid_fast_read")) {
    const auto on = ParseSwitch(value);
    if (!on)
      return Fail(error, QStringLiteral("rfid_fast_read takes yes or no, not '%1'").arg(value));
    s.rfidFastRead = *on;
    return true;
  }
  // All whole-number settings share the check below. The lower bound is 0 unless the branch raises
  // it: "pump_count 0" passes, "max_sends 0" is refused.
  int *number = nullptr;
  int minimum = 0;
  if (n == QLatin1String("motion_time"))
    number = &s.motionTimeMs;
  else if (n == QLatin1String("recovery_time"))
    number = &s.recoveryTimeMs;
  else if (n == QLatin1String("resend_time"))
    number = &s.resendTimeMs, minimum = 1;
  else if (n == QLatin1String("max_sends"))
    number = &s.maxSends, minimum = 1;
  else if (n == QLatin1String("pump_count"))
    number = &s.pumpCount;
  else if (n == QLatin1String("reservoir_fill_reads"))
    number = &s.reservoirFillReads;
  else if (n == QLatin1String("reservoir_pump"))
    number = &s.reservoirPump;
  else if (n == QLatin1String("wash_fill_pump"))
    number = &s.washFillPump;
  else if (n == QLatin1String("wash_empty_pump"))
    number = &s.washEmptyPump;
  if (number) {
    const auto v = ParseMilliseconds(value);
    if (!v || *v < minimum)
      return Fail(error,
                  QStringLiteral("%1 takes a whole number of at least %2, not '%3'").arg(name).arg(minimum).arg(value));
    *number = *v;
    return true;
  }
  return Fail(error, QStringLiteral("unknown setting '%1'").arg(name));
}

// An empty list means a blank or comment line, while an empty optional means a syntax error. A
// pair of quotes with nothing between them still gives a word, an empty one.
std::optional<QStringList> SplitWords(const QString &line, QString *error) {
  QStringList words;
  int i = 0;
  const int n = line.size();
  while (i < n) {
    while (i < n && line.at(i).isSpace())
      ++i;
    if (i >= n)
      break;
    // Only a '#' standing alone starts a comment; "#2" must stay a word, as it names an
    // occurrence.
    if (line.at(i) == QLatin1Char('#') && (i + 1 >= n || line.at(i + 1).isSpace()))
      break; // comment to the end of the line
    QString word;
    // Quotes and backslashes have their special meaning only in a word that begins with a quote.
    // In a bare word they are ordinary characters.
    if (line.at(i) == QLatin1Char('"')) {
      ++i;
      bool closed = false;
      while (i < n) {
        const QChar c = line.at(i++);
        if (c == QLatin1Char('"')) {
          closed = true;
          break;
        }
        if (c != QLatin1Char('\\')) {
          word += c;
          continue;
        }
        // A backslash at the very end of the line leaves closed false and is reported as an
        // unclosed quote.
        if (i >= n)
          break;
        const QChar e = line.at(i++);
        if (e == QLatin1Char('n'))
          word += QLatin1Char('\n');
        else if (e == QLatin1Char('r'))
          word += QLatin1Char('\r');
        else if (e == QLatin1Char('t'))
          word += QLatin1Char('\t');
        else if (e == QLatin1Char('x')) {
          auto isHex = [](QChar h) { return h.isDigit() || QStringLiteral("abcdefABCDEF").contains(h); };
          // The length is tested first, so at() never reads past the end. toInt writes ok as well,
          // so a failure in either test ends in the same message.
          bool ok = i + 2 <= n && isHex(line.at(i)) && isHex(line.at(i + 1));
          const int code = ok ? line.mid(i, 2).toInt(&ok, 16) : 0;
          if (!ok) {
            Fail(error, QStringLiteral("\\x needs two hexadecimal digits"));
            return std::nullopt;
          }
          // For \x41 the code is 65, the letter A. The index still stands on the first digit, so 2
          // takes it past both.
          word += QChar(code);
          i += 2;
        } else {
          word += e; // \" \\ and anything else stand for themselves
        }
      }
      if (!closed) {
        Fail(error, QStringLiteral("unclosed double quote"));
        return std::nullopt;
      }
      // Without this check "a"b would quietly become two words.
      if (i < n && !line.at(i).isSpace()) {
        Fail(error, QStringLiteral("a blank must follow a closing double quote"));
        return std::nullopt;
      }
    } else {
      while (i < n && !line.at(i).isSpace())
        word += line.at(i++);
    }
    words.append(word);
  }
  return words;
}

// Walks both texts once and keeps only the latest star to go back to, so it needs no recursion.
// The comparison heeds case and must cover the whole text.
bool GlobMatch(const QString &pattern, const QString &text) {
  int p = 0, t = 0;
  int starP = -1, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern.at(p) == QLatin1Char('?') || pattern.at(p) == text.at(t))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
      starP = p++;
      starT = t;
    } else if (starP >= 0) {
      // On a mismatch the star takes in one more character and the rest of the pattern is tried
      // again. For "*AB" on "AAB" the first try fails at the second A; the star then takes the
      // first A and the rest fits.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  // Stars left over may stand for nothing, so "MOVE*" also matches "MOVE".
  while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
    ++p;
  return p == pattern.size();
}

// Starts from the default settings and applies the lines in order, so of two lines that set the
// same name the later one holds. Empty text gives a valid scenario with defaults and no rules.
std::optional<Scenario> ParseScenario(const QString &text, QString *error) {
  Scenario scenario;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int index = 0; index < lines.size(); ++index) {
    const int lineNo = index + 1;
    QString line = lines.at(index);
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    QString why;
    auto fail = [&](const QString &message) -> std::optional<Scenario> {
      if (error)
        *error = QStringLiteral("line %1: %2").arg(lineNo).arg(message);
      return std::nullopt;
    };
    const auto words = SplitWords(line, &why);
    if (!words)
      return fail(why);
    if (words->isEmpty())
      continue;
    const QString keyword = words->first().toLower();
    if (keyword == QLatin1String("set")) {
      if (words->size() != 3)
        return fail(QStringLiteral("'set' takes a name and one value (quote a value with blanks)"));
      if (!ApplySetting(scenario.settings, words->at(1), words->at(2), &why))
        return fail(why);
    } else if (keyword == QLatin1String("axis")) {
      if (!ParseAxisLine(*words, scenario.settings, &why))
        return fail(why);
    } else if (keyword == QLatin1String("calibration")) {
      if (words->size() != 3)
        return fail(QStringLiteral("'calibration' takes a key and a value"));
      // Keys are stored in upper case, as the defaults are, so a line for delta_z replaces the
      // default DELTA_Z and does not add a second entry. The value is kept as text, unchecked.
      scenario.settings.calibration.insert(words->at(1).toUpper(), words->at(2));
    } else if (keyword == QLatin1String("on")) {
      if (words->size() < 3)
        return fail(QStringLiteral("'on' takes a pattern and at least one action"));
      Rule rule;
      rule.line = lineNo;
      rule.pattern = words->at(1);
      int next = 2;
      if (words->at(2).startsWith(QLatin1Char('#'))) {
        if (!ParseOccurrence(words->at(2), rule))
          return fail(QStringLiteral("bad occurrence '%1' (#n, #n-m or #n+)").arg(words->at(2)));
        next = 3;
      }
      if (!ParseActions(*words, next, rule.actions, &why))
        return fail(why);
      // The order of the list matters: the simulator merges matching rules from first to last.
      scenario.rules.append(rule);
    } else {
      return fail(QStringLiteral("unknown keyword '%1' (set, axis, calibration, on)").arg(words->first()));
    }
  }
  return scenario;
}

std::optional<Scenario> LoadScenario(const QString &path, QString *error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error)
      *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    return std::nullopt;
  }
  QString why;
  auto scenario = ParseScenario(QString::fromLatin1(file.readAll()), &why);
  if (!scenario && error)
    *error = QStringLiteral("%1: %2").arg(path, why);
  return scenario;
}

} // namespace pellionsim
