/*
 * Removes leftovers from the working folders with the helpers of cleanup.h. The wider steps are
 * built on the narrower ones, and only the scan of the application-data folder reports failure.
 */
#include "housekeeping.h"

#include "cleanup.h"

#include <QDir>
#include <QFile>

namespace durivo {

bool ClearWorkingFiles(const TWorkingFolders& folders, QString* error)
{
    return ClearTempFolder(folders.AppDataFolder, error);
}

void DeletePreviewPictures(const TWorkingFolders& folders)
{
    DeleteFilesByMask(folders.TempFolder, QStringLiteral("*.jpg"));
}

void DeletePicturesAndPassLogs(const TWorkingFolders& folders)
{
    DeletePreviewPictures(folders);
    DeleteFilesByMask(folders.AppDataFolder, QStringLiteral("*.log"));
}

bool ClearWorkingFolders(const TWorkingFolders& folders, QString* error)
{
    const bool cleared = ClearWorkingFiles(folders, error);
    // The name is joined without a separator, so TempFolder has to end in a slash.
    QFile::remove(folders.TempFolder + QStringLiteral("dvdogg.txt"));
    // Only when empty: the saved encoder logs stay there.
    QDir().rmdir(folders.TempFolder);
    return cleared;
}

} // namespace durivo
