#pragma once
// The on-demand module beside the program: the code that needs the network or the zip library, which the
// window loads on first use (gui/ondemandmodule.h) so that neither library is loaded at start.
#include "core/app/logfiles.h"
#include "core/app/updatecheckbase.h"

namespace durivo {

inline constexpr char kOnDemandModuleName[] = "libdurivo-ondemand.so";

// Its entry points: a new update checker (owned by parent), and WriteDiagnosticsBundle. The module holds its own
// copy of TUpdateCheckerBase's meta-object: connect to the checker by member-function pointer (the signal indices
// agree) and never qobject_cast it across the boundary.
inline constexpr char kNewUpdateCheckerEntry[] = "DurivoNewUpdateChecker";
using TNewUpdateCheckerEntry = TUpdateCheckerBase* (*)(QObject* parent);
inline constexpr char kWriteDiagnosticsBundleEntry[] = "DurivoWriteDiagnosticsBundle";
using TWriteDiagnosticsBundleEntry = bool (*)(const QString& zipPath, const TDiagnosticsBundle& bundle,
                                              const QString& scratchParent, QString* error);

} // namespace durivo
