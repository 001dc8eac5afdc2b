#pragma once
// What every command reads before it runs: the program folder's branding and tools, the user's
// working folders and the settings, profiles and choices the window saved.
#include "core/app/branding.h"
#include "core/app/folders.h"
#include "core/options/optionsnapshot.h"
#include "core/options/profiles.h"
#include "core/tools/toolpaths.h"

#include <QString>

namespace durivo::cli {

struct TCliEnvironment {
    TCliEnvironment() = default;
    TCliEnvironment(const TCliEnvironment&) = delete;
    TCliEnvironment& operator=(const TCliEnvironment&) = delete;
    ~TCliEnvironment() { RemoveRunTempFolder(); }

    QString ProgramFolder;
    TBranding Branding;
    TToolPaths Paths;
    TWorkingFolders Folders;
    // A folder of this run's own inside the user's temporary folder (ends in "/"), so a window
    // running at the same time never shares a list file or frame with it; removed at the end.
    QString RunTempFolder;

    QString InfoFile() const { return Folders.AppDataFolder + QStringLiteral("info.dat"); }
    TProfileFolders ProfileFolders() const { return {ProgramFolder, Folders.AppDataFolder}; }

    // Branding, tools and folders; false with the message naming what is missing.
    bool Load(QString* error);
    // The media-information library (lengths and streams), loaded when first needed; false with the
    // message when it is not there.
    bool LoadMediaInfo(QString* error) const;
    void RemoveRunTempFolder() const;

    // The options the window would start with: info.dat, then the profile it last had selected.
    // profileName: a built-in or "[User] ..." profile applied over them instead; false with the message
    // when there is no such profile.
    bool Options(const QString& profileName, TOptionsSnapshot* options, QString* error) const;
};

} // namespace durivo::cli
