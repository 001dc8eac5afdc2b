#include "ondemandmodule.h"

#include "ondemand/ondemand.h"

#include <QDir>
#include <QLibrary>

namespace durivo {

namespace {

// The entry point of the module in programFolder; null with the reason when it cannot be had. A loaded
// module stays loaded (QLibrary's destructor does not unload), so it is loaded once.
template <typename TEntry>
TEntry Entry(const QString& programFolder, const char* name, QString* error)
{
    QLibrary module(QDir(programFolder).filePath(QLatin1String(kOnDemandModuleName)));
    const auto entry = reinterpret_cast<TEntry>(module.resolve(name));
    if (!entry && error)
        *error = module.errorString();
    return entry;
}

} // namespace

TUpdateCheckerBase* NewUpdateChecker(const QString& programFolder, QObject* parent, QString* error)
{
    const auto entry = Entry<TNewUpdateCheckerEntry>(programFolder, kNewUpdateCheckerEntry, error);
    return entry ? entry(parent) : nullptr;
}

bool WriteDiagnosticsBundleOnDemand(const QString& programFolder, const QString& zipPath,
                                    const TDiagnosticsBundle& bundle, const QString& scratchParent, QString* error)
{
    const auto entry = Entry<TWriteDiagnosticsBundleEntry>(programFolder, kWriteDiagnosticsBundleEntry, error);
    return entry && entry(zipPath, bundle, scratchParent, error);
}

} // namespace durivo
