#pragma once
#include "tooladapter.h"

namespace durivo {

// FFmpeg argv composed for the Windows build → what Debian's ffmpeg accepts.
TAdaptedArguments AdaptFFmpegArguments(const QStringList& arguments);
const QList<TArgumentRule>& FFmpegRules();

} // namespace durivo
