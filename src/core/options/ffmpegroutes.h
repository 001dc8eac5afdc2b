#pragma once
// Codec and container combinations the FFmpeg of this platform cannot write. The batch asks before
// it starts an FFmpeg conversion.
#include "core/options/optionsnapshot.h"

#include <QString>

namespace durivo {

// Empty when FFmpeg can write the chosen video and audio codec into the chosen container, else the
// message to show (caption "Error"). Direct Copy and None are never refused: what they give depends
// on the source, and None makes an audio-only file named by the audio codec.
QString FFmpegRefusal(const TOptionsSnapshot& options);

// Whether the container holds the codec (indices of ContainerList, VideoEncoderList, AudioEncoderList).
bool FFmpegContainerTakesVideo(int container, int videoCodec);
bool FFmpegContainerTakesAudio(int container, int audioCodec);

} // namespace durivo
