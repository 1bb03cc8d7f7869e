#pragma once
// Turns the lock password of a sequence file into its stored text and back.

#include "orbellecmds_export.h"

#include <QString>

class ORBELLE_CMDS_EXPORT PasswordCodec {
public:
  virtual ~PasswordCodec();
  virtual QString Encode(const QString &password);
  virtual QString Decode(const QString &stored);
};
