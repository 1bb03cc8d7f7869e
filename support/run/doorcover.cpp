#include "doorcover.h"

namespace doorcover {

bool DoorOpen(const QString &doorReply) { return doorReply.contains(QStringLiteral("DOOR_SENSOR=OPEN")); }

bool CoverOpen(const QString &shieldReply) { return shieldReply.contains(QStringLiteral("SAFETY_SHIELD=OPEN")); }

QString Problem(bool doorOpen, bool coverOpen) {
  if (doorOpen && coverOpen)
    return QStringLiteral("Error: Safety cover and door are open");
  if (doorOpen)
    return QStringLiteral("Error: Door is open");
  if (coverOpen)
    return QStringLiteral("Error: Safety cover is open");
  return {};
}

} // namespace doorcover
