/*
 * Turns one Main Sequence record into instrument text and checks that record against the
 * instrument configuration. Execute looks at the run's current pass: QueryPass turns the chosen
 * captions into type numbers, puts them into the QUERY record and asks for the syringe state, and
 * MainPass later uses those numbers and answers to move the syringe. The module kind found in the
 * query pass must reach the main pass through the caller's string. Validate makes the same caption
 * lookups beforehand, so that a missing type is reported by name, where a pass would just send
 * nothing.
 */
#include "mainsequence.h"

#include "appdata.h"
#include "cmdfields.h"
#include "conversions.h"
#include "fields.h"
#include "flowcontrol.h"
#include "inihelper.h"
#include "iniitemindex.h"
#include "instrumentlists.h"
#include "instrumenttext.h"
#include "runstate.h"

#include <cmath>

namespace mainsequence {

namespace {

const QString kSerialDilute = QStringLiteral("SERIALDILUTE");
const QString kMicrotiter = QStringLiteral("MICROTITER");

QString Read(const QString &section, const QString &key, const QString &file) {
  return IniHelper().ReadValue(section, key, file, QString());
}

// Text that is not a number, an empty answer included, gives nothing rather than 0, so MainPass
// can tell a missing reply from a real speed of 0.
std::optional<qint32> WholeNumber(const QVariant &value) {
  bool ok = false;
  const double number = value.toString().trimmed().toDouble(&ok);
  return ok ? conv::ToInt32(number) : std::nullopt;
}

// Guards against short records: an index past the end reads as empty text. A negative index is not
// guarded.
QString Field(const QStringList &record, int i) { return i < record.size() ? record.at(i) : QString(); }

// Returns the questions to send, or empty text when there is nothing to ask. Besides the text it
// has lasting effects: numbers in the QUERY record and the Installed entries of Pellion.ini.
QString QueryPass(CmdFields &oCmdFields, Fields &entry, const QString &deviceModule, QString &moduleKind) {
  if (!IsPellion(deviceModule)) {
    runstate::KeepQuerying(oCmdFields, false);
    return {};
  }
  // Every type is looked up before anything is written: a type the
  // configuration no longer holds writes nothing (validation reports it).
  const auto cage = TypeNumber(QStringLiteral("CageType"), entry.Value(kCageField).toString());
  if (!cage)
    return {};
  // The module number is handed on before the head box is looked at, so later commands get it even
  // when the sequence starts without a head.
  runstate::PutQueryValue(oCmdFields, runstate::key::Cage, QVariant::fromValue<qint16>(*cage));
  // The second comma field of a CageType record is the module's kind. It is compared with the two
  // constants above letter for letter, case included.
  moduleKind = Field(TypeRecord(QStringLiteral("CageType"), *cage), 1);
  if (!flowcontrol::IsSet(entry, kHeadCheckField))
    return {};
  const bool serialDilute = moduleKind == kSerialDilute;
  const bool withTip = flowcontrol::IsSet(entry, kTipCheckField);
  // A nest is needed just for a serial-dilute module. Other modules get 0, which counts as found,
  // so the test below does not stop them; tips that are not ticked get 0 in the same way.
  const auto nest = serialDilute ? TypeNumber(QStringLiteral("NestType"), entry.Value(kNestField).toString())
                                 : std::optional<qint16>(0);
  const auto head = TypeNumber(QStringLiteral("HeadType"), entry.Value(kHeadField).toString());
  const auto tip =
      withTip ? TypeNumber(QStringLiteral("TipType"), entry.Value(kTipField).toString()) : std::optional<qint16>(0);
  if (!nest || !head || !tip)
    return {};

  const QString ini = PellionIni();
  const IniHelper writer;
  instrument::Lines text;
  // MainPass reads the answer to SPEED S to put the syringe speed back after its move, so this
  // question and that lookup must keep the same wording.
  text.Status(QStringLiteral("SPEED S")).Position(QStringLiteral("S"));
  if (serialDilute) {
    runstate::PutQueryValue(oCmdFields, runstate::key::Nest, QVariant::fromValue<qint16>(*nest));
    // The chosen type also becomes the installed one in the configuration file, and stays so after
    // the run. The head and the tip are treated alike below.
    writer.WriteValue(QStringLiteral("NestType"), QStringLiteral("Installed"), ini, QString::number(*nest));
  } else if (moduleKind == kMicrotiter) {
    text.Status(QStringLiteral("MAGAZINE"));
  }
  runstate::PutQueryValue(oCmdFields, runstate::key::Head, QVariant::fromValue<qint16>(*head));
  writer.WriteValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), ini, QString::number(*head));
  if (withTip) {
    runstate::PutQueryValue(oCmdFields, runstate::key::Tip, QVariant::fromValue<qint16>(*tip));
    writer.WriteValue(QStringLiteral("TipType"), QStringLiteral("Installed"), ini, QString::number(*tip));
  }
  return text;
}

