#include "mencodercommandline.h"

namespace durivo {

TMencoderCommandLineCreator::TMencoderCommandLineCreator(const TFileInfoItem& item, int fileIndex,
                                                         const TOptionsSnapshot& options, const TBuildEnvironment& env)
    : FItem(item), FFileName(item.FilePath), FFileIndex(fileIndex), FOptions(options), FEnv(env)
{
}

TMencoderCommandLine TMencoderCommandLineCreator::CommandLines()
{
    return {};
}

} // namespace durivo
