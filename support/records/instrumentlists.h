#pragma once
// Routines the driver and the command plug-ins share: whether the excluded
// modules of the instrument are left out, and whether a name is listed in a
// list section of Pellion.ini.

#include <QString>
#include <optional>

// [Modules] KVXExcluded of Pellion.ini, "1" when missing. No value when the
// text is not a Boolean: the caller then leaves its own flag as it was.
std::optional<bool> IsKVXExcluded();

// True when one of Item1, Item2, ... of [section] in Pellion.ini (read up to
// the first empty one) is exactly name, letter case included.
bool IsInIniList(const QString &section, const QString &name);
