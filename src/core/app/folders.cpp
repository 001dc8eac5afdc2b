#include "folders.h"

#include <QDir>
#include <QStandardPaths>

namespace durivo {

namespace {

QString WithSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString Location(QStandardPaths::StandardLocation loc)
{
    return WithSlash(QDir::cleanPath(QStandardPaths::writableLocation(loc)));
}

} // namespace

TWorkingFolders TWorkingFolders::ForTitle(const QString& title)
{
    TWorkingFolders f;
    f.SystemTempFolder = Location(QStandardPaths::TempLocation);
    f.DesktopFolder = Location(QStandardPaths::DesktopLocation);
    f.TempFolder = f.SystemTempFolder + title + u'/';
    f.AppDataFolder = Location(QStandardPaths::GenericDataLocation) + title + u'/';
    f.MyDocFolder = Location(QStandardPaths::DocumentsLocation) + title + u'/';
    f.LogFolder = f.AppDataFolder + QStringLiteral("logs/");
    return f;
}

} // namespace durivo
