/*
 * Fills a TRunEnvironment either from paths and folders the caller already has or from the program
 * folder on disk, then derives the tool list, the encoder probe setup and the start options from
 * it. Both routes register the hardware probe only once Folders is set, because the probe's cache
 * path is built from AppDataFolder. LoadMediaInfoOnFirstUse and LoadStartOptions read a filled
 * environment, so they come after either route. On failure the loaders put the reason in *error,
 * which must point to a string.
 */
#include "runenvironment.h"

#include "core/app/inifile.h"
#include "core/engine/batchplan.h"
#include "core/tools/mediainfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace durivo {

TBatchTools TRunEnvironment::BatchTools() const
{
    // Matched by position, so the order here must follow TBatchTools.
    return {Paths.FFMpegPath, Paths.MencoderPath, Paths.Mp4BoxPath, Paths.DVDRenamePath};
}

THardwareProbeSetup TRunEnvironment::HardwareProbeSetup() const
{
    THardwareProbeSetup setup;
    setup.FFmpegPath = Paths.FFMpegPath;
    setup.CacheFile = Folders.AppDataFolder + QStringLiteral("hwencoders.ini");
    return setup;
}

TRunEnvironment SharedRunEnvironment(const TToolPaths& paths, const TWorkingFolders& folders)
{
    // Branding keeps its default value on this route; LoadRunEnvironment is the one that reads it.
    TRunEnvironment env;
    env.ProgramFolder = paths.ProgramFolder;
    env.Paths = paths;
    env.Folders = folders;
    env.RunTempFolder = folders.TempFolder;
    RegisterHardwareProbe(env.HardwareProbeSetup());
    return env;
}

bool LoadRunEnvironment(const QString& programFolder, const QString& runFolderName, TRunEnvironment* env,
                        QString* error)
{
    // env is filled step by step, so after a false return it may hold only the first parts.
    env->ProgramFolder = programFolder;
    if (!LoadBranding(BrandingFilePath(programFolder), &env->Branding, error))
        return false;
    env->Paths = TToolPaths::ForProgramFolder(programFolder);
    const QStringList missing = MissingToolMessages(env->Paths);
    if (!missing.isEmpty()) {
        *error = missing.join(u'\n');
        return false;
    }
    // The folders are named after the branding, which therefore has to be loaded before this line.
    env->Folders = TWorkingFolders::ForTitle(env->Branding.Name);
    if (!QDir().mkpath(env->Folders.AppDataFolder)) {
        *error = QStringLiteral("Creating application data folder failed: ") + env->Folders.AppDataFolder;
        return false;
    }
    QDir().mkpath(env->Folders.AppDataFolder + QStringLiteral("Script/"));
    if (!MakePrivateFolder(env->Folders.TempFolder, error))
        return false;
    // Plain joining: TempFolder must already end in a slash, so "/tmp/a/" with "run1" gives
    // "/tmp/a/run1/".
    env->RunTempFolder = env->Folders.TempFolder + runFolderName + u'/';
    RegisterHardwareProbe(env->HardwareProbeSetup());
    return MakePrivateFolder(env->RunTempFolder, error);
}

bool LoadMediaInfoOnFirstUse(const TRunEnvironment& env, QString* error)
{
    // It pulls in dozens of libraries, and most runs never ask it anything (lengths come from the
    // headers): loaded when first asked.
    if (!QFileInfo(env.Paths.MediaInfoPath).isFile()) {
        *error = QStringLiteral("Cannot load %1: no such file.").arg(env.Paths.MediaInfoPath);
        return false;
    }
    TMediaInfoLibrary::LoadOnFirstUse(env.Paths.MediaInfoPath);
    return true;
}

bool LoadStartOptions(const TRunEnvironment& env, const QString& profileName, TOptionsSnapshot* options,
                      QString* error)
{
    const TIniDocument ini = TIniFile(env.InfoFile()).Load();
    const QString documents = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    TOptionsSnapshot o;
    o.Main = LoadMainOptions(ini, DefaultMainOptions(env.Folders.MyDocFolder, documents));
    o.Codec = LoadCodecOptions(ini);
    o.Filters = LoadFilterOptions(ini);
    o.Settings = LoadSettingsOptions(ini, DefaultSettingsOptions(QThread::idealThreadCount()));
    QString name = profileName;
    const TProfileListing listing = LoadProfiles(env.ProfileFolders());
    // An explicit profileName wins over the saved index. With three names, a saved 2 picks the
    // last one, while -1 or 3 leaves the name empty and the saved options stand as loaded.
    if (name.isEmpty() && o.Main.Profile >= 0 && o.Main.Profile < listing.Names.size())
        name = listing.Names.at(o.Main.Profile); // the window applies its restored profile over the saved codecs
    if (!name.isEmpty()) {
        const QString file = ProfileFileName(name, env.ProfileFolders());
        TProfile profile;
        if (file.isEmpty() || !ReadProfileFile(file, &profile)) {
            *error = QStringLiteral("Cannot find profile \"%1\".").arg(name);
            return false;
        }
        o = ApplyProfile(o, profile);
        // Set after ApplyProfile, whose result replaces the whole snapshot. The index is -1 when
        // the listing does not hold the name. *options is written only after this, so a failed
        // call leaves the caller's options alone.
        o.Main.Profile = int(listing.Names.indexOf(name));
    }
    *options = o;
    return true;
}

} // namespace durivo
