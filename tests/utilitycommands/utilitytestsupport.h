#pragma once
// A small instrument for the utility command tests, and run lists with their
// run-state record.

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <utility>

class CmdFields;
class Fields;

namespace utiltest {

// Writes Pellion.ini into the test's data folder: one device (X axis per
// `xAxis`), a microtiter module with axes S (speeds 1..1000, sign -1), Z
// (1..2000), Y (lock position 1500), X, SDX, SDY, and a head whose ready
// position is 10 x 4.5 x -1 + 300 = 255 (none when `head` is false).
// `extra` is appended as it stands.
void WriteInstrument(bool xAxis = true, bool head = true, const QString &extra = QString());

// The run-state record "QUERY" as the run plug-in makes it, with the pass
// flags: GetQuery and PostQuery as given.
std::shared_ptr<Fields> AddQuery(CmdFields &runList, bool getQuery = false, bool postQuery = false);
// A run-list entry with the given fields.
std::shared_ptr<Fields> AddEntry(CmdFields &runList, const QString &key,
                                 std::initializer_list<std::pair<const char *, QVariant>> fields);

} // namespace utiltest
