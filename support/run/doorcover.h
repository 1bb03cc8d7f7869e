#pragma once
// The instrument's door and safety cover as its sensor replies report them
// ("STATUS DOOR", "STATUS SHIELD"), and the words that tell the operator
// which of them is open.

#include <QString>

namespace doorcover {

inline QString DoorQuery() { return QStringLiteral("STATUS DOOR"); }
inline QString CoverQuery() { return QStringLiteral("STATUS SHIELD"); }

bool DoorOpen(const QString &doorReply);
bool CoverOpen(const QString &shieldReply);

// "Error: Door is open", "Error: Safety cover is open" or "Error: Safety
// cover and door are open"; empty when both are closed.
QString Problem(bool doorOpen, bool coverOpen);

} // namespace doorcover
