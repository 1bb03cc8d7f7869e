#include "machinecontrol.h"

MachineControl::MachineControl() = default;
MachineControl::~MachineControl() = default;
