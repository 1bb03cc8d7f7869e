#include "mixtestsupport.h"

#include "mix/mix.h"

#include "cmdfields.h"
#include "fields.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QDir>

namespace mixtest {

QString InstallInstrument() { return testsupport::CopyFixture(QStringLiteral("mix/Pellion.ini")); }

void SetIni(const QString &section, const QString &key, const QString &value) {
  IniHelper().WriteValue(section, key, QDir(testsupport::DataDir()).filePath(QStringLiteral("Pellion.ini")), value);
}

void UseSlider(bool slider) {
  SetIni("DeviceType", "Item1", slider ? "\"Test Device\",-1,\"XY\"" : "\"Test Device\",0,\"XY\"");
}

void UseModule(int module) { SetIni("CageType", "Installed", QString::number(module)); }

std::shared_ptr<Fields> AddQuery(CmdFields &runList, const QString &plate) {
  auto query = runList.AddFields(nullptr, QString(), QStringLiteral("QUERY"));
  query->Add(false, "HIDDEN:CheckPostQuery");
  query->Add(false, "HIDDEN:GetQuery");
  query->Add(false, "HIDDEN:PostQuery");
  query->Add(false, "HIDDEN:FailQuery");
  query->Add(false, "HIDDEN:IgnoreQuery");
  query->Add(QStringLiteral("1"), "HIDDEN:Position");
  query->Add(QStringLiteral("0"), "HIDDEN:StageRiserType");
  query->Add(plate, "HIDDEN:PlateType");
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
      {"txtMixCycles", 2.0},
      {"txtMixVolume", 50.0},
      {"chkBlowOut", true},
      {"cboAspirateHeight", 2},
      {"cboDispenseHeight", 4},
      {"txtBlowOut", 10.0},
      {"chkTipTouch", true},
      {"cboTipTouch", 5},
      {"VALIDATE:Register1", QVariant::fromValue(qint16(0))},
      {"VALIDATE:Register2", QVariant::fromValue(qint16(0))},
      {"VALIDATE:Register4", QVariant::fromValue(qint16(0))},
  };
  for (const auto &[name, value] : base)
    entry->Add(value, QString::fromLatin1(name));
  for (const mix::FieldRow &row : mix::FieldTable())
    entry->Item(row.Key)->Caption = row.Caption;
  for (const auto &[name, value] : fields)
    if (!entry->SetValue(QString::fromLatin1(name), value))
      entry->Add(value, QString::fromLatin1(name));
  return entry;
}

} // namespace mixtest
