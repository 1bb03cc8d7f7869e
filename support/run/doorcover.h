#pragma once
// The instrument's door and safety cover as its sensor replies report them
// ("STATUS DOOR", "STATUS SHIELD"), and the words that tell the operator
// which of them is open.

#include <QString>

namespace doorcover {

QString DoorQuery();
QString CoverQuery();

bool DoorOpen(const QString &doorReply);
bool CoverOpen(const QString &shieldReply);

// "Error: Door is open", "Error: Safety cover is open" or "Error: Safety
// cover and door are open"; empty when both are closed.
QString Problem(bool doorOpen, bool coverOpen);

} // namespace doorcover
