// durivo-cli gif, watermark, dub and still: the media tools' windows as commands, on the same tool run.
#include "command.h"

#include "core/engine/encodejob.h"
#include "core/engine/myprocess.h"
#include "core/mediatools/toolcommands.h"
#include "core/mediatools/toolfragments.h"
#include "core/mediatools/toolrun.h"
#include "core/options/commandfragments.h"
#include "core/options/optionitems.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace durivo::cli {

namespace {

enum TNeed { inVideo, inAudio, inPicture };

struct TInput {
    QString Path;
    TNeed Need;
    QString Name; // "video", "audio", "image"
};

// The common options: --output, --folder (else the window's output folder) and --profile (codecs of the output).
// containerFrom: who picks the container when the name has no extension.
void AddOutputOptions(TCommandLine& cl, bool codecs, const QString& containerFrom)
{
    QCommandLineParser& p = cl.Parser();
    p.addOption({QStringLiteral("output"),
                 QStringLiteral("Output file (required): a bare name, or a path. A name with a folder goes to that "
                                "folder, a bare one to --folder or the window's output folder. An extension picks "
                                "the container (")
                     + ToolContainerExtensions().join(QStringLiteral(" ")) + QStringLiteral(", .mpg); without one ")
                     + containerFrom
                     + QStringLiteral(" gives it. An existing file is kept: _1, _2, ... is added to the name."),
                 QStringLiteral("NAME")});
    p.addOption({QStringLiteral("folder"),
                 QStringLiteral("Folder for an output name without one (else the window's output folder)."),
                 QStringLiteral("DIR")});
    if (codecs)
        p.addOption({QStringLiteral("profile"),
                     QStringLiteral("A profile by its name for the output's codecs (else the window's choices)."),
                     QStringLiteral("NAME")});
}

// --output taken apart; an extension must name a container. A value: exit with it.
std::optional<int> ReadOutputName(TCommandLine& cl, TOutputName* name)
{
    const QString text = cl.Value(QStringLiteral("output"));
    if (text.trimmed().isEmpty())
        return cl.UsageError(QStringLiteral("give the output name with --output."));
    *name = SplitOutputName(text);
    if (name->Base.trimmed().isEmpty())
        return cl.UsageError(QStringLiteral("\"%1\" is no valid output name.").arg(text));
    if (!name->Extension.isEmpty() && ContainerOfExtension(name->Extension) < 0)
        return cl.UsageError(QStringLiteral("--output \"%1\": cannot make a \"%2\" file; the extension must be one of %3.")
                                 .arg(text, name->Extension,
                                      (ToolContainerExtensions() << QStringLiteral(".mpg")).join(QStringLiteral(", "))));
    return std::nullopt;
}

// The inputs are files holding what they must, the name is given and the codecs can be written:
// the tool windows' checks. gateOnly: the streams are copied (no --profile), only a warning refuses;
// else the output name's extension picks the options' container. A value: exit with it.
std::optional<int> CheckInputs(TCommandLine& cl, const QList<TInput>& inputs, bool gateOnly, TCliEnvironment* env,
                               TOptionsSnapshot* options, TOutputName* name)
{
    for (const TInput& input : inputs)
        if (!QFileInfo(input.Path).isFile())
            return cl.UsageError(QStringLiteral("%1: cannot find the %2 file.").arg(input.Path, input.Name));
    if (const auto exit = ReadOutputName(cl, name))
        return exit;
    if (const auto exit =
            LoadRun(cl, env, gateOnly ? QString() : cl.Value(QStringLiteral("profile")), QStringLiteral("folder"), options))
        return exit;
    if (!gateOnly && !name->Extension.isEmpty())
        options->Main.Container = ContainerOfExtension(name->Extension);
    const TToolRefusal refusal = ToolCodecRefusal(*options);
    const bool warning = refusal.Caption == QLatin1String("Warning");
    if (!refusal.IsEmpty() && (warning || !gateOnly))
        return cl.UsageError(refusal.Text);
    for (const TInput& input : inputs) {
        const TInputKinds holds = ReadInputKinds(input.Path);
        const bool ok = input.Need == inVideo ? holds.HasVideo : input.Need == inAudio ? holds.HasAudio : holds.IsPicture;
        if (!ok) {
            PrintError(input.Need == inPicture ? QStringLiteral("%1: the image file is no picture.").arg(input.Path)
                                               : QStringLiteral("%1: the %2 file holds no %2.").arg(input.Path, input.Name));
            return kExitFailed;
        }
    }
    return std::nullopt;
}

// The output file: in the name's own folder, else in the output folder; with the name's extension,
// else the container's; the window's "_1", "_2", ... while the name is taken. The folder must take files.
std::optional<int> ChooseOutput(TCommandLine& cl, const TOutputName& name, const QString& extension,
                                const TOptionsSnapshot& options, QString* output)
{
    const QString folder = name.Folder.isEmpty() ? options.Main.OutputFolder : QFileInfo(name.Folder).absoluteFilePath();
    const QString suffix = name.Extension.isEmpty() ? extension : name.Extension;
    *output = CreateFileName(name.Base + suffix, suffix, folder);
    if (output->isEmpty())
        return cl.UsageError(QStringLiteral("\"%1\" is no valid output name.").arg(cl.Value(QStringLiteral("output"))));
    const QString refusal = OutputFolderRefusal(QFileInfo(*output).absolutePath());
    if (!refusal.isEmpty()) {
        PrintError(*output + QStringLiteral(": ") + refusal);
        return kExitFailed;
    }
    return std::nullopt;
}

TEncodeJob FFmpegJob(const TCliEnvironment& env, const QString& command, const QString& info, const QString& source,
                     const QString& output, int seconds = 0)
{
    return ToolFFmpegJob(env.Paths.FFMpegPath, command, info, source, output, seconds);
}

// Runs the jobs and reports the one item; the exit status.
int RunTool(const TCommandLine& cl, const TCliEnvironment& env, const TOptionsSnapshot& options, const QString& item,
            const QList<TEncodeJob>& jobs, TToolResultCheck check, const QStringList& temps)
{
    TCliReporter reporter(cl.Json());
    TToolRun run;
    run.Process()->SetDeleteUnfinished(options.Settings.DeleteUnfinished);
    check.FFmpegPath = env.Paths.FFMpegPath;
    QObject::connect(&run, &TTaskRunner::LogLine, &run, [&](const QString& line) { reporter.Note(line); });
    reporter.Begin(cl.Command(), 1);
    reporter.ItemStarted(item);
    const bool interrupted = RunToEnd(
        &run, [&] { run.Start(jobs, check, temps); }, [&] { reporter.Progress(run.Progress(), item); });
    for (const QString& temp : temps)
        QFile::remove(temp);
    if (interrupted) {
        reporter.Summary(0, 1, true);
        return kExitInterrupted;
    }
    const bool ok = run.FailureCount() == 0;
    QString reason = run.FailureText();
    if (!ok && !run.LastLines().isEmpty())
        reason += QStringLiteral(" (") + run.LastLines().last().trimmed() + u')';
    reporter.ItemDone(item, ok, ok ? check.Output : reason);
    reporter.Summary(ok ? 1 : 0, ok ? 0 : 1);
    return ok ? kExitOk : kExitFailed;
}

// Milliseconds of "SECONDS[.mmm]" or "[[HH:]MM:]SS[.mmm]"; -1 when it is neither.
qint64 TimeValue(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(?:(?:(\d+):)?(\d+):)?(\d+(?:\.\d+)?)$)"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return -1;
    const double seconds = m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
    return qint64(seconds * 1000 + 0.5);
}

