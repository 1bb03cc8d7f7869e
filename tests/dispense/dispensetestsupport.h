#pragma once
// Dispense entries for run lists and documents; the instrument and the
// run-state record are those of the Aspirate tests.

#include "../aspirate/aspiratetestsupport.h"

namespace dispensetest {

// A Dispense entry with its captions: well top, no offset, dispense all, no
// dwell, no tip touch; then the given fields set (added when new).
std::shared_ptr<Fields> AddEntry(CmdFields &runList, const QString &key,
                                 std::initializer_list<std::pair<const char *, QVariant>> fields = {});

} // namespace dispensetest
