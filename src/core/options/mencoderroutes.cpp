/*
 * Decides how a MEncoder conversion reaches its container, and builds the command and temporary
 * name for the FFmpeg job that some routes need. MEncoderRouteFor first refuses codecs MEncoder
 * cannot encode and pairs the two container tables rule out, then picks the audio arguments, and
 * last derives the pass flag from the two flags set before it. FFmpegPassCommand puts the route's
 * audio arguments into the job's text. Nothing is stored between calls.
 */
#include "mencoderroutes.h"

#include "core/tools/commandline.h"

#include <QFileInfo>
#include <QSet>

namespace durivo {

namespace {


// Video codecs each container can hold (what FFmpeg muxes, the last step of every route).
bool ContainerHoldsVideo(int container, int video)
{
    switch (container) {
    case ctAVI:
    case ctMKV:
    case ctWMV:
        return true;
    case ctMPEG:
    case ctMP4:
        return QSet<int> { vcMpeg1, vcMpeg2, vcXvid, vcMpeg4, vcH264 }.contains(video);
    case ctMOV:
        // MOV and its audio case exclude a single codec, so a codec added later is accepted here
        // by default, while the sets above would refuse it.
        return video != vcVP8;
    case ctFLV:
        return video == vcFLV || video == vcH264;
    case ctWEBM:
        return video == vcVP8;
    case ct3GP:
        return QSet<int> { vcXvid, vcMpeg4, vcH264 }.contains(video);
    }
    // Reached only by an index outside TContainer, such as -1 for no selection, which counts as
    // supported.
    return true;
}

// Audio codecs each container can hold ("Direct Copy" and "None" are not judged here).
bool ContainerHoldsAudio(int container, int audio)
{
    switch (container) {
    case ctAVI:
    case ctMKV:
    case ctWMV:
        return true;
    case ctMPEG:
        return QSet<int> { acMp3, acWAV, acAC3, acMp2 }.contains(audio);
    case ctMP4:
        return QSet<int> { acMp3, acAAC, acOggVorbis, acAC3, acMp2, acFlac }.contains(audio);
    case ctMOV:
        return audio != acFlac;
    case ctFLV:
        return audio == acMp3 || audio == acAAC;
    case ctWEBM:
        return audio == acOggVorbis;
    case ct3GP:
        return audio == acAAC;
    }
    return true;
}

QString EncodeArgs(const QString& encoder, const QString& bitrate)
{
    // The blanks at both ends matter because the pass command joins its parts without separators:
    // "aac" and "128" give " -c:a aac -ab 128k ".
    return QStringLiteral(" -c:a ") + encoder + QStringLiteral(" -ab ") + bitrate + QStringLiteral("k ");
}

} // namespace

TMEncoderRoute MEncoderRouteFor(const TOptionsSnapshot& options)
{
    TMEncoderRoute route;
    const int video = options.Main.VideoCodec;
    const int audio = options.Main.AudioCodec;
    const int container = options.Main.Container;

    // Returns a copy of the route with the other fields still at their defaults, so a refused
    // route never asks for an FFmpeg pass. This holds as long as the refusals come before the
    // switch.
    auto refuse = [&route](const QString& message) {
        route.Refused = true;
        route.Message = message;
        return route;
    };
    // The codecs MEncoder has no encoder for at all.
    if (audio == acSpeex)
        return refuse(QStringLiteral("Mencoder does not support encoding audio with Speex codec!"));
    if (audio == acOpus)
        return refuse(QStringLiteral("Mencoder does not support encoding audio with Opus codec!"));
    if (video == vcProRes)
        return refuse(QStringLiteral("Mencoder does not support encoding video with ProRes codec!"));
    if (video == vcX265 || video == vcAV1 || video == vcVP9)
        return refuse(QStringLiteral("Mencoder does not support encoding video with %1 codec!")
                          .arg(ItemText(VideoEncoderItems, video)));

    const QString containerText = ItemText(ContainerItems, container);
    // Direct copy and None skip the table, since no target codec is known for them. Xvid into FLV
    // ends here with "FLV container does not support Xvid video codec!".
    if (video != vcDirectCopy && video != vcNone && !ContainerHoldsVideo(container, video))
        return refuse(QStringLiteral("%1 container does not support %2 video codec!")
                          .arg(containerText, ItemText(VideoEncoderItems, video)));
    if (audio != acDirectCopy && audio != acNone && !ContainerHoldsAudio(container, audio))
        return refuse(QStringLiteral("%1 container does not support %2 audio codec!")
                          .arg(containerText, ItemText(AudioEncoderItems, audio)));

    const QString& bitrate = options.Codec.AudioBitrate;
    switch (audio) {
    case acAAC: // faac is missing, lavc aac fails
        route.AudioViaPcm = true;
        route.FFmpegAudioArgs = EncodeArgs(QStringLiteral("aac"), bitrate);
        break;
    case acOggVorbis: // lavc libvorbis crashes
        route.AudioViaPcm = true;
        route.FFmpegAudioArgs = EncodeArgs(QStringLiteral("libvorbis"), bitrate);
        break;
    case acAC3: // lavc ac3 and mp2 fail on the channel layout
        route.AudioViaPcm = true;
        route.FFmpegAudioArgs = EncodeArgs(QStringLiteral("ac3"), bitrate);
        break;
    case acMp2:
        route.AudioViaPcm = true;
        route.FFmpegAudioArgs = EncodeArgs(QStringLiteral("mp2"), bitrate);
        break;
    case acWmav2: // lavc wmav2 writes an empty track
        route.AudioViaPcm = true;
        route.FFmpegAudioArgs = EncodeArgs(QStringLiteral("wmav2"), bitrate);
        break;
    case acWAV:
        // MPEG program streams hold big-endian PCM only.
        if (container == ctMPEG) {
            // The samples are PCM already and only change byte order, so no bitrate is given.
            route.AudioViaPcm = true;
            route.FFmpegAudioArgs = QStringLiteral(" -c:a pcm_s16be ");
        }
        break;
    case acFlac:
        // FFmpeg calls FLAC in MP4 experimental; the MP4 extraction copies it.
        if (container == ctMP4)
            route.FFmpegAudioArgs = QStringLiteral(" -c:a copy -strict experimental ");
        break;
    default:
        break;
    }

    // MEncoder's own muxer crashes here: x264 into Matroska; any audio into 3GP; WebM is written as AVI.
    route.RemuxViaFFmpeg = (container == ctMKV && video == vcH264) || container == ctWEBM
        || (container == ct3GP && audio != acNone);
    // Only fills what the switch left empty, so the FLAC arguments for MP4 survive. Mp3, for
    // example, gets the plain copy.
    if (route.FFmpegAudioArgs.isEmpty())
        route.FFmpegAudioArgs = audio == acNone ? QStringLiteral(" -an ") : QStringLiteral(" -c:a copy ");
    // Must follow both flags. AAC into AVI needs the pass for its audio alone, H264 with Mp3 into
    // MKV for the container alone, and AAC into MP4 gets none although AudioViaPcm is set.
    route.NeedsFFmpegPass = container != ctMP4 && (route.AudioViaPcm || route.RemuxViaFFmpeg);
    return route;
}

QString FFmpegPassCommand(const TMEncoderRoute& route, const QString& input, const QString& output)
{
    // The genpts flag stands before -i because it applies to the input, and -y overwrites a
    // leftover output without asking. Input and output must be different files, as FFmpeg cannot
    // rewrite a file in place.
    return QStringLiteral(" -y -fflags +genpts -i ") + QuotedPath(input) + QStringLiteral(" -c:v copy")
        + route.FFmpegAudioArgs + QuotedPath(output);
}

QString FFmpegPassTempName(const QString& mencoderOutput)
{
    // Looks at the file name only, so a dot in a folder name is not taken for an extension.
    const QFileInfo info(mencoderOutput);
    const QString suffix = info.suffix();
    if (suffix.isEmpty())
        return mencoderOutput + QStringLiteral("_temp");
    // The extra 1 drops the dot: "clip.mkv" keeps 8 - 3 - 1 = 4 characters. The extension stays
    // last because FFmpeg chooses the container by it.
    return mencoderOutput.left(mencoderOutput.size() - suffix.size() - 1) + QStringLiteral("_temp.") + suffix;
}

} // namespace durivo
