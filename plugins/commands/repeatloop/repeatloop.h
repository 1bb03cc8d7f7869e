#pragma once
// The logic of Group Commands: a loop that lays out its selected children
// once per iteration, its node text and its validation.

#include <QString>
#include <optional>

class CmdFields;
class Fields;
class ICmds;

namespace repeatloop {

inline const QString kTitleField = QStringLiteral("txtTitle");
inline const QString kCountField = QStringLiteral("txtLoop");
inline const QString kResetField = QStringLiteral("chkResetCounter");
inline const QString kResetCaption = QStringLiteral("Reset counters when max iterations reached");

// The loop's count as a 16-bit whole number; nothing when the record has no
// count or it is not a number in that range.
std::optional<qint16> ReadCount(const Fields &loop);

// "<title>" or "<title> (<count> <iterations>)" for more than one iteration;
// a title of blanks shows the command's title instead.
QString NodeText(const QString &commandTitle, const QString &titleText, const QString &countText,
                 const QString &iterationsCaption);

// The count must lie in 0 to 32767. With bAutoCorrect a count out of range
// is corrected and checked again; the record is valid only when the check
// then passes. The result is True only when nothing had to be reported.
bool Validate(Fields &oFields, bool bAutoCorrect);

// Why the loop may not be laid out with the count it holds: a count below
// the range, "<caption> \"<count>\" too low (0 - 32767)", named with its
// value as an unusable count is. "" when the count is in range (or cannot
// be read at all, which the layout reports itself).
QString CountRefusal(const Fields &loop);

// Lays out the loop: the reset flag takes the loop's option (the caller's
// variable), each iteration adds the selected children in document order,
// and the flag is False after every iteration. A count that cannot be read
// adds a failing entry for the loop instead.
void Expand(ICmds *oIcmds, CmdFields &oCmdFields, CmdFields &oChildCmdFields, const QString &sKey, bool &bResetHidden);

} // namespace repeatloop
