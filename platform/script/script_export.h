/*
 * Makes marked symbols exported where ORBELLE_SCRIPT_LIBRARY is defined and imported everywhere
 * else.
 */
#pragma once
#include <QtCore/qglobal.h>

#if defined(ORBELLE_SCRIPT_LIBRARY)
#define ORBELLE_SCRIPT_EXPORT Q_DECL_EXPORT
#else
#define ORBELLE_SCRIPT_EXPORT Q_DECL_IMPORT
#endif
