/*
 * Marks symbols as exported while the library is built, imported elsewhere.
 */
#pragma once
#include <QtCore/qglobal.h>

#if defined(ORBELLE_PLATFORM_LIBRARY)
#define ORBELLE_PLATFORM_EXPORT Q_DECL_EXPORT
#else
#define ORBELLE_PLATFORM_EXPORT Q_DECL_IMPORT
#endif
