/*
 * Turns a mixed list of files and folders into a flat file list, putting a folder's media files in
 * its place; onlyMediaFiles decides whether files named directly must pass the extension test too.
 */
#include "openedpaths.h"

#include "sourcefiles.h"

#include <QFileInfo>

namespace durivo {

namespace {

QStringList ExpandFolders(const QStringList& paths, bool onlyMediaFiles)
{
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo fi(path);
        if (fi.isDir())
            files << ListFolderMediaFiles(fi.absoluteFilePath());
        else if (!onlyMediaFiles || HasAcceptedMediaExtension(path))
            files << path;
    }
    return files;
}

} // namespace

QStringList DroppedPathsToAdd(const QStringList& paths)
{
    return ExpandFolders(paths, true);
}

QStringList OpenedPathsToAdd(const QStringList& paths)
{
    return ExpandFolders(paths, false);
}

} // namespace durivo
