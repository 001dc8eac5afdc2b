#pragma once
// What every run reads before it starts: the program folder's branding and tools, the user's working
// folders, a temporary folder for the run's lists and frames, and the options it starts from.
#include "core/app/branding.h"
#include "core/app/folders.h"
#include "core/options/optionsnapshot.h"
#include "core/options/profiles.h"
#include "core/tools/hardwareprobe.h"
#include "core/tools/toolpaths.h"

#include <QString>

namespace durivo {

struct TBatchTools;

struct TRunEnvironment {
    QString ProgramFolder;
    TBranding Branding;
    TToolPaths Paths;
    TWorkingFolders Folders;
    // Where the run's list files and frames go (ends in "/"): the window's temporary folder, or a folder
    // of the run's own inside it.
    QString RunTempFolder;

    QString InfoFile() const { return Folders.AppDataFolder + QStringLiteral("info.dat"); }
    TProfileFolders ProfileFolders() const { return {ProgramFolder, Folders.AppDataFolder}; }
    // The programs a conversion batch or a rip runs.
    TBatchTools BatchTools() const;
    // The hardware encoder check: this FFmpeg, its cache beside info.dat.
    THardwareProbeSetup HardwareProbeSetup() const;
};

// The window's environment: its tools and folders, its temporary folder shared by its runs.
TRunEnvironment SharedRunEnvironment(const TToolPaths& paths, const TWorkingFolders& folders);

// Branding, tools and folders of programFolder, and a private folder runFolderName inside the
// temporary folder (so a window running at the same time never shares a list file or frame with the
// run). False with the message naming what is missing.
bool LoadRunEnvironment(const QString& programFolder, const QString& runFolderName, TRunEnvironment* env,
                        QString* error);

// The media-information library (lengths and streams), loaded when first asked; false with the
// message when it is not there.
bool LoadMediaInfoOnFirstUse(const TRunEnvironment& env, QString* error);

// The options the window starts with: info.dat, then the profile it last had selected applied over
// them. profileName: a built-in or "[User] ..." profile applied instead; false with the message when
// there is no such profile.
bool LoadStartOptions(const TRunEnvironment& env, const QString& profileName, TOptionsSnapshot* options,
                      QString* error);

} // namespace durivo
