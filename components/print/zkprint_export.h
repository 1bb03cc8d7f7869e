/*
 * Exports the print classes where ZKPRINT_LIBRARY is defined, imports them elsewhere.
 */
#pragma once
#include <QtCore/qglobal.h>

#if defined(ZKPRINT_LIBRARY)
#define ZKPRINT_EXPORT Q_DECL_EXPORT
#else
#define ZKPRINT_EXPORT Q_DECL_IMPORT
#endif
