#pragma once
// What the Wash Tips and Mix commands share on the run side: the answer of a
// main pass whose motor positions cannot all be had.
//
// Such a pass sends nothing: half a wash or half a mix would leave the
// plunger and the tips where the operator does not expect them. The run asks
// "Query fail" with the text; after Ignore the pass gives empty text and the
// command ends without moving anything.

#include <QString>
#include <QStringList>

class CmdFields;

namespace washmix {

// Collects the names of the values that could not be computed, each once,
// in the order first met.
class Missing {
public:
  void Add(const QString &what) {
    if (!names_.contains(what))
      names_ << what;
  }
  bool Any() const { return !names_.isEmpty(); }
  const QStringList &Names() const { return names_; }

private:
  QStringList names_;
};

// "<command> cannot compute its positions: " and the names, separated by ", ".
QString CannotComputeText(const QString &command, const Missing &missing);

// After the operator's Ignore: "" (the operator chose to go on). Otherwise
// refuses (the run asks "Query fail") and gives that text.
QString CannotCompute(const CmdFields &runList, const QString &command, const Missing &missing);

} // namespace washmix
