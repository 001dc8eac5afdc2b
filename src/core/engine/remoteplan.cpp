/*
 * Turns a planned batch into a manifest with a parallel list of source indexes, setting aside with
 * its reason each file that cannot be placed.
 */
#include "remoteplan.h"

#include "conversionbatch.h"

#include <QDir>

namespace durivo {

TRemotePlan RemotePlanOf(const TBatchSetup& setup, const TBatchPlan& plan, const QString& programFolder)
{
    TRemotePlan remote;
    remote.Manifest.Settings = SnapshotIniText(setup.Options);
    remote.Manifest.OutputFolder = setup.Options.Main.OutputFolder;
    for (int at = 0; at < plan.FilesToCheck.size(); ++at) {
        // FileTempFiles is read with value(), so a list shorter than FilesToCheck gives an empty
        // entry; FileJobs must reach as far.
        const TFileJobs file{plan.FileJobs[at], plan.FilesToCheck[at], plan.FileTempFiles.value(at), {}, false, {}};
        const int listIndex = file.Check.FileListIndex;
        const QString source = setup.Files.at(listIndex).FilePath;
        const TManifestPaths planned{source, remote.Manifest.OutputFolder, QDir::cleanPath(setup.TempFolder),
                                     QDir::cleanPath(programFolder)};
        TManifestItem item;
        QString error;
        // The index is the count of items placed so far, so a refused file leaves no gap: with the
        // second of three refused, the others get 0 and 1.
        if (!ManifestItemOf(file, int(remote.Manifest.Items.size()), planned, &item, &error)) {
            remote.Unplaced << TUnplacedFile{listIndex, source, error};
            continue;
        }
        remote.Manifest.Items << item;
        remote.FileListIndexes << listIndex;
    }
    remote.Items = RemoteItemsOf(remote.Manifest);
    return remote;
}

} // namespace durivo
