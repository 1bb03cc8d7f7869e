#pragma once
// Access keys of a menu's items, one letter each and no two alike: an item
// whose letter another item before it took (or that has none, as the
// captions of add-in tools come) gets the first letter of its caption that
// is still free, a word's first letter before the others; one with no free
// letter keeps its caption without an access key.

#include <QStringList>

namespace mnemonics {

QStringList Unique(const QStringList &captions);

// A list entry as desktop programs number theirs (recent files, open
// windows): "&1 " to "&9 " before the caption, "1&0 " for the tenth, the
// number alone after that; an "&" of the caption (a path's, a title's)
// shows as itself.
QString Numbered(int number, const QString &caption);

} // namespace mnemonics
