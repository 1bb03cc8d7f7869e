/*
 * Builds the two status queries, reads each reply by text search and turns both results into one
 * message, keeping no state between calls.
 */
#include "doorcover.h"

#include "instrumenttext.h"

namespace doorcover {

QString DoorQuery() { return instrument::Status(QStringLiteral("DOOR")); }

QString CoverQuery() { return instrument::Status(QStringLiteral("SHIELD")); }

bool DoorOpen(const QString &doorReply) { return doorReply.contains(QStringLiteral("DOOR_SENSOR=OPEN")); }

bool CoverOpen(const QString &shieldReply) { return shieldReply.contains(QStringLiteral("SAFETY_SHIELD=OPEN")); }

QString Problem(bool doorOpen, bool coverOpen) {
  // Tested first, since either single test below would return with only one of the two named.
  if (doorOpen && coverOpen)
    return QStringLiteral("Error: Safety cover and door are open");
  if (doorOpen)
    return QStringLiteral("Error: Door is open");
  if (coverOpen)
    return QStringLiteral("Error: Safety cover is open");
  return {};
}

} // namespace doorcover
