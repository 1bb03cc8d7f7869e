#include "mnemonics.h"

#include "accesskeys.h"

namespace mnemonics {

QStringList Unique(const QStringList &captions) { return accesskeys::Unique(captions); }

} // namespace mnemonics
