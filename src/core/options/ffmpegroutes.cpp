/*
 * Checks a container, video codec and audio codec choice against fixed tables and words the
 * refusal to show. FFmpegRefusal asks the video table first and the audio table second, so a
 * choice that fails both is reported for its video alone. The same table functions are passed to
 * Names as a callback, which keeps the codecs offered in the message in step with the test that
 * refused the choice.
 */
#include "ffmpegroutes.h"

#include <initializer_list>

namespace durivo {

namespace {

bool In(int value, std::initializer_list<int> set)
{
    for (int v : set)
        if (v == value)
            return true;
    return false;
}

// Encoded codecs only (Direct Copy and None are handled by the callers).
const std::initializer_list<int> AllVideo = { vcMpeg1, vcMpeg2, vcXvid, vcMpeg4, vcH264, vcFLV,
                                              vcWMV,   vcVP8,   vcHuffyuv, vcProRes, vcX265,
                                              vcAV1,   vcVP9 };
// Names walks this list from left to right, so its order is the order of the codecs in the
// message. FFmpegRefusal does not check an audio codec that is absent here.
const std::initializer_list<int> AllAudio = { acMp3, acAAC, acOggVorbis, acWAV, acAC3, acMp2,
                                              acWmav2, acSpeex, acOpus, acFlac };

// Three matches a, b and c become "a, b and c"; a single match comes back alone and no match gives
// an empty text. The codecs in all index items directly, so each must be a valid index there.
QString Names(const QStringList& items, std::initializer_list<int> all, bool (*takes)(int, int), int container)
{
    QStringList names;
    for (int codec : all)
        if (takes(container, codec))
            names << items[codec];
    if (names.size() < 2)
        return names.join(QString());
    const QString lastName = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + lastName;
}

} // namespace

// Cases with !In list what the container refuses, the plain In cases what it takes. A new codec is
// therefore accepted by AVI until it is listed there, but refused by FLV until it is added.
bool FFmpegContainerTakesVideo(int container, int videoCodec)
{
    switch (container) {
    case ctAVI: return !In(videoCodec, { vcX265, vcAV1, vcVP9 });
    case ctMPEG: return !In(videoCodec, { vcVP8, vcWMV, vcProRes, vcHuffyuv, vcFLV, vcAV1, vcVP9 });
    case ctMP4: return !In(videoCodec, { vcVP8, vcWMV, vcProRes, vcHuffyuv, vcFLV });
    case ctMOV: return !In(videoCodec, { vcVP8, vcAV1, vcVP9 });
    case ctMKV: return true;
    case ctFLV: return In(videoCodec, { vcH264, vcFLV });
    case ctWMV: return !In(videoCodec, { vcX265, vcProRes, vcAV1, vcVP9 });
    case ctWEBM: return In(videoCodec, { vcVP8, vcAV1, vcVP9 });
    case ct3GP: return In(videoCodec, { vcMpeg4, vcXvid, vcH264 });
    default: return true;
    }
}

bool FFmpegContainerTakesAudio(int container, int audioCodec)
{
    switch (container) {
    case ctAVI: return !In(audioCodec, { acOpus, acFlac });
    case ctMPEG: return In(audioCodec, { acMp3, acMp2, acAC3 });
    case ctMP4: return !In(audioCodec, { acWmav2, acFlac, acSpeex, acWAV });
    case ctMOV: return !In(audioCodec, { acWmav2, acFlac, acOpus });
    case ctMKV: return true;
    case ctFLV: return In(audioCodec, { acMp3, acAAC, acWAV, acSpeex });
    case ctWMV: return !In(audioCodec, { acOpus, acFlac });
    case ctWEBM: return In(audioCodec, { acOggVorbis, acOpus });
    case ct3GP: return audioCodec == acAAC;
    default: return true;
    }
}

QString FFmpegRefusal(const TOptionsSnapshot& options)
{
    const int container = options.Main.Container;
    const int video = options.Main.VideoCodec;
    const int audio = options.Main.AudioCodec;
    // The range test must come before ContainerItems is indexed. Video None returns here too, so
    // its audio codec is not checked either.
    if (container < 0 || container >= ContainerItems.size() || video == vcNone)
        return {};
    const QString c = ContainerItems[container];
    // Direct Copy is not in AllVideo and passes this test, yet the audio test below still applies.
    // For VP8 in FLV the message offers the vcH264 and vcFLV entries, in that order.
    if (In(video, AllVideo) && !FFmpegContainerTakesVideo(container, video))
        return c + QStringLiteral(" container does not support video with ") + VideoEncoderItems[video]
            + QStringLiteral(" codec! ") + c + QStringLiteral(" supports ")
            + Names(VideoEncoderItems, AllVideo, FFmpegContainerTakesVideo, container) + QStringLiteral(" video.");
    if (In(audio, AllAudio) && !FFmpegContainerTakesAudio(container, audio))
        return c + QStringLiteral(" container does not support audio with ") + AudioEncoderItems[audio]
            + QStringLiteral(" codec! ") + c + QStringLiteral(" supports ")
            + Names(AudioEncoderItems, AllAudio, FFmpegContainerTakesAudio, container) + QStringLiteral(" audio.");
    return {};
}

} // namespace durivo
