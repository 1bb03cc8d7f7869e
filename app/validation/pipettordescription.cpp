/*
 * Builds the text from numbered lists in the settings: the Installed number of a section picks its
 * ItemN entry, whose first comma-separated field is shown. Without a head setting, the default
 * Pipettor entry alone gives the text.
 */
#include "validation/pipettordescription.h"

#include "appdata.h"
#include "conversions.h"
#include "inihelper.h"

namespace {

// The number of a setting, 0 when it is none.
qint16 NumberOf(const QString &text) { return conv::ToInt16(conv::LeadingNumber(text)).value_or(0); }

// The first field of a list item, without its quotes.
QString FirstField(const IniHelper &ini, const QString &section, int item, const QString &file) {
  QString value = ini.ReadValue(section, QStringLiteral("Item") + QString::number(item), file, QString());
  // An entry "P200 head",200 comes back as P200 head.
  value.remove(u'"');
  return value.section(u',', 0, 0);
}

} // namespace

QString GetPipettorDescription(const QString &moduleName) {
  if (!IsPlainFileName(moduleName + QStringLiteral(".ini")))
    return {};
  const QString file = AppDataFile(moduleName + QStringLiteral(".ini"));
  if (file.isEmpty())
    return {};
  const IniHelper ini;
  const QString installed = ini.ReadValue(QStringLiteral("HeadType"), QStringLiteral("Installed"), file, QString());
  // Only an absent or empty setting takes this path; a written 0 goes on and reads as no head.
  if (installed.isEmpty()) {
    const qint16 pipettor =
        NumberOf(ini.ReadValue(QStringLiteral("Pipettor"), QStringLiteral("Default"), file, QString()));
    return FirstField(ini, QStringLiteral("Pipettor"), pipettor, file);
  }
  const qint16 head = NumberOf(installed);
  const QString headText =
      head == 0 ? QStringLiteral("No pipette head installed") : FirstField(ini, QStringLiteral("HeadType"), head, file);
  const qint16 tip = NumberOf(ini.ReadValue(QStringLiteral("TipType"), QStringLiteral("Installed"), file, QString()));
  // A missing, non-numeric or zero tip setting ends up here, and the head text is still kept.
  if (tip == 0)
    return headText + QStringLiteral(" / No tips installed");
  return headText + QStringLiteral(" / ") + FirstField(ini, QStringLiteral("TipType"), tip, file);
}
