#pragma once
// Calls into the on-demand module of the program folder (ondemand/ondemand.h), loading it on first use.
#include "core/app/logfiles.h"

#include <QString>

class QObject;

namespace durivo {

class TUpdateCheckerBase;

// A new update checker owned by parent; null with the reason when the module cannot be loaded.
TUpdateCheckerBase* NewUpdateChecker(const QString& programFolder, QObject* parent, QString* error);

// WriteDiagnosticsBundle (core/app/logfiles.h) through the module; false with the reason when it cannot be loaded.
bool WriteDiagnosticsBundleOnDemand(const QString& programFolder, const QString& zipPath,
                                    const TDiagnosticsBundle& bundle, const QString& scratchParent, QString* error);

} // namespace durivo
