#pragma once
// The short text naming the installed pipetting head and tips, shown in the
// main window's toolbar.

#include <QString>

// Reads <data folder>/<module>.ini: [HeadType] and [TipType] Installed with
// their Item<n>, or, with no head type installed, the [Pipettor] item that
// [Pipettor] Default names. Each text is the first field of its item
// without double quotes.
QString GetPipettorDescription(const QString &sModule);
