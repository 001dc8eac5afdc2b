/*
 * Loads a command's run environment under a folder name built from the process id, and deletes its
 * temporary folder afterwards.
 */
#include "clienvironment.h"

#include <QCoreApplication>
#include <QDir>

namespace durivo::cli {

bool TCliEnvironment::Load(QString* error)
{
    const QString runFolder = QStringLiteral("cli-%1").arg(QCoreApplication::applicationPid());
    if (!LoadRunEnvironment(QCoreApplication::applicationDirPath(), runFolder, this, error))
        return false;
    QCoreApplication::setApplicationName(Branding.Name);
    return true;
}

void TCliEnvironment::RemoveRunTempFolder() const
{
    // QDir takes an empty path as the current directory, which removeRecursively would then
    // delete.
    if (!RunTempFolder.isEmpty())
        QDir(RunTempFolder).removeRecursively();
}

} // namespace durivo::cli
