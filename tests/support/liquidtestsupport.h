#pragma once
// What the tests of the liquid commands (Aspirate, Dispense, Mix) share: the
// installed Pellion.ini they change key by key, the pass flags of "QUERY",
// and entries built from a command's defaults, its field table's captions
// and the fields a test gives.

#include "cmdfields.h"
#include "fields.h"
#include "inihelper.h"
#include "testsupport.h"

#include <QDir>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <utility>

namespace liquidtest {

using FieldValues = std::initializer_list<std::pair<const char *, QVariant>>;

// Sets one key of the Pellion.ini in the test's data folder.
inline void SetIni(const QString &section, const QString &key, const QString &value) {
  IniHelper().WriteValue(section, key, QDir(testsupport::DataDir()).filePath(QStringLiteral("Pellion.ini")), value);
}
// The device with or without a slider; the microtiter (1) or serial-dilute (2) module.
inline void UseSlider(bool slider) {
  SetIni("DeviceType", "Item1", slider ? "\"Test Device\",-1,\"XY\"" : "\"Test Device\",0,\"XY\"");
}
inline void UseModule(int module) { SetIni("CageType", "Installed", QString::number(module)); }

// Sets the pass flags of "QUERY".
inline void SetPass(CmdFields &runList, bool getQuery, bool postQuery) {
  const auto query = runList.Item(QStringLiteral("QUERY"));
  query->SetValue("HIDDEN:GetQuery", getQuery);
  query->SetValue("HIDDEN:PostQuery", postQuery);
}

// Entry `key` holding `base` with the captions of `table`, then `fields` set
// (added when new).
template <class Table>
std::shared_ptr<Fields> AddEntry(CmdFields &runList, const QString &key, FieldValues base, const Table &table,
                                 FieldValues fields) {
  auto entry = runList.AddFields(nullptr, QString(), key);
  for (const auto &[name, value] : base)
    entry->Add(value, QString::fromLatin1(name));
  for (const auto &row : table)
    entry->Item(row.Key)->Caption = row.Caption;
  for (const auto &[name, value] : fields)
    if (!entry->SetValue(QString::fromLatin1(name), value))
      entry->Add(value, QString::fromLatin1(name));
  return entry;
}

} // namespace liquidtest
