/*
 * Builds the MEncoder command lines for one source file, either a single pass or a pair of passes.
 * CommandLines drives the work: it settles the route, collects the video, audio and subtitle parts
 * from the other methods and joins them around the output and source paths. The parts are plain
 * text, so each one must bring the spaces or colons that separate it from its neighbours. The
 * route has to be known before the audio part is built, because AudioOptions reads it. The output
 * name, the subtitle link and the pass suffix stay in members after the call.
 */
#include "mencodercommandline.h"

#include "core/tools/commandline.h"
#include "core/tools/subtitlelink.h"

#include <QFileInfo>

namespace durivo {

namespace {



// QString::number ignores the locale, so the text has a "." everywhere, as MEncoder expects. Ten
// significant digits hide binary rounding: 0.1 + 0.2 gives "0.3".
QString DecimalText(double value)
{
    return QString::number(value, 'g', 10);
}

// OF is the muxer option with its surrounding spaces. DirectCopyExt replaces Ext when the video is
// copied; the two differ for 3GP only, where a copy is named .avi.
struct TContainerFormat {
    QString OF;
    QString Ext;
    QString DirectCopyExt;
};

// The trailing spaces matter, since CommandLines puts the next option straight after this text.
// WMV has no muxer option at all, and an unknown container falls back to AVI.
TContainerFormat ContainerFormat(int container)
{
    auto lavf = [](const char* format) {
        return QStringLiteral(" -of lavf -lavfopts format=") + QLatin1String(format) + QStringLiteral(" ") + QStringLiteral(" ");
    };
    switch (container) {
    case ctAVI:
        return { QStringLiteral(" -of avi "), QStringLiteral(".avi"), QStringLiteral(".avi") };
    case ctMPEG:
        return { QStringLiteral(" -of mpeg "), QStringLiteral(".mpeg"), QStringLiteral(".mpeg") };
    case ctMP4:
        return { QStringLiteral(" -of avi "), QStringLiteral(".avi"), QStringLiteral(".avi") };
    case ctMOV:
        return { lavf("mov"), QStringLiteral(".mov"), QStringLiteral(".mov") };
    case ctMKV:
        return { lavf("matroska"), QStringLiteral(".mkv"), QStringLiteral(".mkv") };
    case ctFLV:
        return { lavf("flv"), QStringLiteral(".flv"), QStringLiteral(".flv") };
    case ctWMV:
        return { QString(), QStringLiteral(".wmv"), QStringLiteral(".wmv") };
    case ctWEBM:
        return { QStringLiteral(" -of avi "), QStringLiteral(".webm"), QStringLiteral(".webm") };
    case ct3GP:
        return { lavf("3gp"), QStringLiteral(".3gp"), QStringLiteral(".avi") };
    }
    return { QStringLiteral(" -of avi "), QStringLiteral(".avi"), QStringLiteral(".avi") };
}

} // namespace

// The leading colon lets the text continue a suboption list: index 2 gives ":aspect=16/9". Index 0
// and an index outside the table add nothing.
QString MEncoderAspectOption(int index)
{
    static const char* const aspects[] = { "", ":aspect=4/3", ":aspect=16/9", ":aspect=1.85/1", ":aspect=2.35/1",
                                           ":aspect=1.3333/1", ":aspect=1.7777/1" };
    if (index < 0 || index >= int(std::size(aspects)))
        return {};
    return QString::fromLatin1(aspects[index]);
}

// Index 0 of each choice means "not set" and adds nothing, as does an index beyond its table. The
// entries must keep the order of the option lists they are indexed by.
QString MEncoderX264Options(const TCodecOptions& codec)
{
    static const char* const profiles[] = { "", ":profile=baseline", ":profile=main", ":profile=high" };
    static const char* const presets[] = { "",          ":preset=ultrafast", ":preset=superfast", ":preset=veryfast",
                                           ":preset=faster", ":preset=fast", ":preset=medium", ":preset=slow",
                                           ":preset=slower", ":preset=veryslow", ":preset=placebo" };
    static const char* const tunes[] = { "",           ":tune=film", ":tune=animation", ":tune=grain",
                                         ":tune=stillimage", ":tune=psnr", ":tune=ssim", ":tune=fastdecode",
                                         ":tune=zerolatency" };
    QString x;
    if (codec.X264Profile > 0 && codec.X264Profile < int(std::size(profiles)))
        x += QLatin1String(profiles[codec.X264Profile]);
    if (codec.X264Preset > 0 && codec.X264Preset < int(std::size(presets)))
        x += QLatin1String(presets[codec.X264Preset]);
    if (codec.X264Tune > 0 && codec.X264Tune < int(std::size(tunes)))
        x += QLatin1String(tunes[codec.X264Tune]);
    // x264 accepts the level without its point, so "4.1" is written as "41". The removal works on
    // a copy of the text.
    if (codec.X264Level > 0 && codec.X264Level < X264LevelItems.size())
        x += QStringLiteral(":level=") + QString(codec.X264LevelText()).remove(QLatin1Char('.'));
    // Every piece starts with a colon, and the first one is cut here because VideoOptions sets its
    // own. High profile, slow preset and level 4.1 give "profile=high:preset=slow:level=41"; with
    // nothing chosen the result is empty.
    return x.mid(1);
}

// FOptions is a copy, so changing its encoder leaves the caller's snapshot as it was. The index
// serves to give each item's subtitle link its own name.
TMencoderCommandLineCreator::TMencoderCommandLineCreator(const TFileInfoItem& item, int fileIndex,
                                                         const TOptionsSnapshot& options, const TBuildEnvironment& env)
    : FItem(item), FFileName(item.FilePath), FFileIndex(fileIndex), FOptions(options), FEnv(env)
{
    // Whatever the encoder list says, these are MEncoder lines.
    FOptions.Main.Encoder = enMEncoder;
}

// The position in the table is the language index from the settings, so entries cannot be
// reordered or inserted without changing what a stored index means. Index 21 gives CP1251, and an
// index outside the table gives Unicode.
QString TMencoderCommandLineCreator::CodePage(int langId)
{
    static const char* const pages[] = { "Unicode",     "UTF-8",      "ISO-8859-1", "ISO-8859-15", "ISO-8859-2",
                                         "ISO-8859-3",  "ISO-8859-4", "ISO-8859-5", "ISO-8859-6",  "ISO-8859-7",
                                         "ISO-8859-9",  "ISO-8859-13", "ISO-8859-14", "ISO-8859-8", "KOI8-R",
                                         "KOI8-U",      "CP936",      "BIG5",       "SHIFT-JIS",   "CP949",
                                         "CP874",       "CP1251",     "CP1250",     "CP1256" };
    if (langId < 0 || langId >= int(std::size(pages)))
        return QStringLiteral("Unicode");
    return QString::fromLatin1(pages[langId]);
}

// Each -vf-add appends to MEncoder's filter chain, so the order of the steps here is the order of
// processing. Scaling comes after the crop and so sets the size of the cropped picture.
QString TMencoderCommandLineCreator::Filters() const
{
    const TFilterOptions& f = FOptions.Filters;
    const TCodecOptions& c = FOptions.Codec;
    QString fl;
    if (f.CropEnabled)
        fl += QStringLiteral(" -vf-add crop=") + f.CropWidth + QLatin1Char(':') + f.CropHeight + QLatin1Char(':') + f.CropX
            + QLatin1Char(':') + f.CropY;
    // A height of -2 tells the scale filter to work it out from the width and the picture's
    // aspect, so the Height text is not used with ForceAspect.
    if (c.VideoSize != vsOriginal)
        fl += QStringLiteral(" -vf-add scale=") + c.Width + QLatin1Char(':') + (c.ForceAspect ? QStringLiteral("-2") : c.Height);
    else
        fl += QLatin1Char(' ');
    // Rotate 0 means none, while MEncoder's rotate modes start at 0, hence the shift by one:
    // choice 1 becomes rotate=0.
    if (f.Rotate > 0)
        fl += QStringLiteral(" -vf-add rotate=") + QString::number(f.Rotate - 1);
    if (f.DeintEnabled) {
        const QString deint = CreateDeintCMD(false, FOptions);
        // A -vf-add without a filter would take the next word of the line as its argument, so an
        // empty answer adds nothing.
        if (!deint.isEmpty())
            fl += QStringLiteral(" -vf-add ") + deint;
    }
    return fl;
}

// V1 (firstHalf) or V2 of the video encoder options; the pass suffix goes between them.
QString TMencoderCommandLineCreator::VideoOptions(bool firstHalf) const
{
    // The halves meet inside one suboption list, as in "vcodec=mpeg4:vbitrate=1500" +
    // ":vpass=1:turbo" + ":aspect=16/9:". The first half must therefore end within that list, and
    // the second must start with a colon or be empty. Both are built from the same options and
    // must be called for the same codec.
    const TCodecOptions& c = FOptions.Codec;
    const int codec = FOptions.Main.VideoCodec;
    // A negative ID leaves the choice of the video track to MEncoder.
    const QString vid = FItem.MEncoderVideoID >= 0 ? QStringLiteral(" -vid ") + QString::number(FItem.MEncoderVideoID) + QLatin1Char(' ')
                                                   : QString();
    // Index 0 writes no -ofps, so the frame rate is not changed by this option.
    const QString fps = c.FrameRate > 0 && c.FrameRate < FrameRateItems.size() ? QStringLiteral(" -ofps ") + c.FrameRateText()
                                                                             : QString();
    const QString head = vid + Filters() + fps;
    const QString vb = c.VideoBitrate;
    const QString th = ThreadCMD(enMEncoder, FOptions, FEnv);
    const QString asp = MEncoderAspectOption(c.AspectRatio);
    const QString cv = c.MEncoderCustomVideo ? c.MEncoderCustomVideoText : QString();
    const QString x = codec == vcH264 && c.X264Enabled ? MEncoderX264Options(c) : QString();
    // The user's own options and the x264 choices are two option lists: a colon between them, or x264 reads one
    // option such as "subme=5profile=main".
    const QString cvx = cv.isEmpty() || x.isEmpty() ? cv + x : cv + QLatin1Char(':') + x;
    const QString common = asp + QLatin1Char(':') + cvx;

    switch (codec) {
    case vcMpeg1:
        return firstHalf ? head + QStringLiteral(" -ovc lavc -lavcopts vcodec=mpeg1video:vbitrate=") + vb + th : common;
    case vcMpeg2:
        return firstHalf ? head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=mpeg2video:vbitrate=") + vb + th
                         : asp + QStringLiteral(":vrc_buf_size=1835:vstrict=0") + QLatin1Char(':') + cvx;
    case vcXvid:
        if (firstHalf)
            return head + QStringLiteral(" -ovc xvid -xvidencopts bitrate=") + vb + th;
        // With neither an aspect nor custom text, the list ends after the first half instead of
        // with a lone colon. The x264 text needs no test, as it is empty for Xvid.
        return asp.isEmpty() && cv.isEmpty() ? QString() : common;
    case vcMpeg4:
        return firstHalf ? head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=mpeg4:vbitrate=") + vb + th : common;
    case vcH264:
        if (!firstHalf)
            return QLatin1Char(':') + cvx;
        // CRF takes the place of the bitrate, so only one of them reaches x264. A decimal comma
        // such as "22,5" is turned into a point.
        if (FOptions.UsesCrf())
            return head + QStringLiteral(" -ovc x264 -x264encopts crf=") + QString(c.X264CrfValue).replace(QLatin1Char(','), QLatin1Char('.'))
                + th;
        return head + QStringLiteral(" -ovc x264 -x264encopts bitrate=") + vb + th;
    case vcFLV:
        return firstHalf ? head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=flv:vbitrate=") + vb : common;
    case vcWMV:
        return firstHalf ? head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=wmv2:vbitrate=") + vb : common;
    case vcVP8:
        return firstHalf ? head + QStringLiteral(" -ffourcc VP80 -ovc lavc -lavcopts  vcodec=libvpx:vbitrate=") + vb + th
                         : common;
    case vcHuffyuv:
        // ffvhuff is lossless, so there is no bitrate to set.
        return firstHalf ? head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=ffvhuff") + th : common;
    case vcDirectCopy:
        // A copied stream is not decoded, so the filters and the frame rate in head are left out
        // and only the track choice is kept.
        return firstHalf ? vid + QStringLiteral(" -ovc copy ") + cv : QString();
    default:
        return {};
    }
}

// In the cases with a suboption list, the custom text follows the last colon and the next part
// starts with a space, which closes the list. MP3 at 128 in stereo gives "-lameopts cbr:br=128:
// -channels 2". FRoute must already be set when this is called.
QString TMencoderCommandLineCreator::AudioOptions() const
{
    const TCodecOptions& c = FOptions.Codec;
    const QString sr = c.SampleRate >= 0 && c.SampleRate < srSameAsSource ? QStringLiteral(" -srate ") + c.SampleRateText()
                                                                          : QStringLiteral(" ");
    const QString dl = QStringLiteral(" -delay ") + DecimalText(FItem.AudioDelay) + QLatin1Char(' ');
    QString ch;
    switch (c.Channels) {
    case chMono: ch = QStringLiteral(" -channels 1 "); break;
    case chStereo: ch = QStringLiteral(" -channels 2 "); break;
    case ch51: ch = QStringLiteral(" -channels 6 "); break;
    case chSameAsSource: ch = QStringLiteral(" "); break;
    default: break;
    }
    // The ":0" after the volume keeps the filter's soft clipping off.
    const QString vol = FOptions.Filters.VolumeEnabled
        ? QStringLiteral(" -af-add volume=") + FOptions.Filters.VolumeMEncoder + QStringLiteral(":0")
        : QString();
    const QString ca = c.MEncoderCustomAudio ? c.MEncoderCustomAudioText : QString();
    const QString ab = c.AudioBitrate;

    // FFmpeg encodes the audio afterwards; the channel choice is applied to the PCM.
    if (FRoute.AudioViaPcm)
        return sr + QStringLiteral(" -oac  pcm ") + ch + dl + vol;

    switch (FOptions.Main.AudioCodec) {
    case acDirectCopy:
        // Sample rate, channels and volume need decoded sound, so a copied track gets none of
        // them. The delay still applies.
        return QStringLiteral(" -oac  copy ") + ca + dl;
    case acMp3:
        return sr + QStringLiteral(" -oac  mp3lame -lameopts cbr:br=") + ab + QLatin1Char(':') + ca + ch + dl + vol;
    case acAAC:
        return sr + QStringLiteral(" -oac faac -faacopts br=") + ab + QLatin1Char(':') + ca + ch + dl + vol;
    case acOggVorbis:
    case acWAV:
        // Ogg Vorbis shares the line of WAV: MEncoder writes uncompressed sound for both, so the
        // audio bitrate and the custom text play no part.
        return sr + QStringLiteral(" -oac  pcm ") + ch + dl + vol;
    case acAC3:
        return sr + QStringLiteral(" -oac  lavc -lavcopts acodec=ac3:abitrate=") + ab + QLatin1Char(':') + ca + ch + dl + vol;
    case acMp2:
        return sr + QStringLiteral(" -oac  lavc -lavcopts acodec=mp2:abitrate=") + ab + QLatin1Char(':') + ca + ch + dl + vol;
    case acWmav2:
        return sr + QStringLiteral(" -oac  lavc -lavcopts acodec=wmav2:abitrate=") + ab + QLatin1Char(':') + ca + ch + dl + vol;
    case acSpeex:
        return sr + QLatin1Char(' ') + vol;
    case acOpus:
        return {};
    case acNone:
        return QStringLiteral(" -nosound ");
    case acFlac:
        return sr + QStringLiteral(" -oac  lavc -lavcopts acodec=flac:") + ca + ch + dl + vol;
    default:
        return {};
    }
}

// Answers -nosub when subtitles are off, no embedded track is chosen or the file is missing; this
// also keeps MEncoder from showing a track it selects by itself. The link is cleared first, so an
// earlier call cannot leave an old one behind.
QString TMencoderCommandLineCreator::SubtitleOptions()
{
    FSubtitleLink.clear();
    const QString nosub = QStringLiteral(" -nosub ");
    if (!FOptions.Main.EnableSubtitles)
        return nosub;
    if (FItem.SelectedSubtitleType == TSubtitleType::embedded) {
        if (FItem.SubtitleTrackIndex < 0)
            return nosub;
        return QStringLiteral(" -sid ") + FItem.SelectedSubtitleTrack();
    }
    QString file = FItem.SelectedSubtitleFile();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return nosub;
    // MEncoder reads the -sub value as a list split at commas, so a path with a comma would fall
    // apart. FSubtitleLink is filled only when the returned name differs from the file's own.
    const QString name = CommaFreeSubtitlePath(file, FEnv.LinkFolder, QStringLiteral("subtitle") + QString::number(FFileIndex));
    if (name != file)
        FSubtitleLink = name;
    // The type is read from the original path before file is replaced by the link name, so the
    // style test below does not depend on how the link is named.
    const QString ext = QFileInfo(file).suffix().toLower();
    file = name;
    const TSettingsOptions& s = FOptions.Settings;
    // These scripts carry their own fonts and positions, so the font, code page and scale settings
    // further down are skipped.
    if (s.KeepSsaStyles && (ext == QLatin1String("ass") || ext == QLatin1String("ssa")))
        return QStringLiteral(" -ass -sub ") + QuotedPath(file) + QStringLiteral(" -ass-styles ") + QuotedPath(file);
    // Without a font file MEncoder takes the default font of the system.
    const QString font = s.FontFilePath.isEmpty() ? QString() : QStringLiteral(" -subfont ") + QuotedPath(s.FontFilePath);
    QString sub = QStringLiteral(" -subfont-autoscale ") + QString::number(s.AutoScale)
        + QStringLiteral(" -subfont-blur 2 -subfont-outline 2") + font + QStringLiteral(" -subcp ") + CodePage(s.LangID)
        + QStringLiteral(" -subpos ") + QString::number(s.SubPos) + QStringLiteral(" -subfont-text-scale ") + s.DefaultScale
        + QStringLiteral(" -sub ") + QuotedPath(file);
    if (FItem.SubtitleDelay != 0)
        sub += QStringLiteral(" -subdelay ") + DecimalText(FItem.SubtitleDelay);
    return sub;
}

// Fills FirstPassCMD and SeconPassCMD for two passes, else SinglePassCMD alone. It also sets
// FRoute, FSubtitleLink, FOutputFile and FPassStr, so these describe the latest call.
TMencoderCommandLine TMencoderCommandLineCreator::CommandLines()
{
    FRoute = MEncoderRouteFor(FOptions);
    const TMainOptions& m = FOptions.Main;

    const TContainerFormat format = ContainerFormat(m.Container);
    // MEncoder writes AVI under the final name; the FFmpeg job of the route makes the real container.
    const QString of = FRoute.NeedsFFmpegPass ? QStringLiteral(" -of avi ") : format.OF;
    const QString ext = m.VideoCodec == vcDirectCopy ? format.DirectCopyExt : format.Ext;

    const int s = FItem.StartPosition;
    const int e = FItem.EndPosition;
    // An end at the source's end is left open: MEncoder never finishes when -endpos meets the end of
    // the audio.
    const bool toTheEnd = FItem.ConstDuration > 0 && e >= FItem.ConstDuration;
    // -endpos is a length counted from -ss, not a position. With start 10, end 70 and a duration
    // of 100 the result is " -ss 10 -endpos 60"; with end 100 it is " -ss 10" alone. Equal
    // positions mean no cut, and an unknown duration (0) always writes the length.
    const QString trim = FOptions.Settings.DontTrim || s == e
        ? QStringLiteral(" ")
        : QStringLiteral(" -ss ") + QString::number(s) + (toTheEnd ? QString() : QStringLiteral(" -endpos ") + QString::number(e - s));

    QString aid = QStringLiteral(" ");
    if (FItem.AudioIndex >= 0) {
        const QString srcExt = QFileInfo(FFileName).suffix().toLower();
        const bool mpegSource = srcExt == QLatin1String("mpeg") || srcExt == QLatin1String("mpg") || srcExt == QLatin1String("vob");
        // Without -aid MEncoder picks the audio track itself. MpegNoAudioId asks for that, but
        // only for mpeg, mpg and vob sources.
        if (!(FOptions.Codec.MpegNoAudioId && mpegSource))
            aid = QStringLiteral(" -aid ") + FItem.SelectedMEncoderAudio() + QLatin1Char(' ');
    }

    const bool xvidOrH264 = m.VideoCodec == vcXvid || m.VideoCodec == vcH264;
    // The xvid and x264 encoders call the option "pass", while lavc calls it "vpass". Only the
    // first pass gets turbo, which trades accuracy for speed in a run whose picture is not kept.
    const QString pass1 = xvidOrH264 ? QStringLiteral(":pass=1:turbo") : QStringLiteral(":vpass=1:turbo");
    const QString pass2 = xvidOrH264 ? QStringLiteral(":pass=2") : QStringLiteral(":vpass=2");

    // The hidden "MEncoder:" edit: global options for every run.
    const QString global = FOptions.Codec.MEncoderGlobal.trimmed().isEmpty() ? QString()
                                                                           : FOptions.Codec.MEncoderGlobal + QLatin1Char(' ');
    // Options that hold for every run go first. -mc 0 allows no audio/video sync correction per
    // frame.
    const QString head = trim + QStringLiteral(" -mc 0 -priority idle ") + global;
    const QString v1 = VideoOptions(true);
    const QString v2 = VideoOptions(false);
    const QString audio = AudioOptions();
    const QString sub = SubtitleOptions();

    FOutputFile = DecideOutputFileName(FFileName, ext, m.SameAsSource, m.OutputFolder, FOptions.Settings.NoFolderStructure,
                                       FEnv.BatchNames);
    const QString out = QuotedPath(FOutputFile);
    const QString source = QuotedPath(FFileName);
    // Both passes must name the same log, because the second reads the statistics the first wrote.
    const QString log = QuotedPath(TwoPassLogPrefix(FFileName, FEnv));

    TMencoderCommandLine lines;
    if (m.TwoPass) {
        // This pass only gathers video statistics, so the audio track, the audio options and the
        // subtitles are left out. The trim in head is shared, so both passes cover the same
        // stretch of the source.
        lines.FirstPassCMD = head + v1 + pass1 + v2 + of + QStringLiteral(" -passlogfile ") + log
            + QStringLiteral(" -nosound -o NUL ") + source;
        lines.SeconPassCMD = head + aid + v1 + pass2 + v2 + of + audio + sub + QStringLiteral(" -passlogfile ") + log
            + QStringLiteral(" -o ") + out + QLatin1Char(' ') + source;
        FPassStr = pass2;
    } else {
        lines.SinglePassCMD = head + aid + v1 + v2 + of + sub + audio + QStringLiteral(" -o ") + out + QLatin1Char(' ') + source;
        // A single pass has no suffix, and clearing it removes what an earlier two-pass call left.
        FPassStr.clear();
    }
    return lines;
}

} // namespace durivo
