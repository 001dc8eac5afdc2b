#include "ffmpegcommandline.h"

#include "core/tools/commandline.h"

namespace durivo {

namespace {



// A decimal number with "." and no trailing zeros: 0.5, 1, -1.5.
QString DecimalText(double value)
{
    QString text = QString::number(value, 'f', 6);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString TwoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

const char* const ContainerFormats[] = { "avi ", "mpeg ", "mp4 ", "mov ", "matroska ", "flv ", nullptr, "webm ", "3gp " };
const char* const ContainerExtensions[] = { ".avi", ".mpeg", ".mp4", ".mov", ".mkv", ".flv", ".wmv", ".webm", ".3gp" };
const char* const Presets[] = { "ultrafast", "superfast", "veryfast", "faster", "fast",
                                "medium",    "slow",      "slower",   "veryslow", "placebo" };
const char* const Tunes[] = { "film", "animation", "grain", "stillimage", "psnr", "ssim", "fastdecode", "zerolatency" };
const char* const AspectFragments[] = { "", "-aspect 4:3", "-aspect 16:9", "-aspect 1.85",
                                        "-aspect 2.35", "-aspect 1.3333", "-aspect 1.7777" };

QString PresetFragment(int index)
{
    if (index < 1 || index > int(std::size(Presets)))
        return {};
    return QStringLiteral(" -preset ") + QLatin1String(Presets[index - 1]);
}

} // namespace

QString FFmpegTimeText(qint64 seconds)
{
    if (seconds <= 0)
        return QStringLiteral("00:00:00");
    return TwoDigits(seconds / 3600) + QLatin1Char(':') + TwoDigits(seconds / 60 % 60) + QLatin1Char(':')
        + TwoDigits(seconds % 60);
}

QString AudioOnlyExtension(int audioCodec, const QString& current)
{
    static const char* const extensions[] = { nullptr, ".mp3", ".m4a", ".ogg", ".wav", ".ac3",
                                              ".mp2",  ".wma", ".spx", ".opus", nullptr, ".flac" };
    if (audioCodec < 0 || audioCodec >= int(std::size(extensions)) || !extensions[audioCodec])
        return current;
    return QLatin1String(extensions[audioCodec]);
}

TFFMpegCommandLineCreator::TFFMpegCommandLineCreator(const TFileInfoItem& item, int fileIndex,
                                                     const TOptionsSnapshot& options, const TBuildEnvironment& env)
    : FItem(item), FFileName(item.FilePath), FFileIndex(fileIndex), FOptions(options), FEnv(env)
{
}

TFFMpegCommandLine TFFMpegCommandLineCreator::FMpegCommandLine()
{
    const TMainOptions& main = FOptions.Main;
    const TCodecOptions& codec = FOptions.Codec;
    const TFilterOptions& filters = FOptions.Filters;
    const int videoCodec = main.VideoCodec;
    const int audioCodec = main.AudioCodec;
    const int container = main.Container;
    const bool validContainer = container >= 0 && container < int(std::size(ContainerExtensions));

    const QString customAll = QStringLiteral(" ") + codec.FFmpegGlobal;
    const QString customVideo = codec.FFmpegCustomVideo ? QStringLiteral(" ") + codec.FFmpegCustomVideoText
                                                        : QStringLiteral(" ");
    const QString customAudio = codec.FFmpegCustomAudio ? codec.FFmpegCustomAudioText : QString();

    // Format and extension.
    QString ext = QStringLiteral(".avi");
    QString fmt;
    if (validContainer) {
        ext = QLatin1String(ContainerExtensions[container]);
        if (ContainerFormats[container] && videoCodec != vcNone)
            fmt = QStringLiteral(" -f ") + QLatin1String(ContainerFormats[container]);
    }
    if (videoCodec == vcDirectCopy && validContainer)
        ext = container == ct3GP ? QStringLiteral(".avi") : QLatin1String(ContainerExtensions[container]);

    // Audio.
    QString audio;
    if (FItem.AudioIndex >= 0) {
        const QString ab = codec.AudioBitrate;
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
            const double percent = filters.VolumeFFmpeg.trimmed().toDouble(&ok);
            vol = QStringLiteral(" -af volume=") + DecimalText((ok ? percent : 100.0) / 100.0);
        }
        const QString tail = sr + ch + vol + QStringLiteral(" ") + customAudio;
        switch (audioCodec) {
        case acDirectCopy: audio = QStringLiteral(" -c:a copy ") + customAudio; break;
        case acMp3: audio = QStringLiteral(" -c:a libmp3lame -ab ") + ab + QStringLiteral("k ") + tail; break;
        case acAAC: audio = QStringLiteral(" -strict experimental -c:a aac -ab ") + ab + QStringLiteral("k ") + tail; break;
        case acOggVorbis: audio = QStringLiteral(" -c:a libvorbis -ab ") + ab + QStringLiteral("k ") + tail; break;
        case acWAV: audio = QStringLiteral(" -c:a pcm_alaw"); break;
        case acAC3: audio = QStringLiteral(" -c:a ac3 -ab ") + ab + QStringLiteral("k ") + tail; break;
        case acMp2: audio = QStringLiteral(" -c:a mp2 -ab ") + ab + QStringLiteral("k  ") + tail; break;
        case acWmav2: audio = QStringLiteral(" -c:a wmav2 -ab ") + ab + QStringLiteral("k  ") + tail; break;
        case acSpeex: audio = QStringLiteral(" -f ogg -c:a libspeex -ab ") + ab + QStringLiteral("k ") + tail; break;
        case acOpus: audio = QStringLiteral(" -c:a libopus -ab ") + ab + QStringLiteral("k ") + tail; break;
        case acNone: audio = QStringLiteral(" -an "); break;
        case acFlac:
            audio = QStringLiteral(" -c:a flac -compression_level ") + codec.FlacCompressionText() + QStringLiteral(" ")
                + tail;
            break;
        default: break;
        }
    }
    if (videoCodec == vcNone && audioCodec == acDirectCopy)
        ext = FItem.SelectedAudioExt();

