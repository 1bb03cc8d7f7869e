#include "aspiratetestsupport.h"

#include "aspirate/aspirate.h"

#include "cmdfields.h"
#include "fields.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QDir>

namespace aspiratetest {

namespace {
QString IniPath() { return QDir(testsupport::DataDir()).filePath(QStringLiteral("Pellion.ini")); }
} // namespace

QString InstallInstrument() { return testsupport::CopyFixture(QStringLiteral("aspirate/Pellion.ini")); }

void SetIni(const QString &section, const QString &key, const QString &value) {
  IniHelper().WriteValue(section, key, IniPath(), value);
}

void UseSlider(bool slider) {
  SetIni("DeviceType", "Item1", slider ? "\"Test Device\",-1,\"XY\"" : "\"Test Device\",0,\"XY\"");
}

void UseModule(int module) { SetIni("CageType", "Installed", QString::number(module)); }

std::shared_ptr<Fields> AddQuery(CmdFields &runList, const QString &position, const QString &riser,
                                 const QString &plate, double volume) {
  auto query = runList.AddFields(nullptr, QString(), QStringLiteral("QUERY"));
  query->Add(false, "HIDDEN:CheckPostQuery");
  query->Add(false, "HIDDEN:GetQuery");
  query->Add(false, "HIDDEN:PostQuery");
  query->Add(false, "HIDDEN:FailQuery");
  query->Add(false, "HIDDEN:IgnoreQuery");
  query->Add(position, "HIDDEN:Position");
  query->Add(riser, "HIDDEN:StageRiserType");
  query->Add(plate, "HIDDEN:PlateType");
  query->Add(volume, "HIDDEN:Volume");
  query->Add(QVariant::fromValue(qint16(0)), "HIDDEN:CurrentS");
  return query;
}

void SetPass(CmdFields &runList, bool getQuery, bool postQuery) {
  const auto query = runList.Item(QStringLiteral("QUERY"));
  query->SetValue("HIDDEN:GetQuery", getQuery);
  query->SetValue("HIDDEN:PostQuery", postQuery);
}

std::shared_ptr<Fields> AddEntry(CmdFields &runList, const QString &key,
                                 std::initializer_list<std::pair<const char *, QVariant>> fields) {
  auto entry = runList.AddFields(nullptr, QString(), key);
  const std::pair<const char *, QVariant> base[] = {
      {"cboLiquidType", "Water"},
      {"chkPreAirGap", false},
      {"txtPreAirGap", 5.0},
      {"optPredefinedHeight", true},
      {"cboAspirateHeight", 1},
      {"optSpecificHeight", false},
      {"cboZAxisOffset", "Above"},
      {"txtZAxisOffset", 0.0},
      {"chkPositionOffset", false},
      {"optPredefinedOffset", true},
      {"cboPredefinedOffset", 1},
      {"optSpecificOffset", false},
      {"cboXAxisOffset", "Left"},
      {"txtXAxisOffset", 0.0},
      {"cboYAxisOffset", "Forward"},
      {"txtYAxisOffset", 0.0},
      {"chkOverstroke", false},
      {"txtOverstroke", 5.0},
      {"txtOverstrokeReturn", 2.0},
      {"txtVolume", 100.0},
      {"chkDwellTime", false},
      {"txtDwellTime", 1.0},
      {"chkTipTouch", false},
      {"cboTipTouch", 1},
      {"chkPostAirGap", false},
      {"txtPostAirGap", 5.0},
      {"VALIDATE:Register1", QVariant::fromValue(qint16(0))},
      {"VALIDATE:Register2", QVariant::fromValue(qint16(0))},
      {"VALIDATE:Register4", QVariant::fromValue(qint16(0))},
  };
  for (const auto &[name, value] : base)
    entry->Add(value, QString::fromLatin1(name));
  for (const aspirate::FieldRow &row : aspirate::FieldTable())
    entry->Item(row.Key)->Caption = row.Caption;
  for (const auto &[name, value] : fields)
    if (!entry->SetValue(QString::fromLatin1(name), value))
      entry->Add(value, QString::fromLatin1(name));
  return entry;
}

} // namespace aspiratetest
