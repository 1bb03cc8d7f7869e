/*
 * Exports the progress bar while its library builds; users without ZKPROGRESS_LIBRARY import it.
 */
#pragma once
#include <QtCore/qglobal.h>

#if defined(ZKPROGRESS_LIBRARY)
#define ZKPROGRESS_EXPORT Q_DECL_EXPORT
#else
#define ZKPROGRESS_EXPORT Q_DECL_IMPORT
#endif
