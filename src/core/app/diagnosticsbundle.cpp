// Apart from the log files: the bundle is a zip archive, and only a program that writes one links the
// zip library.
#include "cleanup.h"
#include "logfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace durivo {

// Gathers the logs, settings file and picture as pairs of entry name and source path, then zips
// them. The first failed step ends the work before zipPath is touched.
bool WriteDiagnosticsBundle(const QString& zipPath, const TDiagnosticsBundle& bundle, const QString& scratchParent,
                            QString* error)
{
    if (!QDir().mkpath(scratchParent)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1.").arg(scratchParent);
        return false;
    }
    QString parent = scratchParent;
    if (!parent.endsWith(u'/'))
        parent += u'/';
    // The X's are replaced by a unique suffix. The folder and its contents are deleted when this
    // object goes out of scope, on each return path, so it must outlive the WriteZipArchive call.
    const QTemporaryDir scratch(parent + QStringLiteral("logs-XXXXXX"));
    if (!scratch.isValid()) {
        if (error)
            *error = scratch.errorString();
        return false;
    }
    const QString folder = scratch.path() + u'/';
    QList<QPair<QString, QString>> entries;
    for (const auto& [name, lines] : bundle.Logs) {
        if (!WriteLogFile(folder + name, lines, error))
            return false;
        entries.append({name, folder + name});
    }
    // A missing settings file is left out of the bundle and does not count as a failure.
    if (!bundle.SettingsFile.isEmpty() && QFileInfo::exists(bundle.SettingsFile))
        entries.append({QStringLiteral("info.dat"), bundle.SettingsFile});
    if (!bundle.Picture.isEmpty()) {
        const QString picture = folder + QStringLiteral("ss.jpg");
        QSaveFile f(picture);
        // QSaveFile puts the data under its final name only on commit, so a short write leaves no
        // partial picture.
        if (!f.open(QIODevice::WriteOnly) || f.write(bundle.Picture) != bundle.Picture.size() || !f.commit()) {
            if (error)
                *error = QStringLiteral("Cannot write %1: %2").arg(picture, f.errorString());
            return false;
        }
        entries.append({QStringLiteral("ss.jpg"), picture});
    }
    return WriteZipArchive(zipPath, entries, error);
}

} // namespace durivo
