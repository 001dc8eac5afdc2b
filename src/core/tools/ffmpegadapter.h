#pragma once
#include "tooladapter.h"

namespace durivo {

// FFmpeg argv composed for the Windows build → what Debian's ffmpeg accepts.
TAdaptedArguments AdaptFFmpegArguments(const QStringList& arguments);

} // namespace durivo
