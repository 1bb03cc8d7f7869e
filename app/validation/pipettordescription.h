#pragma once
// The short text naming the installed pipetting head and tips that the main
// window shows in its toolbar ("P200 head / 200 uL tips").

#include <QString>

// Reads the instrument configuration file <moduleName>.ini of the settings
// folder; "" when there is no such file name.
QString GetPipettorDescription(const QString &moduleName);