// Needs both a head and tips on at the start; otherwise the syringe is left alone. The text sets
// the speed from the configuration, makes the move to the aspirate origin if asked for, then
// restores the speed the instrument reported.
QString MainPass(Fields &entry, const Fields &query, const QString &deviceModule, const QString &moduleKind) {
  if (!IsPellion(deviceModule) || !flowcontrol::IsSet(entry, kHeadCheckField) ||
      !flowcontrol::IsSet(entry, kTipCheckField))
    return {};
  const QString ini = PellionIni();
  const QString device = Read(QStringLiteral("DeviceType"), QStringLiteral("Installed"), ini);
  const auto cage = TypeNumber(QStringLiteral("CageType"), entry.Value(kCageField).toString());
  if (!cage)
    return {};
  // The axis settings depend on device and module together: device 2 with module 3 reads section
  // Device_Type2_Cage3.
  const QString section = QStringLiteral("Device_Type") + device + QStringLiteral("_Cage") + QString::number(*cage);
  qint32 speed = 0;
  // Walks Axis1, Axis2 and so on until an S axis with a positive speed turns up or a key is empty.
  // With Axis1=Z,0,0,900 and Axis2=S,0,0,400 the first is passed over and speed becomes 400. A gap
  // in the numbering ends the search.
  for (int n = 1; speed <= 0; ++n) {
    const QString axis = Read(section, QStringLiteral("Axis") + QString::number(n), ini);
    if (axis.isEmpty())
      break;
    const QStringList fields = axis.split(u',');
    if (fields.at(0) == QLatin1String("S"))
      speed = conv::ToInt32(conv::LeadingNumber(Field(fields, 3))).value_or(0);
  }
  // Without a readable answer there is no speed to go back to, so nothing is sent at all, not even
  // the move.
  const auto reported = WholeNumber(runstate::Answer(&entry, instrument::Status(QStringLiteral("SPEED S"))));
  if (!reported)
    return {};
  instrument::Lines text;
  text.SetSpeed(QStringLiteral("S"), speed);
  // The head comes from the number QueryPass left in the QUERY record, not from the caption in the
  // entry. An unreadable number becomes 0.
  const qint16 head = conv::ToInt16(conv::LeadingNumber(query.Value(runstate::key::Head).toString())).value_or(0);
  const QStringList headRecord = TypeRecord(QStringLiteral("HeadType"), head);
  if ((moduleKind == kSerialDilute || moduleKind == kMicrotiter) && flowcontrol::IsSet(entry, kOriginField)) {
    // Field 12 is the highest index used below, so a record needs at least 13 fields.
    if (headRecord.size() < 13)
      return {};
    // The origin is field 6 times field 4, plus field 12, before rounding to steps. With 2, 100
    // and 50 that is 2 * 100 + 50 = 250.
    const double origin = conv::LeadingNumber(headRecord.at(6)) * conv::LeadingNumber(headRecord.at(4)) +
                          conv::LeadingNumber(headRecord.at(12));
    const auto steps = conv::StepRound(origin);
    if (!steps)
      return {};
    text.Move(QStringLiteral("S"), *steps);
  }
  // Has to stay the last line: it undoes the speed set for the move, so that later commands find
  // the syringe as it was.
  text.SetSpeed(QStringLiteral("S"), *reported);
  return text;
}

// Whether a tip record fits a head type name; nothing when one of the four
// head flags cannot be read.
std::optional<bool> TipFitsHead(const QStringList &tip, const QString &headName) {
  // Each head name is paired with the index of its yes/no flag in the tip record. All four flags
  // are read whatever the head is, so one unreadable flag spoils the result even for another head.
  // For an 8_CH head a false field 16 means no fit; a head name outside this list fits when the
  // four flags can be read.
  const QList<QPair<QString, int>> flags = {{"12_CH", 17}, {"8_CH", 16}, {"1_CH_SHORT", 14}, {"1_CH_LONG", 15}};
  bool fits = true;
  for (const auto &[name, index] : flags) {
    if (index >= tip.size())
      return std::nullopt;
    const auto flag = conv::ToBoolean(tip.at(index).trimmed());
    if (!flag)
      return std::nullopt;
    if (headName == name && !*flag)
      fits = false;
  }
  return fits;
}

QString MissingType(const QString &what, const QString &caption) {
  return caption.isEmpty() ? QStringLiteral("No %1 is chosen").arg(what)
                           : QStringLiteral("The %1 \"%2\" is not in the instrument configuration").arg(what, caption);
}

