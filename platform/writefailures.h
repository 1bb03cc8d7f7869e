#pragma once
// Telling the user that a settings file could not be saved (a full disk, no
// rights), without telling it at every key: a file is reported once, and
// again only after a save of it has succeeded in between.

#include "platform_export.h"

#include <QString>

#include <functional>

namespace writefailures {

using Reporter = std::function<void(const QString &message)>;

// Where a failure is told: the main window shows it in its status bar;
// without a reporter it goes to the standard error.
ORBELLE_PLATFORM_EXPORT void SetReporter(Reporter reporter);
// The outcome of a save of path: the system's reason, or "" when it worked.
ORBELLE_PLATFORM_EXPORT void Note(const QString &path, const QString &reason);

} // namespace writefailures
