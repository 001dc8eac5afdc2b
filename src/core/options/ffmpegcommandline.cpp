#include "ffmpegcommandline.h"

namespace durivo {

TFFMpegCommandLineCreator::TFFMpegCommandLineCreator(const TFileInfoItem& item, int fileIndex,
                                                     const TOptionsSnapshot& options, const TBuildEnvironment& env)
    : FItem(item), FFileName(item.FilePath), FFileIndex(fileIndex), FOptions(options), FEnv(env)
{
}

TFFMpegCommandLine TFFMpegCommandLineCreator::FMpegCommandLine()
{
    return {};
}

} // namespace durivo
