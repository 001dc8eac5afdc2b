/*
 * Turns the codec, filter and container choices into FFmpeg option text. FFmpegEncodedVideoPart is
 * the centre: it takes the filter text from the caller, asks PictureHandlingOf what to do with an
 * HDR source, adds the matching filters and tags, and then picks the hardware, constant quality or
 * bitrate form. The audio, filter and container functions are independent of it and are joined by
 * the caller. The pieces are glued together as plain text, so the spaces at their ends are part of
 * the result. An unknown choice mostly yields empty text.
 */
#include "ffmpegfragments.h"

#include "core/options/hardwareencoders.h"
#include "core/tools/commandline.h"

#include <iterator>

namespace durivo {

namespace {

// Read with the same index as ContainerExtensions, and ValidContainer measures only that other
// table, so both must keep the same length and order. The null entry belongs to .wmv, which gets
// an extension but no -f.
const char* const ContainerFormats[] = { "avi ", "mpeg ", "mp4 ", "mov ", "matroska ", "flv ", nullptr, "webm ", "3gp " };
const char* const ContainerExtensions[] = { ".avi", ".mpeg", ".mp4", ".mov", ".mkv", ".flv", ".wmv", ".webm", ".3gp" };
// Pick counts from 1 in this table and the next two, leaving 0 for no choice; a new name in the
// middle would shift the meaning of the later indexes.
const char* const Presets[] = { "ultrafast", "superfast", "veryfast", "faster", "fast",
                                "medium",    "slow",      "slower",   "veryslow", "placebo" };
const char* const Tunes[] = { "film", "animation", "grain", "stillimage", "psnr", "ssim", "fastdecode", "zerolatency" };
const char* const Profiles[] = { "baseline", "main", "high", "high10", "high422", "high444" };
// Counted from 0, unlike the tables above. The entries have no leading space because the text put
// before them ends in one.
const char* const AspectFragments[] = { "", "-aspect 4:3", "-aspect 16:9", "-aspect 1.85",
                                        "-aspect 2.35", "-aspect 1.3333", "-aspect 1.7777" };

// " " + option + " " + the 1-based item of names; empty for 0 and outside the table.
template <std::size_t N>
QString Pick(const char* option, const char* const (&names)[N], int index)
{
    if (index < 1 || index > int(N))
        return {};
    // Index 6 with -preset and Presets gives " -preset medium".
    return QStringLiteral(" ") + QLatin1String(option) + QStringLiteral(" ") + QLatin1String(names[index - 1]);
}

// PQ or HLG to linear light (SDR white at 100 cd/m2), BT.2020 to BT.709, linear up to 80 % of SDR white
// and highlights rolled off above it, back to BT.709 video levels.
const char ToneMapChain[] =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=mobius:param=0.8:desat=0,"
    "zscale=t=bt709:m=bt709:r=tv";

// The -vf chain of the picture handling, and its tags (with the 10-bit format for a software encoder).
QString PictureFilter(TPictureHandling handling, int videoCodec)
{
    if (handling != phToneMapped)
        return {};
    // The chain calculates in floating-point RGB, so codecs that take 4:2:0 get an explicit
    // conversion at its end. Huffyuv and ProRes are left out, as forcing 4:2:0 on them would throw
    // away colour detail.
    return QStringLiteral(" -vf ") + QLatin1String(ToneMapChain)
        + (TakesYuv420(videoCodec) ? QStringLiteral(",format=yuv420p") : QString());
}

QString PictureTags(TPictureHandling handling, const TSourcePicture& source, bool hardware)
{
    // The tags must describe the picture after filtering. A tone-mapped one is BT.709 whatever the
    // source was, while a kept HDR one repeats the source's own transfer, so PQ and HLG stay
    // apart. Only the software path sets the 10-bit pixel format here.
    switch (handling) {
    case phToneMapped: return QStringLiteral(" -color_primaries bt709 -color_trc bt709 -colorspace bt709");
    case phHdrKept:
        return (hardware ? QString() : QStringLiteral(" -pix_fmt yuv420p10le"))
            + QStringLiteral(" -color_primaries bt2020 -color_trc ") + source.Transfer
            + QStringLiteral(" -colorspace bt2020nc");
    default: return {};
    }
}

bool ValidContainer(int container)
{
    return container >= 0 && container < int(std::size(ContainerExtensions));
}

} // namespace

bool TakesYuv420(int videoCodec)
{
    return videoCodec != vcHuffyuv && videoCodec != vcProRes;
}

QString DecimalText(double value)
{
    // Six decimals, then the padding goes: 1.5 passes through 1.500000 to 1.5, and 2 through
    // 2.000000 and "2." to 2. The decimal sign is a point in every locale, as FFmpeg expects.
    QString text = QString::number(value, 'f', 6);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative value such as -0.0000001 rounds to -0.000000 and is trimmed to -0, which
    // becomes a plain 0.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString FFmpegContainerFormat(int container)
{
    return ValidContainer(container) && ContainerFormats[container] ? QLatin1String(ContainerFormats[container])
                                                                    : QString();
}

QString FFmpegContainerExtension(int container)
{
    return ValidContainer(container) ? QLatin1String(ContainerExtensions[container]) : QString();
}

QString FFmpegAudioPart(const TOptionsSnapshot& options)
{
    const TCodecOptions& codec = options.Codec;
    const TFilterOptions& filters = options.Filters;
    const QString ab = codec.AudioBitrate;
    // A negative index, meaning no selection in the list, counts as the source's rate.
    const QString sr = codec.SampleRate == srSameAsSource || codec.SampleRate < 0
        ? QStringLiteral(" ")
        : QStringLiteral(" -af aresample=resampler=soxr -ar ") + codec.SampleRateText();
    QString ch;
    switch (codec.Channels) {
    case chMono: ch = QStringLiteral(" -ac 1 "); break;
    case chStereo: ch = QStringLiteral(" -ac 2 "); break;
    case ch51: ch = QStringLiteral(" -ac 6 "); break;
    case chSameAsSource: ch = QStringLiteral(" "); break;
    default: break;
    }
    QString vol = QStringLiteral(" ");
    if (filters.VolumeEnabled) {
        bool ok = false;
        // The percentage becomes a factor: 150 gives volume=1.5. Text that is no number counts as
        // 100 and leaves the loudness as it is.
        const double percent = filters.VolumeFFmpeg.trimmed().toDouble(&ok);
        vol = QStringLiteral(" -af volume=") + DecimalText((ok ? percent : 100.0) / 100.0);
    }
    const QString custom = codec.FFmpegCustomAudio ? codec.FFmpegCustomAudioText : QString();
    // The custom text stands last, since FFmpeg lets the later of two equal options win.
    const QString tail = sr + ch + vol + QStringLiteral(" ") + custom;
    switch (options.Main.AudioCodec) {
    // Copied audio is never decoded, so it cannot be resampled, remixed or filtered; the tail is
    // left out and only the custom text follows.
    case acDirectCopy: return QStringLiteral(" -c:a copy ") + custom;
    case acMp3: return QStringLiteral(" -c:a libmp3lame -ab ") + ab + QStringLiteral("k ") + tail;
    case acAAC: return QStringLiteral(" -strict experimental -c:a aac -ab ") + ab + QStringLiteral("k ") + tail;
    case acOggVorbis: return QStringLiteral(" -c:a libvorbis -ab ") + ab + QStringLiteral("k ") + tail;
    case acWAV: return QStringLiteral(" -c:a pcm_alaw");
    case acAC3: return QStringLiteral(" -c:a ac3 -ab ") + ab + QStringLiteral("k ") + tail;
    case acMp2: return QStringLiteral(" -c:a mp2 -ab ") + ab + QStringLiteral("k  ") + tail;
    case acWmav2: return QStringLiteral(" -c:a wmav2 -ab ") + ab + QStringLiteral("k  ") + tail;
    case acSpeex: return QStringLiteral(" -f ogg -c:a libspeex -ab ") + ab + QStringLiteral("k ") + tail;
    case acOpus: return QStringLiteral(" -c:a libopus -ab ") + ab + QStringLiteral("k ") + tail;
    case acNone: return QStringLiteral(" -an ");
    case acFlac:
        return QStringLiteral(" -c:a flac -compression_level ") + codec.FlacCompressionText() + QStringLiteral(" ") + tail;
    default: return {};
    }
}

QString FFmpegFilterPart(const TOptionsSnapshot& options)
{
    const TCodecOptions& codec = options.Codec;
    const TFilterOptions& filters = options.Filters;
    QString fl;
    // Crop comes first because its numbers count in source pixels, then scaling, then rotation.
    // Whichever step is first opens -vf and the later ones join with a comma: a 640x480 crop at
    // 0,0, width 320 with forced aspect and Rotate 2 give -vf
    // crop=640:480:0:0,scale=320:trunc(ow/a/2)*2,transpose=1.
    if (filters.CropEnabled)
        fl = QStringLiteral(" -vf crop=") + filters.CropWidth + QLatin1Char(':') + filters.CropHeight + QLatin1Char(':')
            + filters.CropX + QLatin1Char(':') + filters.CropY;
    if (codec.VideoSize != vsOriginal) {
        // With a forced aspect the height follows from the width and is rounded down to an even
        // number, which 4:2:0 video needs. A 1920x1080 source at width 500 works out at 281.25 and
        // becomes 280.
        const QString size = codec.ForceAspect ? codec.Width + QStringLiteral(":trunc(ow/a/2)*2")
                                               : codec.Width + QLatin1Char(':') + codec.Height;
        fl += (fl.isEmpty() ? QStringLiteral(" -vf scale=") : QStringLiteral(",scale=")) + size;
    }
    if (filters.Rotate > 0) {
        // Rotate 0 means no rotation, so the list is one ahead of FFmpeg's transpose values, which
        // start at 0.
        const QString value = QString::number(filters.Rotate - 1);
        fl += (fl.isEmpty() ? QStringLiteral(" -vf transpose=") : QStringLiteral(",transpose=")) + value;
    }
    return fl;
}

QString CreateAdvancedOptions(const TOptionsSnapshot& options)
{
    const TCodecOptions& codec = options.Codec;
    switch (options.Main.VideoCodec) {
    case vcH264: {
        if (!codec.X264Enabled)
            return {};
        QString extras = Pick("-profile:v", Profiles, codec.X264Profile) + Pick("-preset", Presets, codec.X264Preset)
            + Pick("-tune", Tunes, codec.X264Tune);
        // The level is written without its point: 4.1 becomes 41. Index 0 leaves the choice to the
        // encoder.
        if (codec.X264Level > 0)
            extras += QStringLiteral(" -level ") + codec.X264LevelText().remove(QLatin1Char('.'));
        return extras;
    }
    case vcProRes:
        return QStringLiteral(" -profile:v ") + QString::number(codec.ProresProfile) + QStringLiteral(" -qscale:v ")
            + codec.ProresQualityText();
    case vcX265: return Pick("-preset", Presets, codec.X265Preset);
    // The clamp turns a list without selection (-1) into 0, here and for the VP9 speed.
    case vcAV1: return QStringLiteral(" -preset ") + QString::number(qMax(0, codec.Av1Preset));
    case vcVP9:
        return QStringLiteral(" -deadline good -cpu-used ") + QString::number(qMax(0, codec.Vp9Speed))
            + QStringLiteral(" -row-mt 1");
    default: return {};
    }
}

TPictureHandling PictureHandlingOf(int videoCodec, int container, const TSourcePicture& source)
{
    // Copied video is not re-encoded and dropped video has no picture, so neither can be
    // converted, whatever the source holds.
    if (!source.Hdr() || videoCodec == vcDirectCopy || videoCodec == vcNone)
        return phAsSource;
    const bool tenBitCodec = videoCodec == vcX265 || videoCodec == vcAV1 || videoCodec == vcVP9;
    const bool hdrContainer = container == ctMKV || container == ctMP4 || container == ctWEBM;
    // HDR survives only when codec and container both carry it: X265 in MKV is kept, while X265 in
    // MOV and H264 in MKV are tone-mapped.
    return tenBitCodec && hdrContainer ? phHdrKept : phToneMapped;
}

namespace {

QString BitrateText(const TCodecOptions& codec)
{
    // The bitrate is text in kilobits, made into bits by appending zeros: 1500 becomes "1500000 ".
    // The trailing space separates it from whatever is joined on next.
    QString vb = codec.VideoBitrate + QStringLiteral("000 ");
    if (codec.VideoCBR) {
        // Twice the rate, so 1500 gives 3000000: a buffer of two seconds at the constant rate.
        const QString d = QString::number(2 * vb.trimmed().toLongLong());
        vb = vb + QStringLiteral(" -minrate ") + vb + QStringLiteral(" -maxrate ") + vb + QStringLiteral(" -bufsize ") + d
            + QStringLiteral(" -muxrate ") + d + QStringLiteral(" ");
    }
    return vb;
}

// The constant quality form: " -c:v <encoder>  -crf <value> " (VP9 also needs the bitrate limit off).
QString QualityForm(const TOptionsSnapshot& options)
{
    // Only the three codecs below have this form. For another one the text is empty and the line
    // would name no encoder, so the caller must ask only when constant quality applies.
    const TCodecOptions& codec = options.Codec;
    switch (options.Main.VideoCodec) {
    case vcH264:
        // Replaces in a copy, as the options are const. A value typed as 22,5 becomes 22.5, the
        // only decimal sign FFmpeg reads.
        return QStringLiteral(" -c:v libx264  -crf ") + QString(codec.X264CrfValue).replace(QLatin1Char(','), QLatin1Char('.'))
            + QStringLiteral(" ");
    case vcAV1: return QStringLiteral(" -c:v libsvtav1  -crf ") + QString::number(codec.Av1Quality) + QStringLiteral(" ");
    case vcVP9:
        return QStringLiteral(" -c:v libvpx-vp9  -crf ") + QString::number(codec.Vp9Quality) + QStringLiteral(" -b:v 0 ");
    default: return {};
    }
}

const char* SoftwareEncoder(int videoCodec)
{
    switch (videoCodec) {
    case vcWMV: return "wmv2";
    case vcHuffyuv: return "huffyuv";
    case vcProRes: return "prores";
    case vcMpeg1: return "mpeg1video";
    case vcMpeg2: return "mpeg2video";
    case vcXvid: return "libxvid";
    case vcMpeg4: return "mpeg4";
    case vcH264: return "libx264";
    case vcFLV: return "flv";
    case vcVP8: return "libvpx";
    case vcX265: return "libx265";
    case vcAV1: return "libsvtav1";
    case vcVP9: return "libvpx-vp9";
    default: return nullptr;
    }
}

// The hardware encoder's device, upload and rate control in place of the software codec and bitrate.
QString HardwareVideoPart(const TOptionsSnapshot& options, const QString& pictureOptions, const QString& filterPart,
                          TPictureHandling handling)
{
    // The rate control is told whether HDR is kept, so the handling has to be decided before this
    // call.
    const THardwareArguments hw = HardwareArguments(options.Codec.HardwareMethod, options.Main.VideoCodec,
                                                    FirstRenderDevice(), HardwareRateOf(options, handling == phHdrKept));
    // The upload filter is written behind filterPart, because cropping, scaling and tone mapping
    // work on frames still in main memory.
    return QStringLiteral(" ") + JoinCommandLine(hw.Device) + QStringLiteral(" ") + JoinCommandLine(hw.Encoder)
        + QStringLiteral(" ") + pictureOptions + filterPart + QStringLiteral(" -vf ") + QuoteArgument(hw.UploadFilter);
}

} // namespace

QString FFmpegVideoEncoderName(int videoCodec)
{
    const char* name = SoftwareEncoder(videoCodec);
    return name ? QLatin1String(name) : QString();
}

QString FFmpegEncodedVideoPart(const TOptionsSnapshot& options, const QString& filterPart, const TSourcePicture& source)
{
    const TCodecOptions& codec = options.Codec;
    const int videoCodec = options.Main.VideoCodec;
    const QString vb = BitrateText(codec);
    // A frame-rate list without selection counts as "Same as source".
    const QString rate = codec.FrameRate <= fpsSameAsSource ? QStringLiteral(" ")
                                                             : QStringLiteral(" -r ") + codec.FrameRateText();
    // An index outside the table, such as -1 for no selection, adds no aspect option.
    const QString aspect = codec.AspectRatio >= 0 && codec.AspectRatio < int(std::size(AspectFragments))
        ? QLatin1String(AspectFragments[codec.AspectRatio])
        : QString();
    const QString custom = codec.FFmpegCustomVideo ? QStringLiteral(" ") + codec.FFmpegCustomVideoText
                                                   : QStringLiteral(" ");
    // Decided once and shared by the filter, the tags and the hardware rate, which must agree: a
    // tone-mapped picture with HDR tags would play with wrong colours.
    const TPictureHandling handling = PictureHandlingOf(videoCodec, options.Main.Container, source);
    const bool hardware = UsesHardwareEncoder(options);
    const QString filters = filterPart + PictureFilter(handling, videoCodec);
    const QString tags = PictureTags(handling, source, hardware);
    // Hardware comes before the quality and bitrate forms, and CreateAdvancedOptions is skipped,
    // since its presets and tunes are meant for the software encoders.
    if (hardware)
        return HardwareVideoPart(options, aspect + rate, filters, handling) + tags + custom;
    const QString common = aspect + rate + filters + CreateAdvancedOptions(options) + tags + custom;
    // Constant quality replaces the bitrate, so vb is left out here and the codec switch below is
    // not reached.
    if (options.UsesCrf() || options.UsesQuality())
        return QualityForm(options) + common;
    switch (videoCodec) {
    case vcWMV: return rate + QStringLiteral(" -c:v wmv2 ") + QStringLiteral(" -b:v ") + vb + common;
    case vcHuffyuv: return QStringLiteral(" -c:v huffyuv ") + common;
    // No bitrate for ProRes: its size follows from the profile and the -qscale:v that
    // CreateAdvancedOptions puts into common.
    case vcProRes: return QStringLiteral(" -c:v prores ") + common;
    default: {
        const QString encoder = FFmpegVideoEncoderName(videoCodec);
        // A codec without an encoder name gives empty text instead of a -c:v with nothing behind
        // it.
        return encoder.isEmpty() ? QString() : QStringLiteral(" -c:v ") + encoder + QStringLiteral("  -b:v ") + vb + common;
    }
    }
}

} // namespace durivo
