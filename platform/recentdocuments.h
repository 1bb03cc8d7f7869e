#pragma once
// The desktop's list of recently used documents: the freedesktop
// "recently-used.xbel" in the XDG data folder, which file pickers and
// desktops read. Sequence files opened or saved are added with their MIME
// type; the entries of other programs are kept as they are, and the file is
// replaced in one step, so a reader never sees half of it.

#include "platform_export.h"

#include <QDateTime>
#include <QString>

namespace recentdocuments {

// The MIME type sequence files are listed with.
ORBELLE_PLATFORM_EXPORT QString SequenceMimeType();

// "recently-used.xbel" in the XDG data folder ($XDG_DATA_HOME, else
// ~/.local/share).
ORBELLE_PLATFORM_EXPORT QString DefaultFile();

// Adds the file at `path` (or, when it is listed already, marks it used
// again) in the list `xbelFile`; false when the list could not be read or
// written (it is then left as it was).
ORBELLE_PLATFORM_EXPORT bool Add(const QString &path, const QString &mimeType, const QString &xbelFile = DefaultFile(),
                                 const QDateTime &when = QDateTime::currentDateTimeUtc());

} // namespace recentdocuments
