#pragma once
#include "componentfactory.h"

#include <QString>

// What the test modules hand out: their own name and a serial number, so a
// test can tell that each creation gives a fresh object.
class NamedComponent : public Component {
public:
  virtual QString Name() const = 0;
  virtual int Serial() const = 0;
};
