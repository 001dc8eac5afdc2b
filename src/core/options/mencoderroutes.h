#pragma once
// How a MEncoder conversion really reaches the chosen codecs and container on this platform, where
// some of MEncoder's own audio encoders and muxers fail. The batch adds the jobs a route needs.
#include "core/options/optionsnapshot.h"

#include <QString>

namespace durivo {

struct TMEncoderRoute {
    // The combination cannot be converted honestly: the start ends with Message (caption "Error").
    bool Refused = false;
    QString Message;
    // MEncoder writes PCM audio; an FFmpeg job re-encodes it afterwards with FFmpegAudioArgs
    // (video stream copied), then the renaming tool puts the result in place of MEncoder's output.
    bool AudioViaPcm = false;
    QString FFmpegAudioArgs; // " -c:a libvorbis -ab 128k "
};

TMEncoderRoute MEncoderRouteFor(const TOptionsSnapshot& options);

} // namespace durivo
