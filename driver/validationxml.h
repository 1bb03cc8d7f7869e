#pragma once
// The settings a sequence depends on, as XML elements for the sequence file:
// one <inifile> element per [Validation] item of Pellion.ini, holding the
// current value of the setting it names.

#include <QString>

namespace pellion {

// Items "inifilename,section,key,paramindex,message", Item1, Item2, ... up
// to the first empty one. Every item gives a complete element: a missing
// field reads as empty, and a setting that cannot be had (a file name that
// is not a plain name in the data folder, a paramindex that is not a whole
// number within the value's fields) gives an empty value.
QString ValidationXML();

// Text with the characters XML reserves written as entities.
QString XmlEscaped(const QString &text);

} // namespace pellion
