#include "clienvironment.h"

#include "core/app/inifile.h"
#include "core/tools/mediainfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace durivo::cli {

bool TCliEnvironment::Load(QString* error)
{
    ProgramFolder = QCoreApplication::applicationDirPath();
    if (!LoadBranding(BrandingFilePath(ProgramFolder), &Branding, error))
        return false;
    QCoreApplication::setApplicationName(Branding.Name);
    Paths = TToolPaths::ForProgramFolder(ProgramFolder);
    const QStringList missing = MissingToolMessages(Paths);
    if (!missing.isEmpty()) {
        *error = missing.join(u'\n');
        return false;
    }
    Folders = TWorkingFolders::ForTitle(Branding.Name);
    if (!QDir().mkpath(Folders.AppDataFolder)) {
        *error = QStringLiteral("Creating application data folder failed: ") + Folders.AppDataFolder;
        return false;
    }
    QDir().mkpath(Folders.AppDataFolder + QStringLiteral("Script/"));
    if (!MakePrivateFolder(Folders.TempFolder, error))
        return false;
    RunTempFolder = Folders.TempFolder + QStringLiteral("cli-%1/").arg(QCoreApplication::applicationPid());
    return MakePrivateFolder(RunTempFolder, error);
}

bool TCliEnvironment::LoadMediaInfo(QString* error) const
{
    // It pulls in dozens of libraries, and most runs never ask it anything (lengths come from the
    // headers): loaded when first asked.
    if (!QFileInfo(Paths.MediaInfoPath).isFile()) {
        *error = QStringLiteral("Cannot load %1: no such file.").arg(Paths.MediaInfoPath);
        return false;
    }
    TMediaInfoLibrary::LoadOnFirstUse(Paths.MediaInfoPath);
    return true;
}

void TCliEnvironment::RemoveRunTempFolder() const
{
    if (!RunTempFolder.isEmpty())
        QDir(RunTempFolder).removeRecursively();
}

bool TCliEnvironment::Options(const QString& profileName, TOptionsSnapshot* options, QString* error) const
{
    const TIniDocument ini = TIniFile(InfoFile()).Load();
    const QString documents = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    TOptionsSnapshot o;
    o.Main = LoadMainOptions(ini, DefaultMainOptions(Folders.MyDocFolder, documents));
    o.Codec = LoadCodecOptions(ini);
    o.Filters = LoadFilterOptions(ini);
    o.Settings = LoadSettingsOptions(ini, DefaultSettingsOptions(QThread::idealThreadCount()));
    QString name = profileName;
    if (name.isEmpty()) {
        // The window restores its profile list index and applies that profile over the saved codecs.
        const TProfileListing listing = LoadProfiles(ProfileFolders());
        if (o.Main.Profile >= 0 && o.Main.Profile < listing.Names.size())
            name = listing.Names.at(o.Main.Profile);
    }
    if (!name.isEmpty()) {
        const QString file = ProfileFileName(name, ProfileFolders());
        TProfile profile;
        if (file.isEmpty() || !ReadProfileFile(file, &profile)) {
            *error = QStringLiteral("Cannot find profile \"%1\".").arg(name);
            return false;
        }
        o = ApplyProfile(o, profile);
        const int index = LoadProfiles(ProfileFolders()).Names.indexOf(name);
        o.Main.Profile = index;
    }
    *options = o;
    return true;
}

} // namespace durivo::cli