    // Video bitrate.
    QString vb = codec.VideoBitrate + QStringLiteral("000 ");
    if (codec.VideoCBR) {
        const QString d = QString::number(2 * vb.trimmed().toLongLong());
        vb = vb + QStringLiteral(" -minrate ") + vb + QStringLiteral(" -maxrate ") + vb + QStringLiteral(" -bufsize ") + d
            + QStringLiteral(" -muxrate ") + d + QStringLiteral(" ");
    }

    // Filters.
    QString fl;
    if (filters.CropEnabled)
        fl = QStringLiteral(" -vf crop=") + filters.CropWidth + QLatin1Char(':') + filters.CropHeight + QLatin1Char(':')
            + filters.CropX + QLatin1Char(':') + filters.CropY;
    if (codec.VideoSize != vsOriginal) {
        const QString size = codec.ForceAspect ? codec.Width + QStringLiteral(":trunc(ow/a/2)*2")
                                               : codec.Width + QLatin1Char(':') + codec.Height;
        fl += (fl.isEmpty() ? QStringLiteral(" -vf scale=") : QStringLiteral(",scale=")) + size;
    }
    if (filters.Rotate > 0) {
        const QString value = QString::number(filters.Rotate - 1);
        fl += (fl.isEmpty() ? QStringLiteral(" -vf transpose=") : QStringLiteral(",transpose=")) + value;
    }
    if (filters.DeintEnabled)
        fl += CreateDeintCMD(false, FOptions);

    // A frame-rate list without selection counts as "Same as source".
    const QString rate = codec.FrameRate <= fpsSameAsSource ? QStringLiteral(" ")
                                                             : QStringLiteral(" -r ") + codec.FrameRateText();

    const QString aspect = codec.AspectRatio >= 0 && codec.AspectRatio < int(std::size(AspectFragments))
        ? QLatin1String(AspectFragments[codec.AspectRatio])
        : QString();

    QString extras;
    if (videoCodec == vcH264 && codec.X264Enabled) {
        static const char* const profiles[] = { nullptr, " -profile:v baseline", " -profile:v main", " -profile:v high" };
        if (codec.X264Profile > 0 && codec.X264Profile < int(std::size(profiles)))
            extras += QLatin1String(profiles[codec.X264Profile]);
        extras += PresetFragment(codec.X264Preset);
        if (codec.X264Tune >= 1 && codec.X264Tune <= int(std::size(Tunes)))
            extras += QStringLiteral(" -tune ") + QLatin1String(Tunes[codec.X264Tune - 1]);
        if (codec.X264Level > 0)
            extras += QStringLiteral(" -level ") + codec.X264LevelText().remove(QLatin1Char('.'));
    } else if (videoCodec == vcProRes) {
        extras = QStringLiteral(" -profile:v ") + QString::number(codec.ProresProfile) + QStringLiteral(" -qscale:v ")
            + codec.ProresQualityText();
    } else if (videoCodec == vcX265) {
        extras = PresetFragment(codec.X265Preset);
    }