// The two positional inputs of a tool; a value: exit with it.
std::optional<int> TwoInputs(TCommandLine& cl, QString* first, QString* second)
{
    const QStringList p = cl.Positional();
    if (p.size() != 2)
        return cl.UsageError(QStringLiteral("needs exactly two files, %1 given.").arg(p.size()));
    *first = QFileInfo(p[0]).absoluteFilePath();
    *second = QFileInfo(p[1]).absoluteFilePath();
    return std::nullopt;
}

} // namespace

int RunWatermark(const QStringList& arguments)
{
    TCommandLine cl(QStringLiteral("watermark"),
                    QStringLiteral("watermark VIDEO IMAGE --output NAME [--position POS] [--x X] [--y Y] [--folder DIR] "
                                   "[--profile NAME] [--json]"),
                    QStringLiteral("Puts the image over the video, encoded with the window's codecs (or a profile's).\n"
                                   "POS: 0 to 9 or one of: ")
                        + WatermarkPositionItems.join(QStringLiteral(", ")) + QStringLiteral(" (default ")
                        + WatermarkPositionItems.at(WatermarkDefaultPosition) + QStringLiteral(")."));
    AddOutputOptions(cl, true, QStringLiteral("the profile's or the window's container"));
    cl.Parser().addOption({QStringLiteral("position"), QStringLiteral("Where the image goes."), QStringLiteral("POS")});
    cl.Parser().addOption({QStringLiteral("x"), QStringLiteral("Left edge for Custom (default %1).").arg(WatermarkDefaultOffset),
                           QStringLiteral("X")});
    cl.Parser().addOption({QStringLiteral("y"), QStringLiteral("Top edge for Custom (default %1).").arg(WatermarkDefaultOffset),
                           QStringLiteral("Y")});
    cl.Parser().addPositionalArgument(QStringLiteral("VIDEO"), QStringLiteral("The video."));
    cl.Parser().addPositionalArgument(QStringLiteral("IMAGE"), QStringLiteral("The picture."));
    if (const auto exit = cl.Parse(arguments))
        return *exit;
    QString video, image;
    if (const auto exit = TwoInputs(cl, &video, &image))
        return *exit;
    int position = WatermarkDefaultPosition;
    if (cl.IsSet(QStringLiteral("position"))) {
        const QString text = cl.Value(QStringLiteral("position")).trimmed();
        bool number = false;
        position = text.toInt(&number);
        if (!number) {
            position = -1;
            for (int i = 0; i < WatermarkPositionItems.size(); ++i)
                if (QString(WatermarkPositionItems[i]).remove(u' ').compare(QString(text).remove(u' ').remove(u'-'),
                                                                            Qt::CaseInsensitive) == 0)
                    position = i;
        }
        if (position < 0 || position >= WatermarkPositionItems.size())
            return cl.UsageError(QStringLiteral("no position \"%1\".").arg(text));
    }
    for (const char* axis : {"x", "y"}) {
        bool ok = true;
        if (cl.IsSet(QLatin1String(axis)))
            cl.Value(QLatin1String(axis)).toInt(&ok);
        if (!ok)
            return cl.UsageError(QStringLiteral("--%1 takes a whole number.").arg(QLatin1String(axis)));
    }
    TCliEnvironment env;
    TOptionsSnapshot options;
    TOutputName name;
    if (const auto exit =
            CheckInputs(cl, {{video, inVideo, "video"}, {image, inPicture, "image"}}, false, &env, &options, &name))
        return *exit;
    QString output;
    if (const auto exit = ChooseOutput(cl, name, ToolOutputExtension(options, TToolMember::tmWatermark), options, &output))
        return *exit;
    const TToolDuration length = ReadToolDuration(video, env.Paths.FFMpegPath);
    const QString x = cl.IsSet(QStringLiteral("x")) ? cl.Value(QStringLiteral("x")) : WatermarkDefaultOffset;
    const QString y = cl.IsSet(QStringLiteral("y")) ? cl.Value(QStringLiteral("y")) : WatermarkDefaultOffset;
    const QString command = WatermarkCommand(video, image, position, x, y, output, options);
    TToolResultCheck check;
    check.Output = output;
    check.ExpectedMs = qMax<qint64>(0, length.Milliseconds);
    check.NeedsVideo = true;
    return RunTool(cl, env, options, video,
                   {FFmpegJob(env, command, QStringLiteral("Watermark"), video, output, length.Seconds().toInt())},
                   check, {});
}

