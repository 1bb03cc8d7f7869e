#pragma once
// Reading the instrument's answers: one rule for every tool and command that
// takes a value out of a reply such as "DELTA_Z=12".

#include <QString>

namespace instrument {

// The value of a reply: the text after its first "=", or the whole reply
// when it holds none.
QString ReplyValue(const QString &reply);

} // namespace instrument
