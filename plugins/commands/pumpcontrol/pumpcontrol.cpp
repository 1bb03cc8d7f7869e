#include "pumpcontrol.h"

#include "cmdfields.h"
#include "currentrecords.h"
#include "fields.h"
#include "inihelper.h"
#include "listhelpers.h"
#include "pumprecords.h"
#include "rangerule.h"
#include "runstate.h"

namespace pumpcontrol {

namespace {
const QString kReply = QStringLiteral("HIDDEN:QuerySTATUS RESERVOIR");

QString Line(const QString &text) { return text + QStringLiteral("\r\n"); }
} // namespace

qint16 PumpItem(const QString &caption) { return FindIniItemIndex(QStringLiteral("PumpControl"), caption, 0); }

QString SummaryText(const Fields &command, const QString &title) {
  return title + QStringLiteral(": ") + VariantText(command.Value(QStringLiteral("cboPump")));
}

QString Execute(CmdFields &runList, const QString &key, RunState &state) {
  const auto entry = runList.Item(key);
  const QString caption = entry ? VariantText(entry->Value(QStringLiteral("cboPump"))) : QString();
  const PumpRecord pump = ReadPumpRecord(QString::number(PumpItem(caption)), QString());
  const QString device = QStringLiteral("PUMP_") + QString::number(pump.Number);
  const QString empty =
      IniHelper().ReadValue(QStringLiteral("Settings_PumpControl"), QStringLiteral("SensorStatusEmpty"),
                            DefaultInstrumentFile(), QStringLiteral("CLOSED"));
  const auto query = runstate::Query(runList);
  const auto flag = [&](const char *name) { return runstate::FieldIsTrue(query, QString::fromLatin1(name)); };
  const auto set = [&](const char *name, bool value) {
    runstate::SetQueryValue(runList, QString::fromLatin1(name), value);
  };

  if (flag("HIDDEN:GetQuery")) {
    set("HIDDEN:GetQuery", false);
    return {};
  }
  if (flag("HIDDEN:PostQuery")) {
    if (state.StopSent) {
      set("HIDDEN:PostQuery", false);
      if (entry)
        entry->Remove(kReply);
      return {};
    }
    if (!entry || !entry->Item(kReply))
      return Line(QStringLiteral("STATUS RESERVOIR"));
    const QString reply = VariantText(entry->Value(kReply));
    const bool withinLimit = state.FillStart.isValid() && double(state.FillStart.elapsed()) < pump.TimeLimit * 1000.0;
    set("HIDDEN:PostQuery", true);
    if (reply.contains(empty) && withinLimit)
      return Line(QStringLiteral("STATUS RESERVOIR"));
    state.StopSent = true;
    return Line(QStringLiteral("STOP ") + device) +
           Line(QStringLiteral("SET_DIR ") + device + QStringLiteral(" REVERSE")) +
           Line(QStringLiteral("START ") + device) + Line(QStringLiteral("STATUS ALL")) +
           Line(QStringLiteral("STOP ") + device);
  }
  if (flag("HIDDEN:CheckPostQuery")) {
    set("HIDDEN:PostQuery", true);
    return {};
  }

  const QString speed = entry ? VariantText(entry->Value(QStringLiteral("hsbSpeed"))) : QString();
  const QString text = Line(QStringLiteral("SET_SPEED ") + device + u' ' + speed) +
                       Line(QStringLiteral("SET_DIR ") + device + QStringLiteral(" FORWARD")) +
                       Line(QStringLiteral("START ") + device);
  state.FillStart.start();
  state.StopSent = false;
  return text;
}

bool ValidatePumpControl(Fields &command) {
  if (RefuseUnusableNumbers(command))
    return false;
  const QString caption = VariantText(command.Value(QStringLiteral("cboPump")));
  if (PumpItem(caption) == 0) {
    command.FailText = QStringLiteral("Pump \"") + caption + QStringLiteral("\" is not configured.\r\n");
    command.Valid = false;
    return false;
  }
  command.FailText.clear();
  command.Valid = true;
  return true;
}

} // namespace pumpcontrol