// Why a command holds no pipetting module, when the reason is that the
// installed one is a serial-dilute module the configuration leaves out of
// the list: that module named. Otherwise the plain "No ... is chosen".
QString MissingModule(const QString &caption) {
  // If it cannot be told whether serial-dilute modules are excluded, they count as not excluded
  // and the plain message is used.
  if (!caption.isEmpty() || !IsKVXExcluded().value_or(false))
    return MissingType(QStringLiteral("pipetting module"), caption);
  const QString installed = Read(QStringLiteral("CageType"), QStringLiteral("Installed"), PellionIni());
  const auto number = conv::ToInt16(conv::LeadingNumber(installed));
  const QStringList record = number && *number > 0 ? TypeRecord(QStringLiteral("CageType"), *number) : QStringList();
  if (Field(record, 1) != kSerialDilute)
    return MissingType(QStringLiteral("pipetting module"), caption);
  // The quotes stored around the caption are removed because the message adds its own.
  return QStringLiteral("No pipetting module is chosen: the installed module \"%1\" is excluded by the instrument "
                        "configuration")
      .arg(QString(Field(record, 0)).remove(u'"'));
}

// Joins messages with a bar and puts none before the first. The pipettor message holds bars of its
// own, so splitting on them does not give one piece per failure.
void AddFailure(QString &failText, const QString &text) {
  if (!failText.isEmpty())
    failText += u'|';
  failText += text;
}

} // namespace

bool IsPellion(const QString &deviceModule) { return deviceModule.toUpper() == QLatin1String("PELLION"); }

QString PellionIni() { return AppDataFile(QStringLiteral("Pellion.ini")); }

std::optional<qint16> TypeNumber(const QString &section, const QString &caption) {
  if (caption.isEmpty())
    return std::nullopt;
  // Item numbers start at 1, so 0 or less means not found. An empty caption is turned away above
  // without a search.
  const qint16 n = FindIniItemIndex(section, caption, 0, PellionIni());
  return n > 0 ? std::optional<qint16>(n) : std::nullopt;
}

QStringList TypeRecord(const QString &section, qint16 n) {
  const QString value = Read(section, QStringLiteral("Item") + QString::number(n), PellionIni());
  // A missing item gives an empty list, not a list with one empty field, so callers can test for
  // absence. The split takes no notice of quotes: a comma inside a quoted caption would shift the
  // later fields.
  return value.isEmpty() ? QStringList() : value.split(u',');
}

// Works from the registers, not from the captions, so registers 1 and 2 must be up to date before
// the call. The head is handled first because the tip part narrows the limits the head has just
// set.
void DeriveHiddenFields(Fields &record) {
  namespace key = runstate::key;
  // The record of a type a register names ("" when it names none).
  const auto typeOf = [&](const QString &section, const QString &registerKey) {
    const qint16 n = conv::ToInt16(conv::LeadingNumber(record.Value(registerKey).toString())).value_or(0);
    return n > 0 ? TypeRecord(section, n) : QStringList();
  };
  double headMin = 0;
  double headMax = 0;
  if (flowcontrol::IsSet(record, kHeadCheckField)) {
    const QStringList head = typeOf(QStringLiteral("HeadType"), QStringLiteral("VALIDATE:Register1"));
    headMin = conv::LeadingNumber(Field(head, 2));
    headMax = conv::LeadingNumber(Field(head, 3));
    record.SetValue(key::HeadCollect, QVariant::fromValue<qint16>(1));
    record.SetValue(key::VolumeMin, headMin);
    record.SetValue(key::VolumeMax, headMax);
    record.SetValue(key::VolumeBlowOutMax, conv::LeadingNumber(Field(head, 4)));
  } else {
    record.SetValue(key::HeadCollect, QVariant::fromValue<qint16>(0));
  }
  if (flowcontrol::IsSet(record, kTipCheckField)) {
    const QStringList tip = typeOf(QStringLiteral("TipType"), QStringLiteral("VALIDATE:Register2"));
    const double tipMin = conv::LeadingNumber(Field(tip, 2));
    const double tipMax = conv::LeadingNumber(Field(tip, 3));
    record.SetValue(key::TipCollect, QVariant::fromValue<qint16>(1));
    // The usable range is the overlap of both: the larger minimum and the smaller maximum. A head
    // of 10 to 100 with a tip of 5 to 50 gives 10 to 50.
    record.SetValue(key::VolumeMin, headMin > tipMin ? headMin : tipMin);
    record.SetValue(key::VolumeMax, headMax < tipMax ? headMax : tipMax);
  } else {
    record.SetValue(key::TipCollect, QVariant::fromValue<qint16>(0));
  }
}

