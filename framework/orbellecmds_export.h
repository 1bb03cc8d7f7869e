/*
 * Exports marked classes while the library is built, imports them otherwise.
 */
#pragma once
#include <QtCore/qglobal.h>

#if defined(ORBELLE_CMDS_LIBRARY)
#define ORBELLE_CMDS_EXPORT Q_DECL_EXPORT
#else
#define ORBELLE_CMDS_EXPORT Q_DECL_IMPORT
#endif