int RunDub(const QStringList& arguments)
{
    TCommandLine cl(QStringLiteral("dub"),
                    QStringLiteral("dub VIDEO AUDIO --output NAME [--format CONTAINER] [--folder DIR] [--json]"),
                    QStringLiteral("Replaces the video's sound with the audio file; both streams are copied.\n"
                                   "CONTAINER: ")
                        + ContainerItems.join(QStringLiteral(", ")) + QStringLiteral(" (default ")
                        + ContainerItems.at(DubContainerDesignIndex) + QStringLiteral(")."));
    AddOutputOptions(cl, false, QStringLiteral("--format"));
    cl.Parser().addOption({QStringLiteral("format"),
                           QStringLiteral("The output's container; an extension of --output must name the same."),
                           QStringLiteral("CONTAINER")});
    cl.Parser().addPositionalArgument(QStringLiteral("VIDEO"), QStringLiteral("The video."));
    cl.Parser().addPositionalArgument(QStringLiteral("AUDIO"), QStringLiteral("The new sound."));
    if (const auto exit = cl.Parse(arguments))
        return *exit;
    QString video, audio;
    if (const auto exit = TwoInputs(cl, &video, &audio))
        return *exit;
    int container = DubContainerDesignIndex;
    const bool formatGiven = cl.IsSet(QStringLiteral("format"));
    if (formatGiven) {
        container = -1;
        for (int i = 0; i < ContainerItems.size(); ++i)
            if (ContainerItems[i].compare(cl.Value(QStringLiteral("format")).trimmed(), Qt::CaseInsensitive) == 0)
                container = i;
        if (container < 0)
            return cl.UsageError(QStringLiteral("no container \"%1\".").arg(cl.Value(QStringLiteral("format"))));
    }
    TCliEnvironment env;
    TOptionsSnapshot options;
    TOutputName name;
    if (const auto exit =
            CheckInputs(cl, {{audio, inAudio, "audio"}, {video, inVideo, "video"}}, true, &env, &options, &name))
        return *exit;
    if (!name.Extension.isEmpty()) {
        const int picked = ContainerOfExtension(name.Extension);
        if (formatGiven && picked != container)
            return cl.UsageError(QStringLiteral("--output \"%1\" names a %2 file where --format asks for %3.")
                                     .arg(cl.Value(QStringLiteral("output")), ContainerItems.at(picked),
                                          ContainerItems.at(container)));
        container = picked;
    }
    QString output;
    if (const auto exit = ChooseOutput(cl, name, DubExtension(container), options, &output))
        return *exit;
    QTemporaryFile temp(env.RunTempFolder + QStringLiteral("dub-XXXXXX.mkv"));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        PrintError(QStringLiteral("Cannot create a temporary file in %1.").arg(env.RunTempFolder));
        return kExitFailed;
    }
    const QString tempFile = temp.fileName();
    temp.close();
    const TToolDuration length = ReadToolDuration(video, env.Paths.FFMpegPath);
    TToolResultCheck check;
    check.Output = output;
    check.ExpectedMs = qMax<qint64>(0, length.Milliseconds);
    check.NeedsVideo = true;
    check.NeedsAudio = true;
    return RunTool(cl, env, options, video,
                   {FFmpegJob(env, DubStripCommand(video, tempFile), QStringLiteral("Dubbing"), video, tempFile),
                    FFmpegJob(env, DubMuxCommand(audio, tempFile, container, output), QStringLiteral("Dubbing"), video,
                              output)},
                   check, {tempFile});
}

