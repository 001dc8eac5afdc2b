/*
 * Runs the start-up checks in a fixed order and collects the failures instead of stopping at the
 * first, so one result can carry several problems. Only the script folder's failure is a plain
 * Error; the others are Fatal and make HasFatal true.
 */
#include "startupchecks.h"

#include <QDir>
#include <QFileInfo>

namespace durivo {

bool TStartupCheckResult::HasFatal() const
{
    for (const TStartupProblem& p : Problems)
        if (p.Kind == TStartupProblem::Fatal)
            return true;
    return false;
}

QString MediaInfoLoadError() { return QStringLiteral("Cannot load libmediainfo.so.0!"); }

TStartupCheckResult RunStartupChecks(const TToolPaths& paths, const TWorkingFolders& folders)
{
    TStartupCheckResult result;
    const auto fatal = [&result](const QString& text, const QString& logLine = {}) {
        result.Problems << TStartupProblem{TStartupProblem::Fatal, text, logLine};
    };

    for (const QString& msg : MissingToolMessages(paths))
        fatal(msg);

    // A missing documents or temp parent (a fresh account) is created too.
    if (!QDir(folders.AppDataFolder).exists() && !QDir().mkpath(folders.AppDataFolder))
        fatal(QStringLiteral("Creating application data folder failed!"));
    // The temp folder is the user's alone (mode 0700); one that someone else owns is refused.
    QString tempError;
    // The user sees the short text; the detailed reason travels as the log line.
    if (!MakePrivateFolder(folders.TempFolder, &tempError))
        fatal(QStringLiteral("Creating temp failed!"), tempError);
    if (!QDir(folders.MyDocFolder).exists() && !QDir().mkpath(folders.MyDocFolder))
        fatal(QStringLiteral("Creating my documents folder failed!"));
    const QString scriptFolder = folders.AppDataFolder + QStringLiteral("Script/");
    // mkdir makes a single level, so AppDataFolder has to exist by now; if creating it failed
    // above, this normally adds a second problem.
    if (!QDir(scriptFolder).exists() && !QDir().mkdir(scriptFolder))
        result.Problems << TStartupProblem{TStartupProblem::Error, QStringLiteral("Creating script folder failed!"), {}};

    // Tests only that the file is there; a library that is present but cannot be loaded still
    // passes.
    result.MediaInfoFound = QFileInfo(paths.MediaInfoPath).isFile();
    if (!result.MediaInfoFound)
        fatal(MediaInfoLoadError());
    return result;
}

} // namespace durivo
