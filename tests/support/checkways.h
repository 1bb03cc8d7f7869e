#pragma once
// The ways a check box's state changes: a mouse click on its square or
// caption, the space bar, an assistive tool's Toggle or Press, and the
// program. A page must follow every one of them.

class QAbstractButton;

namespace testsupport {

enum class Way { Click, Space, Toggle, Press, Program };
inline constexpr Way kWays[] = {Way::Click, Way::Space, Way::Toggle, Way::Press, Way::Program};

// "a mouse click", "the space bar", ...
const char *WayName(Way way);

// Changes the state of the box (a check box or an option button) the given
// way (the box's window shown); false when the state did not change.
bool ChangeBox(QAbstractButton *box, Way way);

} // namespace testsupport