int RunStill(const QStringList& arguments)
{
    TCommandLine cl(QStringLiteral("still"),
                    QStringLiteral("still IMAGE AUDIO --output NAME [--folder DIR] [--profile NAME] [--json]"),
                    QStringLiteral("Makes a video of the picture lasting as long as the audio, encoded with the "
                                   "window's codecs (or a profile's)."));
    AddOutputOptions(cl, true, QStringLiteral("the profile's or the window's container"));
    cl.Parser().addPositionalArgument(QStringLiteral("IMAGE"), QStringLiteral("The picture."));
    cl.Parser().addPositionalArgument(QStringLiteral("AUDIO"), QStringLiteral("The sound."));
    if (const auto exit = cl.Parse(arguments))
        return *exit;
    QString image, audio;
    if (const auto exit = TwoInputs(cl, &image, &audio))
        return *exit;
    TCliEnvironment env;
    TOptionsSnapshot options;
    TOutputName name;
    if (const auto exit =
            CheckInputs(cl, {{audio, inAudio, "audio"}, {image, inPicture, "image"}}, false, &env, &options, &name))
        return *exit;
    const TToolDuration length = ReadToolDuration(audio, env.Paths.FFMpegPath);
    if (!length.Known()) {
        PrintError(audio + QStringLiteral(": cannot read the duration of the audio file."));
        return kExitFailed;
    }
    QString output;
    if (const auto exit = ChooseOutput(cl, name, ToolOutputExtension(options, TToolMember::tmImageAudio), options, &output))
        return *exit;
    const QString command = ImageAudioCommand(image, audio, length.TimeText(), output, options);
    TToolResultCheck check;
    check.Output = output;
    check.ExpectedMs = length.Milliseconds;
    check.NeedsVideo = true;
    check.NeedsAudio = true;
    return RunTool(cl, env, options, audio,
                   {FFmpegJob(env, command, QStringLiteral("Image+Audio=Video"), audio, output, length.Seconds().toInt())},
                   check, {});
}

