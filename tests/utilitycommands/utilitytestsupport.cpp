/*
 * Makes the inputs that the utility command tests share: an instrument file in the test's data
 * folder, and run lists filled by hand in place of a real run. WriteInstrument has to run before
 * the code under test reads its configuration. AddQuery and AddEntry both put a record without
 * form or parent into the caller's run list and return it, so a test can check afterwards what a
 * command changed in it.
 */
#include "utilitytestsupport.h"

#include "cmdfields.h"
#include "fields.h"
#include "testsupport.h"

#include <QDir>

namespace utiltest {

void WriteInstrument(bool xAxis, bool head, const QString &extra) {
  QString text =
      QStringLiteral("[Modules]\n"
                     "KVXExcluded=0\n"
                     "[DeviceType]\n"
                     "Installed=1\n"
                     "Item1=\"Test XY\",%1,\"XY\"\n"
                     "[CageType]\n"
                     "Installed=1\n"
                     "Item1=\"96 Module\",MICROTITER,0,0,1,1800,0,2400,2600,400,3200\n"
                     "[Device_Type1_Cage1]\n"
                     "Axis1=\"X\",0.01,50,8000,6000,-100,30500,29800,1,1,1,1,1,1,0\n"
                     "Axis2=\"Y\",0.01,50,8000,6000,-100,24500,23800,1,1,1,1,1,1,1500\n"
                     "Axis3=\"Z\",0.005,1,2000,1000,-100,24000,22000,1,1,1,1,-1,1,400\n"
                     "Axis4=\"S\",0.002,1,1000,500,-50,30000,28500,1,1,1,1,-1,1,0\n"
                     "Axis5=\"SDX\",1,20,3000,2000,-1,280,22000,1,1,1,1,1,1,5\n"
                     "Axis6=\"SDY\",1,20,3000,2000,-1,110,8600,1,1,1,1,1,1,5\n"
                     "[HeadType]\n"
                     "Installed=%2\n"
                     "Item1=\"96 Channel Head\",MICROTITER,1,200,10,96,4.5,0,0,0,0,0,300,0,0,0,96_CH,0,\"\",0,0\n")
          .arg(xAxis ? 1 : 0)
          .arg(head ? 1 : 0);
  // Appended after the arg() calls, so a percent sign followed by a digit in `extra` is not taken
  // for a place marker.
  text += extra;
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  testsupport::WriteFile(QDir(testsupport::DataDir()).filePath(QStringLiteral("Pellion.ini")), text.toLatin1());
}

std::shared_ptr<Fields> AddQuery(CmdFields &runList, bool getQuery, bool postQuery) {
  auto query = runList.AddFields(nullptr, QString(), QStringLiteral("QUERY"));
  query->Add(false, QStringLiteral("HIDDEN:CheckPostQuery"));
  query->Add(getQuery, QStringLiteral("HIDDEN:GetQuery"));
  query->Add(postQuery, QStringLiteral("HIDDEN:PostQuery"));
  query->Add(false, QStringLiteral("HIDDEN:FailQuery"));
  query->Add(false, QStringLiteral("HIDDEN:IgnoreQuery"));
  // These fields start at 7, and the speeds below at 99, so a command that resets one to 0 can be
  // told from one that leaves it alone.
  for (const char *key : {"HIDDEN:Position", "HIDDEN:StageRiserType", "HIDDEN:PlateType", "HIDDEN:Volume"})
    query->Add(QVariant::fromValue(qint16(7)), QString::fromLatin1(key));
  query->Add(false, QStringLiteral("HIDDEN:LowerStageLocked"));
  for (const char *key :
       {"HIDDEN:SSpeed", "HIDDEN:ZSpeed", "HIDDEN:XSpeed", "HIDDEN:YSpeed", "HIDDEN:SDXSpeed", "HIDDEN:SDYSpeed"})
    query->Add(QVariant::fromValue(qint32(99)), QString::fromLatin1(key));
  return query;
}

std::shared_ptr<Fields> AddEntry(CmdFields &runList, const QString &key,
                                 std::initializer_list<std::pair<const char *, QVariant>> fields) {
  auto entry = runList.AddFields(nullptr, QString(), key);
  // The pairs read name first, while Fields::Add takes the value first.
  for (const auto &[name, value] : fields)
    entry->Add(value, QString::fromLatin1(name));
  return entry;
}

} // namespace utiltest
