/*
 * Writes the settings files that the flow-command tests run against and lists a record's field
 * keys for comparison. Orbelle.ini names the driver module, Pellion.ini describes that instrument
 * and Generic.ini lists pipettors. The files are written first and the settings cache is dropped
 * last, so that the next read sees the new contents. The tests build their expected commands,
 * registers and limits from the values written here, so a change to one of them changes those
 * results too.
 */
#include "flowfixture.h"

#include "inihelper.h"
#include "testsupport.h"

namespace flowtest {

void WriteInstrumentFiles(const QString &deviceModule) {
  const QString dir = testsupport::DataDir();
  testsupport::WriteFile(dir + "/Orbelle.ini", ("[Objects]\nConnect=" + deviceModule + "\n").toUtf8());
  // Installed is the number of an item, counted from 1: CageType 2 is "Serial Dilute". A section
  // such as Device_Type1_Cage2 joins the device and module numbers in the same way.
  testsupport::WriteFile(dir + "/Pellion.ini",
                         "[DeviceType]\n"
                         "Installed=1\n"
                         "Item1=\"Pellion One\",1\n"
                         "Item2=\"Pellion Two\",1\n"
                         "[CageType]\n"
                         "Installed=2\n"
                         "Item1=\"Single\",PLAIN\n"
                         "Item2=\"Serial Dilute\",SERIALDILUTE\n"
                         "Item3=\"Microtiter\",MICROTITER\n"
                         "[NestType]\n"
                         "Installed=1\n"
                         "Item1=\"Nest 8\",NEST8\n"
                         "Item2=\"Nest 12\",NEST12\n"
                         "[HeadType]\n"
                         "Installed=1\n"
                         "Item1=\"SD 8 channel\",SERIALDILUTE,1,200,10,8,48,0,0,0,0,0,100,0,0,0,8_CH\n"
                         "Item2=\"SD single\",SERIALDILUTE,1,200,10,1,48,0,0,0,0,0,100,0,0,0,1_CH_SHORT\n"
                         "Item3=\"MT 96\",MICROTITER,2,250,12,96,48,0,0,0,0,0,100,0,0,0,96_CH\n"
                         "Item4=\"SD 12 channel\",SERIALDILUTE,1,200,10,12,48,0,0,0,0,0,100,0,0,0,12_CH\n"
                         "[TipType]\n"
                         "Installed=1\n"
                         "Item1=\"SD tip 300\",SERIALDILUTE,5,300,0,0,0,0,0,0,0,0,0,0,1,1,1,1\n"
                         "Item2=\"SD tip no 8\",SERIALDILUTE,5,300,0,0,0,0,0,0,0,0,0,0,1,1,0,1\n"
                         "Item3=\"MT tip\",MICROTITER,1,200,0,0,0,0,0,0,0,0,1,0,0,0,0,0\n"
                         "Item4=\"Short tip\",SERIALDILUTE,5,300\n"
                         "[Device_Type1_Cage2]\n"
                         "Axis1=X,0,0,1000\n"
                         "Axis2=Y,0,0,1000\n"
                         "Axis3=S,0,0,400\n"
                         "[Device_Type1_Cage3]\n"
                         "Axis1=S,0,0,401.5\n"
                         "[Settings_MainSequence]\n"
                         "PreinstalledHead=1\n"
                         "PreinstalledTip=1\n"
                         "[Modules]\n"
                         "KVXExcluded=0\n");
  testsupport::WriteFile(dir + "/Generic.ini", "[Pipettor]\n"
                                               "Default=\"P200\",1\n"
                                               "Item1=\"P20\",1\n"
                                               "Item2=\"P200\",1\n"
                                               "Item3=\"P2000\",1\n");
  // Without this, values cached from an earlier test's files could still be returned.
  IniHelper::ClearCache();
}

// Keys come in the record's own order, so a comparison also checks the order in which fields were
// added.
QStringList FieldKeys(const Fields &record) {
  QStringList keys;
  for (const auto &field : record)
    keys.append(field->Key);
  return keys;
}

} // namespace flowtest
