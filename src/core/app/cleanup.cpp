/*
 * Removes files directly inside one folder, either by a fixed set of extensions or by a wildcard.
 * Subfolders are not entered.
 */
#include "cleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace durivo {

bool ClearTempFolder(const QString& appDataFolder, QString* error)
{
    QDir dir(appDataFolder);
    // Checked first because listing a missing folder would just give no entries and look like
    // success.
    if (!dir.exists()) {
        if (error)
            *error = QStringLiteral("folder %1 does not exist").arg(appDataFolder);
        return false;
    }
    // Compared in lower case with the part after the last dot, so "a.log.MBTREE" matches as
    // "mbtree".
    static const QStringList kExtensions = {QStringLiteral("log"), QStringLiteral("mbtree"),
                                            QStringLiteral("temp"), QStringLiteral("tmp")};
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : entries)
        if (kExtensions.contains(fi.suffix().toLower()))
            QFile::remove(fi.absoluteFilePath());
    return true;
}

int DeleteFilesByMask(const QString& folder, const QString& mask)
{
    QDir dir(folder);
    int n = 0;
    for (const QFileInfo& fi : dir.entryInfoList({mask}, QDir::Files | QDir::Hidden))
        if (QFile::remove(fi.absoluteFilePath()))
            ++n;
    return n;
}

} // namespace durivo
