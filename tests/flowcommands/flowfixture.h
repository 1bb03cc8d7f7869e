#pragma once
// Settings files and small helpers the flow-command tests share.

#include "cmdfields.h"
#include "fields.h"

#include <QString>
#include <QStringList>
#include <ostream>

namespace flowtest {

// Orbelle.ini naming the driver module, and a Pellion.ini with device,
// module, nest, head and tip types and the axes of device 1 with module 2.
void WriteInstrumentFiles(const QString &deviceModule = QStringLiteral("Pellion"));

QStringList FieldKeys(const Fields &record);

} // namespace flowtest

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << list.join(", ").toStdString(); }
