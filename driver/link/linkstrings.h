#pragma once
// The link's texts in the driver's language table.

#include <QString>

namespace linkstrings {
// Message 403: "Aborted".
QString Aborted();
// Message 418: "ACK timeout".
QString AckTimeout();
} // namespace linkstrings
