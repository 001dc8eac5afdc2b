#include "mencoderroutes.h"

namespace durivo {

TMEncoderRoute MEncoderRouteFor(const TOptionsSnapshot& options)
{
    TMEncoderRoute route;
    if (options.Main.AudioCodec == acOggVorbis) {
        route.AudioViaPcm = true;
        route.FFmpegAudioArgs = QStringLiteral(" -c:a libvorbis -ab ") + options.Codec.AudioBitrate + QStringLiteral("k ");
    }
    return route;
}

} // namespace durivo
