#pragma once
// One named value of a command.

#include "orbellecmds_export.h"

#include <QString>
#include <QVariant>

class ORBELLE_CMDS_EXPORT Field final {
public:
  // The field's name; for edited values the name of the control showing it.
  QString Key;
  // String, 16-bit integer (qint16), 32-bit integer, bool, date, double or
  // float: the types a sequence file holds.
  QVariant Value;
  // The label of the value, used when a sequence is printed.
  QString Caption;
  // Not held by the older file format.
  bool PostXML = false;
};