    const QString common = aspect + rate + fl + extras + customVideo;
    const QString bitrateForm = QStringLiteral("  -b:v ") + vb + common;
    QString video;
    switch (videoCodec) {
    case vcMpeg1: video = QStringLiteral(" -c:v mpeg1video") + bitrateForm; break;
    case vcMpeg2: video = QStringLiteral(" -c:v mpeg2video") + bitrateForm; break;
    case vcXvid: video = QStringLiteral(" -c:v libxvid") + bitrateForm; break;
    case vcMpeg4: video = QStringLiteral(" -c:v mpeg4") + bitrateForm; break;
    case vcH264:
        if (FOptions.UsesCrf())
            video = QStringLiteral(" -c:v libx264  -crf ") + QString(codec.X264CrfValue).replace(QLatin1Char(','), QLatin1Char('.'))
                + QStringLiteral(" ") + common;
        else
            video = QStringLiteral(" -c:v libx264") + bitrateForm;
        break;
    case vcFLV: video = QStringLiteral(" -c:v flv") + bitrateForm; break;
    case vcWMV: video = rate + QStringLiteral(" -c:v wmv2 ") + QStringLiteral(" -b:v ") + vb + common; break;
    case vcVP8: video = QStringLiteral(" -c:v libvpx") + bitrateForm; break;
    case vcHuffyuv: video = QStringLiteral(" -c:v huffyuv ") + common; break;
    case vcProRes: video = QStringLiteral(" -c:v prores ") + common; break;
    case vcDirectCopy: video = QStringLiteral(" -c:v copy") + customVideo; break;
    case vcNone: video = QStringLiteral(" -vn "); break;
    case vcX265: video = QStringLiteral(" -c:v libx265") + bitrateForm; break;
    default: break;
    }

    if (FItem.FFMmpegVideoID == -1) {
        video = QStringLiteral(" -vn ");
        ext = AudioOnlyExtension(audioCodec, ext);
    }
    if (FItem.FFMmpegVideoID < 1)
        fmt.clear();

    QString delay;
    QString map = QStringLiteral(" ");
    if (FItem.AudioIndex >= 0) {
        delay = videoCodec == vcNone ? QStringLiteral(" ") : QStringLiteral(" -itsoffset ") + DecimalText(FItem.AudioDelay);
        if (videoCodec == vcNone || FItem.FFMmpegVideoID == -1)
            map = QStringLiteral(" -map 0:") + FItem.SelectedAudio() + QStringLiteral(" ");
        else
            map = QStringLiteral(" -map 0:") + QString::number(FItem.FFMmpegVideoID) + QStringLiteral(" -map 0:")
                + FItem.SelectedAudio() + QStringLiteral(" ");
    }

    const int start = FItem.StartPosition;
    const int end = FItem.EndPosition;
    const QString trim = FOptions.Settings.DontTrim || start == end
        ? QStringLiteral(" ")
        : QStringLiteral(" -ss ") + FFmpegTimeText(start) + QStringLiteral(" -t ") + FFmpegTimeText(end - start);

    const QString threads = ThreadCMD(enFFmpeg, FOptions, FEnv);
    const QString log = TwoPassLogPrefix(FFileName, FEnv);

    if (!main.TwoPass && videoCodec == vcNone)
        ext = AudioOnlyExtension(audioCodec, ext);

    FOutputFileName = DecideOutputFileName(FFileName, ext, main.SameAsSource, main.OutputFolder,
                                           FOptions.Settings.NoFolderStructure);
    const QString out = QuotedPath(OutputNameForLine(FOutputFileName));
    const QString source = QuotedPath(FFileName);

    TFFMpegCommandLine lines;
    if (main.TwoPass) {
        lines.FirstPassCMD = QStringLiteral(" -y ") + threads + QStringLiteral(" -i ") + source
            + QStringLiteral(" -pass 1 -passlogfile ") + QuotedPath(log) + QStringLiteral(" ") + trim + video + fmt
            + QStringLiteral(" -an ") + out;
        lines.SeconPassCMD = QStringLiteral(" -y ") + delay + threads + QStringLiteral(" -i ") + source
            + QStringLiteral(" -pass 2 -passlogfile ") + QuotedPath(log) + QStringLiteral(" ") + trim + video + fmt + map
            + audio + QStringLiteral(" ") + out;
    } else {
        lines.SinglePassCMD = QStringLiteral(" -y ") + delay + threads + QStringLiteral(" -i ") + source
            + QStringLiteral(" ") + customAll + QStringLiteral(" ") + trim + video + fmt + map + audio
            + QStringLiteral(" ") + out;
    }
    return lines;
}

} // namespace durivo