// Gives empty text when the entry or the QUERY record is missing. The post-query and check passes
// have nothing to ask, so they just clear the flag that keeps post-querying going.
QString Execute(CmdFields &oCmdFields, const QString &sKey, const QString &deviceModule, QString &moduleKind) {
  const auto entry = oCmdFields.Item(sKey);
  const auto query = runstate::Query(oCmdFields);
  if (!entry || !query)
    return {};
  switch (runstate::CurrentPass(oCmdFields)) {
  case runstate::Pass::Query: return QueryPass(oCmdFields, *entry, deviceModule, moduleKind);
  case runstate::Pass::PostQuery:
  case runstate::Pass::Check: runstate::KeepPostQuerying(oCmdFields, false); return {};
  case runstate::Pass::Main: break;
  }
  return MainPass(*entry, *query, deviceModule, moduleKind);
}

QString PipettorFailText(const QString &name) {
  return QStringLiteral("The current selected/installed pipettor type :|(") + name +
         QStringLiteral(")|is not within the list of pipettor types that have|been selected for this file.");
}

// Collects failures instead of stopping at the first, so the user sees them together. It can also
// change the record: a microtiter module gets its head box ticked here.
bool Validate(Fields &oFields, const QString &deviceModule, const QString &deviceIniFile) {
  QString failText;
  if (IsPellion(deviceModule)) {
    const QString cageCaption = oFields.Value(kCageField).toString();
    const auto cage = TypeNumber(QStringLiteral("CageType"), cageCaption);
    QString kind;
    bool headGiven = false;
    if (!cage) {
      AddFailure(failText, MissingModule(cageCaption));
    } else {
      kind = Field(TypeRecord(QStringLiteral("CageType"), *cage), 1);
      // Remembers that the box was off, because the registers and limits are rewritten below just
      // for a head given by this check.
      headGiven = kind == kMicrotiter && !flowcontrol::IsSet(oFields, kHeadCheckField);
      if (headGiven)
        oFields.SetValue(kHeadCheckField, true);
    }
    if (flowcontrol::IsSet(oFields, kHeadCheckField)) {
      if (kind == kSerialDilute) {
        const QString nest = oFields.Value(kNestField).toString();
        if (!TypeNumber(QStringLiteral("NestType"), nest))
          AddFailure(failText, MissingType(QStringLiteral("nest type"), nest));
      }
      const QString headCaption = oFields.Value(kHeadField).toString();
      const auto head = TypeNumber(QStringLiteral("HeadType"), headCaption);
      if (!head)
        AddFailure(failText, MissingType(QStringLiteral("head type"), headCaption));
      if (headGiven) {
        // The head the record now holds is the one its registers carry down
        // the sequence; a microtiter module has no nest.
        oFields.SetValue(QStringLiteral("VALIDATE:Register1"), QVariant::fromValue<qint32>(head.value_or(0)));
        oFields.SetValue(QStringLiteral("VALIDATE:Register5"), QVariant::fromValue<qint32>(0));
        // Must follow the register writes above, since the limits are looked up through register
        // 1.
        DeriveHiddenFields(oFields);
      }
      if (flowcontrol::IsSet(oFields, kTipCheckField)) {
        const QString tipCaption = oFields.Value(kTipField).toString();
        const auto tip = TypeNumber(QStringLiteral("TipType"), tipCaption);
        // The fit is tested when both head and tip were found; a missing one has already been
        // reported. Flags that cannot be read count as no fit.
        if (!tip) {
          AddFailure(failText, MissingType(QStringLiteral("tip type"), tipCaption));
        } else if (head) {
          const QString headName = Field(TypeRecord(QStringLiteral("HeadType"), *head), 16);
          if (!TipFitsHead(TypeRecord(QStringLiteral("TipType"), *tip), headName).value_or(false))
            AddFailure(failText, kTipHeadFailText);
        }
      }
    }
  } else if (flowcontrol::IsSet(oFields, kSpecificField)) {
    const QString pipettor = Read(QStringLiteral("Pipettor"), QStringLiteral("Default"), deviceIniFile);
    // The name is the first comma field without quotes: "P200",1 gives P200.
    const QString name = QString(pipettor.split(u',').at(0)).remove(u'"');
    // Whole names only: a name that is part of a longer allowed name is not allowed.
    const QStringList allowed = oFields.Value(kPipettorsField).toString().split(u',');
    const bool listed = std::any_of(allowed.begin(), allowed.end(), [&](const QString &type) {
      // Splitting an empty list gives one empty entry. Skipping it keeps a missing pipettor name
      // from matching an empty selection.
      return !type.isEmpty() && type.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (!listed)
      AddFailure(failText, PipettorFailText(name));
  }
  oFields.Valid = failText.isEmpty();
  oFields.FailText = failText;
  return oFields.Valid;
}

} // namespace mainsequence
