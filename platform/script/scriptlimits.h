#pragma once
// The largest values that pass between a script engine and the control:
// anything larger fails the call instead of taking all memory on its way.

#include <QtGlobal>

namespace scriptlimits {
constexpr qint64 kMaxTextLength = qint64(1) << 25; // characters of one text
constexpr qint64 kMaxArrayItems = qint64(1) << 22; // items of one array
constexpr int kMaxDepth = 64;                      // arrays within arrays
constexpr int OutOfMemory = 7;                     // the error number of a value beyond them
} // namespace scriptlimits