int RunGif(const QStringList& arguments)
{
    const TGifRequest defaults;
    TCommandLine cl(
        QStringLiteral("gif"),
        QStringLiteral("gif VIDEO [--output FILE] [--start TIME] [--end TIME] [--width W] [--height H] [--keep-aspect] "
                       "[--fps N] [--delay MS] [--memory MB] [--json]"),
        QStringLiteral("Makes a GIF of a stretch of the video (the whole video by default). TIME: seconds or "
                       "[HH:]MM:SS[.mmm]. The output defaults to the video's name with .gif beside it."));
    QCommandLineParser& p = cl.Parser();
    p.addOption({QStringLiteral("output"),
                 QStringLiteral("The GIF file; .gif is added to a name without an extension."), QStringLiteral("FILE")});
    p.addOption({QStringLiteral("start"), QStringLiteral("Start of the stretch (default 0)."), QStringLiteral("TIME")});
    p.addOption({QStringLiteral("end"), QStringLiteral("End of the stretch (default the video's end)."),
                 QStringLiteral("TIME")});
    p.addOption({QStringLiteral("width"), QStringLiteral("Width (default %1).").arg(defaults.Width), QStringLiteral("W"),
                 defaults.Width});
    p.addOption({QStringLiteral("height"), QStringLiteral("Height (default %1).").arg(defaults.Height),
                 QStringLiteral("H"), defaults.Height});
    p.addOption({QStringLiteral("keep-aspect"), QStringLiteral("Height follows the width.")});
    p.addOption({QStringLiteral("fps"), QStringLiteral("Frames per second taken (default %1).").arg(defaults.Fps),
                 QStringLiteral("N"), defaults.Fps});
    p.addOption({QStringLiteral("delay"),
                 QStringLiteral("Milliseconds between GIF frames (default %1).").arg(defaults.DelayMs),
                 QStringLiteral("MS"), defaults.DelayMs});
    p.addOption({QStringLiteral("memory"),
                 QStringLiteral("Memory for the frames in MB (default %1).").arg(defaults.MemoryMB),
                 QStringLiteral("MB"), defaults.MemoryMB});
    p.addPositionalArgument(QStringLiteral("VIDEO"), QStringLiteral("The video."));
    if (const auto exit = cl.Parse(arguments))
        return *exit;
    QString source;
    if (const auto exit = OnePath(cl, QStringLiteral("video"), false, &source))
        return *exit;
    qint64 start = 0, end = -1;
    for (const char* name : {"start", "end"}) {
        if (!cl.IsSet(QLatin1String(name)))
            continue;
        const qint64 ms = TimeValue(cl.Value(QLatin1String(name)));
        if (ms < 0)
            return cl.UsageError(QStringLiteral("--%1: \"%2\" is no time.").arg(QLatin1String(name),
                                                                              cl.Value(QLatin1String(name))));
        (qstrcmp(name, "start") == 0 ? start : end) = ms;
    }
    QString dest;
    if (!cl.IsSet(QStringLiteral("output"))) {
        dest = FreeFileName(QFileInfo(source).absolutePath() + u'/' + QFileInfo(source).completeBaseName()
                            + QStringLiteral(".gif"));
    } else {
        const QString text = cl.Value(QStringLiteral("output"));
        const TOutputName name = SplitOutputName(text);
        if (name.Base.trimmed().isEmpty())
            return cl.UsageError(QStringLiteral("\"%1\" is no valid output name.").arg(text));
        if (!name.Extension.isEmpty() && name.Extension.compare(QLatin1String(".gif"), Qt::CaseInsensitive) != 0)
            return cl.UsageError(
                QStringLiteral("--output \"%1\": cannot make a \"%2\" file, only a GIF.").arg(text, name.Extension));
        const QString folder = name.Folder.isEmpty() ? QStringLiteral(".") : name.Folder;
        dest = QDir(QFileInfo(folder).absoluteFilePath())
                   .absoluteFilePath(name.Base + (name.Extension.isEmpty() ? QStringLiteral(".gif") : name.Extension));
    }

    TCliEnvironment env;
    TOptionsSnapshot options;
    if (const auto exit = LoadRun(cl, &env, {}, {}, &options))
        return *exit;
    const QString folderRefusal = OutputFolderRefusal(QFileInfo(dest).absolutePath());
    if (!folderRefusal.isEmpty()) {
        PrintError(dest + QStringLiteral(": ") + folderRefusal);
        return kExitFailed;
    }
    if (!ReadInputKinds(source).HasVideo) {
        PrintError(source + QStringLiteral(": the source file holds no video."));
        return kExitFailed;
    }
    const qint64 length = qMax<qint64>(0, ReadToolDuration(source, env.Paths.FFMpegPath).Milliseconds);
    if (end < 0)
        end = length;
    TGifRequest request;
    request.Source = source;
    request.Destination = dest;
    request.FramesFolder = QDir::cleanPath(env.RunTempFolder + QStringLiteral("gif"));
    request.Width = cl.Value(QStringLiteral("width"));
    request.Height = cl.Value(QStringLiteral("height"));
    request.KeepAspect = cl.IsSet(QStringLiteral("keep-aspect"));
    request.Fps = cl.Value(QStringLiteral("fps"));
    request.StartMs = start;
    request.DurationMs = end - start;
    request.MemoryMB = cl.Value(QStringLiteral("memory"));
    request.DelayMs = cl.Value(QStringLiteral("delay"));
    const QString refusal = GifRequestRefusal(request, length);
    if (!refusal.isEmpty())
        return cl.UsageError(refusal);
    if (!QDir().mkpath(request.FramesFolder)) {
        PrintError(QStringLiteral("Cannot create temp folder %1.").arg(request.FramesFolder));
        return kExitFailed;
    }
    TEncodeJob extract = FFmpegJob(env, GifExtractCommand(request), QStringLiteral("Video to image sequence"), source,
                                   QString(), int(request.DurationMs / 1000));
    TEncodeJob gif = extract;
    SetCommand(&gif, env.Paths.ConvertPath, GifConvertCommand(request));
    gif.ProcessType = TProcessType::imagemagick;
    gif.EncodingInformation = QStringLiteral("Image sequence to gif");
    gif.EncodingOutputFilePath = dest;
    return RunTool(cl, env, options, source, {extract, gif}, GifResultCheck(request), {});
}

} // namespace durivo::cli
