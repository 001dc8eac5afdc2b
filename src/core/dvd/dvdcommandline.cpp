/*
 * Turns the options and the chosen DVD title into MEncoder command lines and into the ordered
 * steps of one rip job. CheckDVDRip comes first: the building functions repeat none of its tests
 * and rely on a chosen title, numeric bitrates and a usable file name. DVDOutputFile then picks a
 * free name, CommandLinesFor joins the filter, video, audio, stream and chapter texts, and
 * BuildDVDJob wraps the lines in steps. For MP4 it adds extraction and muxing, and where the
 * MEncoder route asks for it an FFmpeg pass and a rename. The functions share no state: all they
 * need arrives as arguments.
 */
#include "dvdcommandline.h"

#include "dvdjobjson.h"

#include "core/app/helpers.h"
#include "core/engine/outputnames.h"
#include "core/options/commandfragments.h"
#include "core/options/mencodercommandline.h"
#include "core/options/mencoderroutes.h"
#include "core/tools/commandline.h"

#include <QFileInfo>

namespace durivo {

namespace {

// What one container needs: MEncoder's output format option, with its own spaces around it, and
// the file extension with its dot. An empty Fmt adds no -of option.
struct TFormat {
    QString Fmt;
    QString Extension;
};

// Both values come from one switch so that the muxer and the extension are chosen together. MP4
// has no case of its own: it takes the AVI default, and BuildDVDJob later derives the .mp4 name
// from the .avi one.
TFormat FormatOf(int container)
{
    auto lavf = [](const char* format) {
        return QStringLiteral(" -of lavf -lavfopts format=") + QLatin1String(format) + QStringLiteral("  ");
    };
    switch (container) {
    case ctMPEG: return { QStringLiteral(" -of mpeg "), QStringLiteral(".mpeg") };
    case ctMOV: return { lavf("mov"), QStringLiteral(".mov") };
    case ctMKV: return { lavf("matroska"), QStringLiteral(".mkv") };
    case ctFLV: return { lavf("flv"), QStringLiteral(".flv") };
    case ctWMV: return { QString(), QStringLiteral(".wmv") };
    case ctWEBM: return { QStringLiteral(" -of avi "), QStringLiteral(".webm") };
    case ct3GP: return { lavf("3gp"), QStringLiteral(".3gp") };
    default: return { QStringLiteral(" -of avi "), QStringLiteral(".avi") }; // AVI, and MP4's intermediate AVI
    }
}

// The extension of the path's last component (from its last ".") replaced; appended when it has none.
QString WithExtension(const QString& path, const QString& extension)
{
    // A dot counts only after the last slash, so a dot in a folder name is left alone: in
    // "/rips/disc.1/film" the dot is at 10 and the slash at 12, and ".mkv" is appended. With
    // neither sign both are -1 and the extension is appended too.
    const int slash = path.lastIndexOf(u'/');
    const int dot = path.lastIndexOf(u'.');
    return (dot > slash ? path.left(dot) : path) + extension;
}

// Builds the video filter chain in the order it is applied: crop, scale, rotate, deinterlace. Crop
// values therefore refer to the source picture, and width and height to the picture before it is
// turned.
QString Filters(const TOptionsSnapshot& options)
{
    const TFilterOptions& f = options.Filters;
    const TCodecOptions& c = options.Codec;
    QString chain;
    if (f.CropEnabled)
        chain = QStringLiteral(" -vf crop=") + f.CropWidth + u':' + f.CropHeight + u':' + f.CropX + u':' + f.CropY;
    // After a crop the scale joins the same -vf list with a comma, as in " -vf
    // crop=720:400:0:80,scale=640:-2"; without one it opens the list itself. The height -2 lets
    // MEncoder work it out from the width and the aspect ratio.
    if (c.VideoSize != vsOriginal) {
        const QString scale = c.Width + u':' + (c.ForceAspect ? QStringLiteral("-2") : c.Height);
        chain += (chain.isEmpty() ? QStringLiteral(" -vf scale=") : QStringLiteral(",scale=")) + scale;
    } else {
        chain += QStringLiteral(" -vf-add scale");
    }
    // The option counts from 1, with 0 for no rotation, while the filter's modes count from 0: a
    // Rotate of 2 gives "rotate=1".
    if (f.Rotate > 0)
        chain += QStringLiteral(" -vf-add rotate=") + QString::number(f.Rotate - 1);
    if (f.DeintEnabled) {
        // An empty text must be skipped: a bare -vf-add would take the next word of the command
        // line as its filter.
        const QString deint = CreateDeintCMD(true, options);
        if (!deint.isEmpty())
            chain += QStringLiteral(" -vf-add ") + deint;
    }
    return chain;
}

// Gives the -oac part together with sample rate, channels and volume. The PCM route is tested
// before the codec, so a codec that FFmpeg encodes later never reaches the switch.
QString AudioCodecPart(const TOptionsSnapshot& options, const TMEncoderRoute& route)
{
    const TCodecOptions& c = options.Codec;
    // "Same as source" and a negative index both leave out -srate, so no resampling is asked for.
    const QString s = c.SampleRate == srSameAsSource || c.SampleRate < 0 ? QStringLiteral(" ")
                                                                          : QStringLiteral(" -srate ") + c.SampleRateText();
    QString ch;
    switch (c.Channels) {
    case chMono: ch = QStringLiteral(" -channels 1 "); break;
    case chStereo: ch = QStringLiteral(" -channels 2 "); break;
    case ch51: ch = QStringLiteral(" -channels 6 "); break;
    default: ch = QStringLiteral(" "); break;
    }
    // The 0 after the gain is the volume filter's second field and keeps soft clipping off.
    const QString v = options.Filters.VolumeEnabled
        ? QStringLiteral(" -af-add volume=") + options.Filters.VolumeMEncoder + QStringLiteral(":0")
        : QString();
    const QString& b = c.AudioBitrate;
    // MEncoder writes PCM; FFmpeg encodes the real codec afterwards.
    if (route.AudioViaPcm)
        return s + QStringLiteral(" -oac  pcm ") + ch + v;
    switch (options.Main.AudioCodec) {
    case acMp3: return s + QStringLiteral(" -oac  mp3lame -lameopts cbr:br=") + b + u':' + ch + v;
    case acAAC: return s + QStringLiteral(" -oac faac -faacopts br=") + b + u':' + ch + v;
    case acOggVorbis: return s + QStringLiteral(" -oac  pcm ") + ch + v;
    case acWAV: return s + QStringLiteral(" -oac  pcm ") + v;
    case acAC3: return s + QStringLiteral(" -oac  lavc -lavcopts acodec=ac3:abitrate=") + b + u':' + ch + v;
    case acMp2: return s + QStringLiteral(" -oac  lavc -lavcopts acodec=mp2:abitrate=") + b + u':' + ch + v;
    case acWmav2: return s + QStringLiteral(" -oac  lavc -lavcopts acodec=wmav2:abitrate=") + b + u':' + ch + v;
    case acFlac: return QStringLiteral(" -oac  lavc -lavcopts acodec=flac ");
    default: return {};
    }
}

// L (the video part before the pass option) and M (after it).
void VideoParts(const TOptionsSnapshot& options, const TDVDEnvironment& env, QString* l, QString* m)
{
    // The text is split in two because the two-pass lines insert ":pass=..." or ":vpass=..."
    // between the halves. The first half ends inside the codec's suboption list, so whatever
    // follows must start with a colon and no space, or MEncoder would read it as a separate
    // argument.
    const TCodecOptions& c = options.Codec;
    const QString f = Filters(options);
    // An index of 0 or one beyond the table gives no -ofps, so FrameRateText is asked only for a
    // listed rate.
    const QString r = c.FrameRate > 0 && c.FrameRate < FrameRateItems.size() ? QStringLiteral(" -ofps ") + c.FrameRateText()
                                                                            : QString();
    const QString a = MEncoderAspectOption(c.AspectRatio);
    // A processor count of 0 or less still gives threads=1.
    const QString t = QStringLiteral(":threads=") + QString::number(qMax(1, env.ProcessorCount));
    const QString x264 = MEncoderX264Options(c);
    // Filled only for H.264 with its extra options enabled and not empty, so the other codec
    // branches can append it without effect. The colon is added along with the text, which avoids
    // an empty suboption.
    const QString x = options.Main.VideoCodec == vcH264 && c.X264Enabled && !x264.isEmpty() ? u':' + x264 : QString();
    const QString& vb = c.VideoBitrate;
    const QString head = f + r;
    switch (options.Main.VideoCodec) {
    case vcMpeg1:
        *l = head + QStringLiteral(" -ovc lavc -lavcopts vcodec=mpeg1video:vbitrate=") + vb;
        *m = a + x + t;
        break;
    case vcMpeg2:
        *l = head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=mpeg2video:vbitrate=") + vb;
        *m = a + QStringLiteral(":vrc_buf_size=1835:vstrict=0") + x + t;
        break;
    case vcXvid:
        *l = head + QStringLiteral(" -ovc xvid -xvidencopts bitrate=") + vb + x + t;
        *m = a;
        break;
    case vcMpeg4:
        *l = head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=mpeg4:vbitrate=") + vb;
        *m = a + x + t;
        break;
    // The CRF value may carry a decimal comma, which x264 would not read: "22,5" becomes
    // "crf=22.5". The text is copied first because replace() changes the string it is called on
    // and the options are const.
    case vcH264:
        *l = head
            + (options.UsesCrf() ? QStringLiteral(" -ovc x264 -x264encopts crf=") + QString(c.X264CrfValue).replace(u',', u'.')
                                 : QStringLiteral(" -ovc x264 -x264encopts bitrate=") + vb);
        *m = x + t;
        break;
    case vcFLV:
        *l = head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=flv:vbitrate=") + vb;
        *m = a + x + t;
        break;
    case vcWMV:
        *l = head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=wmv2:vbitrate=") + vb;
        *m = a + x + t;
        break;
    case vcVP8:
        *l = head + QStringLiteral(" -ffourcc VP80 -ovc lavc -lavcopts  vcodec=libvpx:vbitrate=") + vb;
        *m = a + x + t;
        break;
    // Lossless, so it takes no bitrate; CheckDVDRip skips the video bitrate test for it for the
    // same reason.
    case vcHuffyuv:
        *l = head + QStringLiteral(" -ovc lavc -lavcopts  vcodec=ffvhuff");
        *m = a + x + t;
        break;
    // Both outputs are emptied so that the caller never joins text left in them from before.
    default:
        l->clear();
        m->clear();
        break;
    }
}

// Also guards the stream list: the range tests come before the subscript, and callers read
// AudioStreams[AudioIndex] only after this returned false. An ID of "-1" stands for no track.
bool NoAudio(const TDVDRipChoices& choices)
{
    const auto& streams = choices.Title.AudioStreams;
    return choices.DisableAudio || choices.AudioIndex < 0 || choices.AudioIndex >= streams.size()
        || streams[choices.AudioIndex].ID == QLatin1String("-1");
}

// The same guard for SubtitleStreams: false means the index may be used.
bool NoSubtitle(const TDVDRipChoices& choices)
{
    const auto& streams = choices.Title.SubtitleStreams;
    return choices.DisableSubtitle || choices.SubtitleIndex < 0 || choices.SubtitleIndex >= streams.size()
        || streams[choices.SubtitleIndex].ID == QLatin1String("-1");
}

// An invalid range counts as the whole title here, so no chapter option is written for it.
// CheckDVDRip refuses such a range beforehand.
bool PartOfTitle(const TDVDRipChoices& choices)
{
    return !choices.Chapters.IsWholeTitle(choices.Title) && choices.Chapters.IsValid(choices.Title);
}

// The chosen chapters; nothing for the whole title. MEncoder ends "-chapter S-E" where its reading
// passes the end of E, which runs about a second ahead of what it has encoded: a range that ends
// before the title's end is cut by its length instead. A later chapter's picture starts on its first
// frame, but its sound starts with the sound muxed ahead of that frame (about 0.5 s of the chapter
// before). "-ss" is no better (the sound as early, the picture 0.4 s late), and the ways that make
// MEncoder drop sound ("-delay" below 0, "-hr-edl-seek") leave the rip with no sound after the skip.
QString ChapterOptions(const TDVDRipChoices& choices)
{
    if (!PartOfTitle(choices))
        return {};
    const TChapterRange& r = choices.Chapters;
    // Up to the last chapter nothing follows that could be cut wrongly, so the plain form will do:
    // chapters 5 to 12 of 12 give " -chapter 5-12".
    if (r.End == choices.Title.Chapters.size())
        return QStringLiteral(" -chapter %1-%2").arg(r.Start).arg(r.End);
    // The length is written as seconds with three padded decimals. Chapters 3 to 5 lasting 754060
    // ms give " -chapter 3 -endpos 754.060"; without the padding the 60 ms would read as ".60",
    // which is 600 ms.
    const qint64 ms = r.LengthMs(choices.Title);
    return QStringLiteral(" -chapter %1 -endpos %2.%3")
        .arg(r.Start)
        .arg(ms / 1000)
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// An empty output means that the step leaves no file for the job to go on with, as in the first
// pass.
TDVDStep Step(const QString& cmd, const QString& info, const QString& program, TProcessType type,
              const QString& source, const QString& output)
{
    TDVDStep s = PlannedJob(program, cmd);
    s.EncodingInformation = info;
    s.ProcessType = type;
    s.SourceFileName = source;
    s.EncodingOutputFilePath = output;
    return s;
}

// For the caption only: it escapes nothing, so paths in command lines go through QuotedPath
// instead.
QString Quoted(const QString& text) { return u'"' + text + u'"'; }

} // namespace

// CheckDVDRip lets two-pass VP8 through, and BuildDVDJob plans both passes while TwoPass is set,
// so this question has to be settled before the job is built.
bool AskSinglePassForVP8(const TOptionsSnapshot& options)
{
    return options.Main.TwoPass && options.Main.VideoCodec == vcVP8;
}

// Tests run in a fixed order and the first failure is returned; a refusal with an empty message
// means the rip may go ahead.
TDVDRefusal CheckDVDRip(const TOptionsSnapshot& options, const TDVDRipChoices& choices)
{
    const int video = options.Main.VideoCodec;
    const int audio = options.Main.AudioCodec;
    auto refuse = [](const QString& message, TSeverity severity = TSeverity::Error) {
        TDVDRefusal r;
        r.Message = message;
        r.Severity = severity;
        return r;
    };
    if (video == vcDirectCopy || video == vcNone)
        return refuse(QStringLiteral("Select a video codec."));
    if (audio == acDirectCopy || audio == acNone)
        return refuse(QStringLiteral("Select an audio codec."));
    // Speex, Opus, ProRes and x265 first, then what a container cannot hold (the Ogg route for MPEG,
    // 3GP and FLV would leave PCM audio behind).
    const TMEncoderRoute route = MEncoderRouteFor(options);
    if (route.Refused)
        return refuse(route.Message);
    // A bitrate goes into the command line as it stands: a text that is no number would break it.
    if (video != vcHuffyuv && !options.UsesCrf() && !IsStringNumeric(options.Codec.VideoBitrate))
        return refuse(QStringLiteral("Please enter a valid video bitrate value!"));
    if (!IsStringNumeric(options.Codec.AudioBitrate))
        return refuse(QStringLiteral("Please enter a valid audio bitrate value!"));
    // Only the severity is milder: Refused() looks at the message, so this warning stops the rip
    // as an error does.
    if (options.UsesCrf() && options.Main.TwoPass)
        return refuse(QStringLiteral("CRF is incompatible with two pass!"), TSeverity::Warning);
    if (video == vcVP8 && !(audio == acOggVorbis && options.Main.Container == ctWEBM))
        return refuse(QStringLiteral("VP8 video codec works with only OggVorbis as audio codec and Webm as container."));
    // Comes before the chapter test, which reads the chosen title.
    if (choices.TitleIndex < 0)
        return refuse(QStringLiteral("Please select a title."));
    // The whole title passes at once. For a part, validity is tested first so that LengthMs is
    // asked only about a valid range, and a length of 0 is refused because it could end up as
    // "-endpos 0.000".
    if (!choices.Chapters.IsWholeTitle(choices.Title)
        && (!choices.Chapters.IsValid(choices.Title) || choices.Chapters.LengthMs(choices.Title) <= 0))
        return refuse(QStringLiteral("Please select a valid chapter range."));
    // The name is joined to the output folder, so a slash would lead to another folder, and "."
    // and ".." are folders themselves.
    const QString name = choices.OutputName.trimmed();
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String(".."))
        return refuse(QStringLiteral("Please enter a valid output file name."));
    return {};
}

QString DVDOutputFile(const TOptionsSnapshot& options, const TDVDRipChoices& choices, const QSet<QString>& taken)
{
    QString folder = options.Main.OutputFolder;
    // Trailing slashes go, but the root keeps its one: "/rips//" becomes "/rips", while "/" stays
    // and gets no second slash below.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    const QString path = (folder == QLatin1String("/") ? folder : folder + u'/') + choices.OutputName;
    return FreeFileName(WithExtension(path, FormatOf(options.Main.Container).Extension), taken);
}

namespace {

// The three lines with MEncoder writing outputFile.
TCommandLine CommandLinesFor(const TOptionsSnapshot& options, const TDVDRipChoices& choices,
                             const TDVDEnvironment& env, const QString& outputFile)
{
    // All three lines are built whether or not two passes are chosen; the caller picks. The output
    // name is passed in because a job writes under an unfinished name and GetDVDCommandLine shows
    // the planned one.
    const TMEncoderRoute route = MEncoderRouteFor(options);
    // Where FFmpeg remakes the file, MEncoder writes AVI under the final name.
    const QString fmt = route.NeedsFFmpegPass ? QStringLiteral(" -of avi ") : FormatOf(options.Main.Container).Fmt;
    const QString ac = AudioCodecPart(options, route);
    QString l, m;
    VideoParts(options, env, &l, &m);

    TCommandLine cl;
    cl.OutputFile = outputFile;
    // NoAudio has to be asked first, as it vouches for the index used in the other branch.
    const QString n = NoAudio(choices) ? QStringLiteral(" -nosound ")
                                       : QStringLiteral(" -aid ") + choices.Title.AudioStreams[choices.AudioIndex].ID + u' ';
    const QString o = NoSubtitle(choices)
        ? QStringLiteral(" -nosub ")
        : QStringLiteral(" -sid ") + choices.Title.SubtitleStreams[choices.SubtitleIndex].ID + u' ';
    const QString source = ChapterOptions(choices) + QStringLiteral(" dvd://") + QString::number(choices.TitleIndex + 1)
        + QStringLiteral(" -dvd-device ") + QuotedPath(choices.DVDFolder);
    // Both passes must name the same log, since the second reads the statistics the first wrote.
    // The path is the same for every job, so no other job's first pass may come between the two.
    const QString log = QuotedPath(env.AppDataFolder + QStringLiteral("dvd.log"));
    const int video = options.Main.VideoCodec;
    const bool xvidOrH264 = video == vcXvid || video == vcH264;
    // Xvid and x264 call the suboption "pass", lavc calls it "vpass". The leading colon ties it to
    // the list before it, as in "vcodec=mpeg4:vbitrate=900:vpass=1:turbo:threads=4".
    const QString pass1 = xvidOrH264 ? QStringLiteral(":pass=1:turbo") : QStringLiteral(":vpass=1:turbo");
    const QString pass2 = xvidOrH264 ? QStringLiteral(":pass=2") : QStringLiteral(":vpass=2");
    const QString head = QStringLiteral(" -mc 0 -priority idle ");
    const QString out = QStringLiteral(" -o ") + QuotedPath(cl.OutputFile);

    // The two video parts, with the pass option between them in the lines below, must stay
    // adjacent: they form one argument. The format option after them starts with a space and ends
    // it.
    cl.SinglePassCMD = head + n + l + m + fmt + o + ac + out + source;
    cl.FirstPassCMD = head + l + pass1 + m + fmt + QStringLiteral(" -passlogfile ") + log
        + QStringLiteral(" -nosound -o NUL") + source;
    cl.SeconPassCMD = head + n + l + pass2 + m + fmt + ac + o + QStringLiteral(" -passlogfile ") + log + out + source;
    return cl;
}

} // namespace

// Its output name is the planned one, so these lines differ in -o from those of a job built from
// the same choices.
TCommandLine GetDVDCommandLine(const TOptionsSnapshot& options, const TDVDRipChoices& choices,
                               const TDVDEnvironment& env, const QSet<QString>& taken)
{
    return CommandLinesFor(options, choices, env, DVDOutputFile(options, choices, taken));
}

// Plans the job by appending steps in the order they must run, since later steps read files
// written by earlier ones. Each step's command is also logged, and each intermediate file is
// recorded with it.
TDVDJob BuildDVDJob(const TOptionsSnapshot& options, const TDVDRipChoices& choices, const TDVDEnvironment& env,
                    const QSet<QString>& taken, int jobSerial)
{
    const TBatchTools& tools = env.Tools;
    const TMEncoderRoute route = MEncoderRouteFor(options);
    // The planned names; every step writes under an unfinished name beside them.
    const QString planned = DVDOutputFile(options, choices, taken);
    QString final = planned;
    // For MP4 the planned name belongs to the intermediate AVI. It is added to a copy of the taken
    // names, so the MP4 name is chosen with it counted as used and the caller's set stays
    // unchanged.
    if (options.Main.Container == ctMP4) {
        QSet<QString> names = taken;
        names.insert(planned);
        final = FreeMp4Name(planned, names);
    }
    const TCommandLine cl = CommandLinesFor(options, choices, env, UnfinishedName(planned));
    const QString x = cl.OutputFile;
    const QString folder = choices.DVDFolder;

    TDVDJob job;
    job.Request = DVDJobRequestToJson(choices, options.Main.OutputFolder);
    job.Settings = SnapshotIniText(options);
    job.DVDFolder = folder;
    job.TitleNumber = choices.TitleIndex + 1;
    job.PartOfTitle = PartOfTitle(choices);
    // Adding 500 before the division rounds to the nearest second: 754600 ms gives 755, 754060 ms
    // gives 754.
    job.TitleSeconds = job.PartOfTitle ? int((choices.Chapters.LengthMs(choices.Title) + 500) / 1000)
                                       : choices.Title.DurationInt();
    // The planned and the unfinished name are both listed, so later jobs that get these names in
    // `taken` avoid both.
    job.OutputFiles << planned << x;
    if (options.Main.TwoPass) {
        // The first pass has no output path: it only leaves the log that the second pass needs.
        job.Steps << Step(cl.FirstPassCMD, QStringLiteral("First pass"), tools.MEncoder, TProcessType::mencoder,
                          folder, QString());
        job.Steps << Step(cl.SeconPassCMD, QStringLiteral("Second pass"), tools.MEncoder, TProcessType::mencoder,
                          folder, x);
        job.CommandLogLines << QStringLiteral("1st pass command: ") + cl.FirstPassCMD
                            << QStringLiteral("2nd pass command: ") + cl.SeconPassCMD;
    } else {
        job.Steps << Step(cl.SinglePassCMD, QStringLiteral("Encoding"), tools.MEncoder, TProcessType::mencoder,
                          folder, x);
        job.CommandLogLines << QStringLiteral("Single pass command: ") + cl.SinglePassCMD;
    }

    // MEncoder's AVI is split into an audio and a raw video file, which MP4Box then joins. This
    // branch is tested before the FFmpeg pass, so an MP4 job never gets the rename step.
    if (options.Main.Container == ctMP4) {
        const QString v = RawVideoName(x, options.Main.VideoCodec);
        const QString muxed = UnfinishedName(final);
        QString mux = QStringLiteral(" -add ") + QuotedPath(v);
        // A rip without audio has no track to extract: only the video is muxed.
        if (!NoAudio(choices)) {
            const QString a = ExtractedAudioName(x, options.Main.AudioCodec);
            // No spaces are added around the route's audio arguments, so they must bring their
            // own; otherwise they would run into "-vn" or "-f mp4".
            const QString line = QStringLiteral(" -y -i ") + QuotedPath(x) + QStringLiteral(" -vn")
                + route.FFmpegAudioArgs + QStringLiteral("-f mp4  ") + QuotedPath(a);
            job.Steps << Step(line, QStringLiteral("Extracting audio"), tools.FFmpeg, TProcessType::ffmpeg, x, a);
            job.CommandLogLines << QStringLiteral("Audio extraction command: ") + line;
            mux += QStringLiteral(" -add ") + QuotedPath(a);
            job.TempFiles << a;
            job.OutputFiles << a;
        }
        // The video is copied, not encoded again, so this step costs no quality.
        const QString vline = QStringLiteral(" -of rawvideo -ovc copy -nosound ") + QuotedPath(x) + QStringLiteral(" -o ")
            + QuotedPath(v);
        job.Steps << Step(vline, QStringLiteral("Extracting video"), tools.MEncoder, TProcessType::mencoder, x, v);
        job.CommandLogLines << QStringLiteral("Video extraction command: ") + vline;
        mux += QStringLiteral(" -new ") + QuotedPath(muxed);
        job.Steps << Step(mux, QStringLiteral("Muxing"), tools.MP4Box, TProcessType::mp4box, x, muxed);
        job.CommandLogLines << QStringLiteral("MP4 muxing command: ") + mux;
        // The AVI is temporary only on this route; on the others its name ends up holding the
        // finished rip.
        job.TempFiles << v << x;
        job.OutputFiles << v << muxed << final;
    } else if (route.NeedsFFmpegPass) {
        // FFmpeg writes the real audio (and container) beside X; dvdrenametool puts it in place of X.
        const QString t = FFmpegPassTempName(x);
        // FFmpeg cannot write to the file it is reading, hence the second name and the rename step
        // after it.
        const QString line = FFmpegPassCommand(route, x, t);
        job.Steps << Step(line, QStringLiteral("Encoding"), tools.FFmpeg, TProcessType::ffmpeg, folder, t);
        job.CommandLogLines << (options.Main.AudioCodec == acOggVorbis ? QStringLiteral("Ogg encoding command: ")
                                                                       : QStringLiteral("FFmpeg pass command: "))
                + line;
        // The program is left empty because the command text itself starts with the quoted path of
        // the rename tool. Its one argument is the list file, so this path and ListFile below must
        // stay the same; job serial 3 gives "dvdogg3.txt".
        TDVDStep rename = Step(QuotedPath(tools.DVDRename) + u' '
                                   + QuotedPath(env.TempFolder + QStringLiteral("dvdogg%1.txt").arg(jobSerial)),
                               QStringLiteral("Renaming"), QString(), TProcessType::renametool, QString(), x);
        rename.ListFile = env.TempFolder + QStringLiteral("dvdogg%1.txt").arg(jobSerial);
        // The order matters: first the name to be replaced, then the file that takes its place.
        rename.ListLines = QStringList { x, t };
        job.Steps << rename;
        job.CommandLogLines << QStringLiteral("Renaming command: ") + rename.CommandText;
        job.TempFiles << rename.ListFile << t;
        job.OutputFiles << t;
    }
    // The final name is checked although no step writes it directly: the steps end with an
    // unfinished name.
    job.FilesToCheck << final;
    // Reads like: "/media/dvd" Title 1, Duration: ... to "film.mkv", with the file name shown
    // without its folder.
    job.Caption = Quoted(folder) + u' ' + choices.TitleText + QStringLiteral(" to ") + Quoted(QFileInfo(final).fileName());
    return job;
}

} // namespace durivo
