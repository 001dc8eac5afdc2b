#pragma once
#include "core/app/folders.h"
#include "core/tools/toolpaths.h"

#include <QList>
#include <QString>

namespace durivo {

// A start-up check that failed: what the user is told, and a line for the main log first (may be empty).
struct TStartupProblem {
    enum TKind { Fatal, Error };
    TKind Kind = Fatal;
    QString Text;
    QString LogLine;

    friend bool operator==(const TStartupProblem&, const TStartupProblem&) = default;
};

struct TStartupCheckResult {
    // In the order the checks ran; a Fatal one ends the program once shown.
    QList<TStartupProblem> Problems;
    // The media-information library file is there (it is loaded later, off the start-up path).
    bool MediaInfoFound = false;

    bool HasFatal() const;
};

// What the user is told when the media-information library is missing or cannot be loaded.
QString MediaInfoLoadError();

// The start-up checks that need no window: the programs of the program folder, then the working
// folders (created when missing; the temp folder private to the user), then the media-information file.
TStartupCheckResult RunStartupChecks(const TToolPaths& paths, const TWorkingFolders& folders);

} // namespace durivo
