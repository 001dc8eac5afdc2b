/*
 * Assembles the complete FFmpeg argument text for one source from the option snapshot.
 * FMpegCommandLine gathers the format, audio, filter, video, mapping and trim pieces, lets a
 * source without video override the chosen ones, and only then settles the output name, because
 * that name depends on the final extension. The result fills either SinglePassCMD or the two pass
 * lines and leaves the other fields empty. OutputFile is empty until a build has run.
 */
#include "ffmpegcommandline.h"

#include "core/options/ffmpegfragments.h"
#include "core/tools/commandline.h"

namespace durivo {

namespace {

QString TwoDigits(qint64 n)
{
    // The width of 2 is a minimum: 5 gives 05, while 100 stays 100.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString FFmpegTimeText(qint64 seconds)
{
    if (seconds <= 0)
        return QStringLiteral("00:00:00");
    // 3725 seconds give 01:02:05; the hours are not wrapped at 24.
    return TwoDigits(seconds / 3600) + QLatin1Char(':') + TwoDigits(seconds / 60 % 60) + QLatin1Char(':')
        + TwoDigits(seconds % 60);
}

QString AudioOnlyExtension(int audioCodec, const QString& current)
{
    // Indexed by the audio codec, so the order must match its values. A null entry keeps the
    // extension the caller already has.
    static const char* const extensions[] = { nullptr, ".mp3", ".m4a", ".ogg", ".wav", ".ac3",
                                              ".mp2",  ".wma", ".spx", ".opus", nullptr, ".flac" };
    if (audioCodec < 0 || audioCodec >= int(std::size(extensions)) || !extensions[audioCodec])
        return current;
    return QLatin1String(extensions[audioCodec]);
}

// Item, options and environment are held as members, but FEnv.BatchNames is a plain pointer: the
// set behind it must live until the last build.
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
    const bool validContainer = !FFmpegContainerExtension(container).isEmpty();

    const QString customAll = QStringLiteral(" ") + codec.FFmpegGlobal;
    const QString customVideo = codec.FFmpegCustomVideo ? QStringLiteral(" ") + codec.FFmpegCustomVideoText
                                                        : QStringLiteral(" ");

    // Format and extension.
    QString ext = QStringLiteral(".avi");
    QString fmt;
    if (validContainer) {
        ext = FFmpegContainerExtension(container);
        // A container without a format name, or a run without video, gets no -f, which leaves
        // FFmpeg to go by the output's extension.
        if (!FFmpegContainerFormat(container).isEmpty() && videoCodec != vcNone)
            fmt = QStringLiteral(" -f ") + FFmpegContainerFormat(container);
    }
    if (videoCodec == vcDirectCopy && validContainer)
        ext = container == ct3GP ? QStringLiteral(".avi") : FFmpegContainerExtension(container);

    // Audio.
    QString audio;
    if (FItem.AudioIndex >= 0)
        audio = FFmpegAudioPart(FOptions);
    // A copied audio track keeps its own kind of file. The later AudioOnlyExtension calls return
    // this value unchanged, since Direct Copy has no entry in their table.
    if (videoCodec == vcNone && audioCodec == acDirectCopy)
        ext = FItem.SelectedAudioExt();

    QString fl = FFmpegFilterPart(FOptions);
    if (filters.DeintEnabled)
        fl += CreateDeintCMD(false, FOptions);

    QString video;
    switch (videoCodec) {
    case vcDirectCopy: video = QStringLiteral(" -c:v copy") + customVideo; break;
    case vcNone: video = QStringLiteral(" -vn "); break;
    default: video = FFmpegEncodedVideoPart(FOptions, fl, { FItem.VideoTransfer, FItem.VideoBitDepth }); break;
    }

    // A source without a video stream overrides the codec choice made above, so this must come
    // after the switch and before the output name is decided.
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
        // One -map turns off FFmpeg's automatic stream choice, so the video stream has to be named
        // along with the audio. Video stream 0 with audio stream 1 gives -map 0:0 -map 0:1.
        if (videoCodec == vcNone || FItem.FFMmpegVideoID == -1)
            map = QStringLiteral(" -map 0:") + FItem.SelectedAudio() + QStringLiteral(" ");
        else
            map = QStringLiteral(" -map 0:") + QString::number(FItem.FFMmpegVideoID) + QStringLiteral(" -map 0:")
                + FItem.SelectedAudio() + QStringLiteral(" ");
    }

    const int start = FItem.StartPosition;
    const int end = FItem.EndPosition;
    // -t takes a length, not an end point: a start of 60 and an end of 150 give -ss 00:01:00 -t
    // 00:01:30. Equal positions mean the whole source.
    const QString trim = FOptions.Settings.DontTrim || start == end
        ? QStringLiteral(" ")
        : QStringLiteral(" -ss ") + FFmpegTimeText(start) + QStringLiteral(" -t ") + FFmpegTimeText(end - start);

    const QString threads = ThreadCMD(enFFmpeg, FOptions, FEnv);
    const QString log = TwoPassLogPrefix(FFileName, FEnv);

    if (!main.TwoPass && videoCodec == vcNone)
        ext = AudioOnlyExtension(audioCodec, ext);

    // Must follow the last change to ext. The member keeps the name as decided, while the line
    // gets the collapsed and quoted form.
    FOutputFileName = DecideOutputFileName(FFileName, ext, main.SameAsSource, main.OutputFolder,
                                           FOptions.Settings.NoFolderStructure, FEnv.BatchNames);
    const QString out = QuotedPath(OutputNameForLine(FOutputFileName));
    const QString source = QuotedPath(FFileName);

    TFFMpegCommandLine lines;
    // Both passes need the same log prefix, trim and video text, because the second reads the
    // statistics the first wrote. The first drops the audio and writes to the same output, which
    // the second replaces through -y.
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
