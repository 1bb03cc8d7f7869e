#pragma once
// The link to the instrument over the serial line.

#include "imachinecontrol.h"

#include <memory>

class MachineControl : public IMachineControl {
public:
  MachineControl();
  ~MachineControl() override;
};
