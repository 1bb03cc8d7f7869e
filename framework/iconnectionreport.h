#pragma once
// What a link to the instrument learnt when it last opened its port. A user
// of IMachineControl reaches it with dynamic_cast; a link without it has
// nothing to report.

#include "orbellecmds_export.h"

#include <QString>

class ORBELLE_CMDS_EXPORT IConnectionReport {
public:
  virtual ~IConnectionReport();
  // Why the last opening did not learn the fitted hardware (a query left
  // unanswered or answered with something unexpected, a setting that cannot
  // be used); "" when it did.
  virtual QString ConnectionFault() const = 0;
};

// The fault of a link, "" for a link that reports none.
template <class Link> QString ConnectionFaultOf(const Link &link) {
  const auto *report = dynamic_cast<const IConnectionReport *>(&link);
  return report ? report->ConnectionFault() : QString();
}
