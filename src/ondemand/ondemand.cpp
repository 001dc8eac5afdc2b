/*
 * Exports two entry points with C linkage, so that a loader finds them by their plain names, and
 * forwards each to the C++ code behind it.
 */
#include "ondemand.h"

#include "core/app/updatecheck.h"

#include <type_traits>

using namespace durivo;

extern "C" {

Q_DECL_EXPORT TUpdateCheckerBase* DurivoNewUpdateChecker(QObject* parent)
{
    return new TUpdateChecker(parent);
}

Q_DECL_EXPORT bool DurivoWriteDiagnosticsBundle(const QString& zipPath, const TDiagnosticsBundle& bundle,
                                                const QString& scratchParent, QString* error)
{
    return WriteDiagnosticsBundle(zipPath, bundle, scratchParent, error);
}

} // extern "C"

// Looking up a symbol by name checks no types, so a signature that drifts from the pointer types
// in the header must fail here, at build time.
static_assert(std::is_same_v<decltype(&DurivoNewUpdateChecker), TNewUpdateCheckerEntry>);
static_assert(std::is_same_v<decltype(&DurivoWriteDiagnosticsBundle), TWriteDiagnosticsBundleEntry>);
