/*
 * Gathers what a conversion batch starts from, and tells whether a set of options would be
 * accepted whatever files are chosen.
 */
#include "batchsetup.h"

#include "core/app/runenvironment.h"

#include <QThread>

namespace durivo {

TBatchSetup MakeBatchSetup(const TRunEnvironment& env, const TOptionsSnapshot& options, const TFileInfoList& files)
{
    TBatchSetup setup;
    setup.Options = options;
    setup.Files = files;
    setup.AppDataFolder = env.Folders.AppDataFolder;
    setup.TempFolder = env.RunTempFolder;
    setup.Tools = env.BatchTools();
    setup.ProcessorCount = QThread::idealThreadCount();
    return setup;
}

bool RefusalIgnoresFiles(const TOptionsSnapshot& options)
{
    // Two made-up files, one with a video stream and one without, stand for both kinds; both must
    // pass without a refusal.
    TFileInfoItem withVideo, withoutVideo;
    withVideo.FFMmpegVideoID = 0;
    withoutVideo.FFMmpegVideoID = -1;
    return TConversionBatch::Refusal(options, {withVideo}).isEmpty()
        && TConversionBatch::Refusal(options, {withoutVideo}).isEmpty();
}

} // namespace durivo
