// durivo-cli gif, watermark, dub and still: the media tools' windows as commands, on the same tool run.
#include "command.h"

#include "core/engine/myprocess.h"
#include "core/mediatools/toolplans.h"
#include "core/options/commandfragments.h"
#include "core/options/optionitems.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace durivo::cli {

namespace {

// The common options: --output, --folder (else the window's output folder) and --profile (codecs of the output).
// containerFrom: who picks the container when the name has no extension.
void AddOutputOptions(TCommandLine& cl, bool codecs, const QString& containerFrom)
{
    // The help text adds .mpg by hand, as ReadOutputName does in its message, because
    // ToolContainerExtensions() is joined without it.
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
    // Declared only for the commands that encode; a command that copies its streams has no use for
    // a profile.
    if (codecs)
        p.addOption({QStringLiteral("profile"),
                     QStringLiteral("A profile by its name for the output's codecs (else the window's choices)."),
                     QStringLiteral("NAME")});
}

// --output taken apart; an extension must name a container. A value: exit with it.
std::optional<int> ReadOutputName(TCommandLine& cl, TOutputName* name)
{
    const QString text = cl.Value(QStringLiteral("output"));
    // The parser knows no required options, so this is where --output becomes one: a missing and a
    // blank value end the same way.
    if (text.trimmed().isEmpty())
        return cl.UsageError(QStringLiteral("give the output name with --output."));
    *name = SplitOutputName(text);
    if (name->Base.trimmed().isEmpty())
        return cl.UsageError(QStringLiteral("\"%1\" is no valid output name.").arg(text));
    // An empty extension passes, as the container then comes from elsewhere. The extension carries
    // its dot, and a negative answer means that no container goes with it.
    if (!name->Extension.isEmpty() && ContainerOfExtension(name->Extension) < 0)
        return cl.UsageError(QStringLiteral("--output \"%1\": cannot make a \"%2\" file; the extension must be one of %3.")
                                 .arg(text, name->Extension,
                                      (ToolContainerExtensions() << QStringLiteral(".mpg")).join(QStringLiteral(", "))));
    return std::nullopt;
}

// The inputs are files holding what they must, the name is given and the codecs can be written:
// the tool windows' checks. copiesStreams: the streams are copied (no --profile), only a warning refuses;
// else the output name's extension picks the options' container. A value: exit with it.
std::optional<int> CheckInputs(TCommandLine& cl, const QList<TToolInput>& inputs, bool copiesStreams,
                               TCliEnvironment* env, TOptionsSnapshot* options, TOutputName* name)
{
    // Files that are missing are named first, before any settings are loaded. The index returned
    // points into inputs, so the caller's order decides which file is named when several are
    // missing.
    if (const int missing = MissingToolInput(inputs); missing >= 0)
        return cl.UsageError(
            QStringLiteral("%1: cannot find the %2 file.").arg(inputs[missing].Path, inputs[missing].KindName()));
    if (const auto exit = ReadOutputName(cl, name))
        return exit;
    // For copied streams the profile is passed as empty and --profile is not asked for, since such
    // a command did not declare it.
    if (const auto exit = LoadRun(cl, env, copiesStreams ? QString() : cl.Value(QStringLiteral("profile")),
                                  QStringLiteral("folder"), options))
        return exit;
    // Must stand between LoadRun, which fills the options, and ToolCodecGate, which has to judge
    // the codecs against the container really written. With --output clip.mkv the extension
    // overrides the container of the profile.
    if (!copiesStreams && !name->Extension.isEmpty())
        options->Main.Container = ContainerOfExtension(name->Extension);
    if (const TRefusal refusal = ToolCodecGate(*options, copiesStreams); !refusal.IsEmpty())
        return cl.UsageError(refusal.Text);
    // The content is looked at last, when names, settings and codecs have passed. A file of the
    // wrong kind is a failure of the run and not a usage error, hence the other exit status.
    if (const int unfit = UnfitToolInput(inputs); unfit >= 0) {
        const TToolInput& input = inputs[unfit];
        PrintError(input.Need == TToolInput::inPicture
                       ? QStringLiteral("%1: the image file is no picture.").arg(input.Path)
                       : QStringLiteral("%1: the %2 file holds no %2.").arg(input.Path, input.KindName()));
        return kExitFailed;
    }
    return std::nullopt;
}

// The output file: in the name's own folder, else in the output folder; with the name's extension,
// else the container's; the window's "_1", "_2", ... while the name is taken. The folder must take files.
std::optional<int> ChooseOutput(TCommandLine& cl, const TOutputName& name, const QString& extension,
                                const TOptionsSnapshot& options, QString* output)
{
    // A relative folder in the name is resolved against the current folder, and it wins over
    // --folder and the window's output folder.
    const QString folder = name.Folder.isEmpty() ? options.Main.OutputFolder : QFileInfo(name.Folder).absoluteFilePath();
    // The extension of the name wins: with ".mp4" passed in, "clip" becomes clip.mp4 and
    // "clip.mkv" stays as it is.
    const QString suffix = name.Extension.isEmpty() ? extension : name.Extension;
    const TToolOutput chosen = ChooseToolOutput(name.Base + suffix, suffix, folder);
    *output = chosen.Path;
    // An empty path means that no file name could be made of the text, which is the user's
    // mistake; a folder that refuses files, below, is a failure of this machine.
    if (output->isEmpty())
        return cl.UsageError(QStringLiteral("\"%1\" is no valid output name.").arg(cl.Value(QStringLiteral("output"))));
    if (!chosen.FolderRefusal.isEmpty()) {
        PrintError(*output + QStringLiteral(": ") + chosen.FolderRefusal);
        return kExitFailed;
    }
    return std::nullopt;
}

// Runs the plan's jobs and reports the one item; the exit status.
int RunTool(const TCommandLine& cl, const TOptionsSnapshot& options, const QString& item, const TToolPlan& plan)
{
    // Declared before run, so that the reporter still exists whenever the log handler, which holds
    // it by reference, is called.
    TCliReporter reporter(cl.Json());
    TToolRun run;
    run.SetDeleteUnfinished(options.Settings.DeleteUnfinished);
    QObject::connect(&run, &TTaskRunner::LogLine, &run, [&](const QString& line) { reporter.Note(line); });
    reporter.Begin(cl.Command(), 1);
    reporter.ItemStarted(item);
    // The jobs start from inside RunToEnd. The lambdas may refer to locals because RunToEnd
    // returns only when the run has ended or was interrupted.
    const bool interrupted = RunToEnd(
        &run, [&] { run.Start(plan.Jobs, plan.Check, plan.TempFiles); }, [&] { reporter.Progress(run.Progress(), item); });
    // The temporary files go after every outcome, interruption included, and before the first
    // return. A file that is not there makes remove return false, which does not matter here.
    for (const QString& temp : plan.TempFiles)
        QFile::remove(temp);
    // Tested before the failure count, so that an interrupted run is not reported as a failure of
    // the tool.
    if (interrupted) {
        reporter.Summary(0, 1, true);
        return kExitInterrupted;
    }
    const bool ok = run.FailureCount() == 0;
    QString reason = run.FailureText();
    // The tool's last line is added in brackets, since it often says more than the general reason.
    if (!ok && !run.LastLines().isEmpty())
        reason += QStringLiteral(" (") + run.LastLines().last().trimmed() + u')';
    reporter.ItemDone(item, ok, ok ? run.Output() : reason);
    reporter.Summary(ok ? 1 : 0, ok ? 0 : 1);
    return ok ? kExitOk : kExitFailed;
}

// Milliseconds of "SECONDS[.mmm]" or "[[HH:]MM:]SS[.mmm]"; -1 when it is neither.
qint64 TimeValue(const QString& text)
{
    // Hours are only possible together with minutes, and a sign or a bare trailing point does not
    // match. The parts are not limited to 59, so "75:00" is valid and means 4500 seconds.
    static const QRegularExpression pattern(QStringLiteral(R"(^(?:(?:(\d+):)?(\d+):)?(\d+(?:\.\d+)?)$)"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return -1;
    const double seconds = m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
    // The cast cuts off the fraction, so adding 0.5 rounds to the nearest millisecond: 1.0006
    // seconds become 1001.
    return qint64(seconds * 1000 + 0.5);
}

// The two positional inputs of a tool; a value: exit with it.
std::optional<int> TwoInputs(TCommandLine& cl, QString* first, QString* second)
{
    const QStringList p = cl.Positional();
    // The order carries the meaning: the first file goes to first and the second to second, and
    // the kinds are only checked later by CheckInputs.
    if (p.size() != 2)
        return cl.UsageError(QStringLiteral("needs exactly two files, %1 given.").arg(p.size()));
    *first = QFileInfo(p[0]).absoluteFilePath();
    *second = QFileInfo(p[1]).absoluteFilePath();
    return std::nullopt;
}

// --position as a number or a place's name, blanks and dashes aside. A value: exit with it.
std::optional<int> ReadPosition(TCommandLine& cl, int* position)
{
    *position = WatermarkDefaultPosition;
    if (!cl.IsSet(QStringLiteral("position")))
        return std::nullopt;
    const QString text = cl.Value(QStringLiteral("position")).trimmed();
    // toInt leaves 0 for a name, which would be a valid place, so the position is set to -1 before
    // the names are searched.
    bool number = false;
    *position = text.toInt(&number);
    if (!number) {
        *position = -1;
        // Blanks are dropped on both sides and dashes from the given text, and case is ignored: an
        // item "Top Left" would answer to "top-left" and "TOPLEFT" alike.
        for (int i = 0; i < WatermarkPositionItems.size(); ++i)
            if (QString(WatermarkPositionItems[i]).remove(u' ').compare(QString(text).remove(u' ').remove(u'-'),
                                                                        Qt::CaseInsensitive) == 0)
                *position = i;
    }
    // One test for both ways in: it catches a name that was not found, a negative number and a
    // number past the last place.
    if (*position < 0 || *position >= WatermarkPositionItems.size())
        return cl.UsageError(QStringLiteral("no position \"%1\".").arg(text));
    return std::nullopt;
}

// --x and --y are whole numbers when given. A value: exit with it.
std::optional<int> ReadOffsets(TCommandLine& cl, TWatermarkRequest* request)
{
    for (const char* axis : {"x", "y"}) {
        // Starts as true, so an option that was not given passes. The number itself is thrown
        // away, as the request keeps X and Y as text.
        bool ok = true;
        if (cl.IsSet(QLatin1String(axis)))
            cl.Value(QLatin1String(axis)).toInt(&ok);
        if (!ok)
            return cl.UsageError(QStringLiteral("--%1 takes a whole number.").arg(QLatin1String(axis)));
    }
    // Without the option the request keeps the value it was built with.
    if (cl.IsSet(QStringLiteral("x")))
        request->X = cl.Value(QStringLiteral("x"));
    if (cl.IsSet(QStringLiteral("y")))
        request->Y = cl.Value(QStringLiteral("y"));
    return std::nullopt;
}

// --format as a container's name; DubContainerDesignIndex when not given. A value: exit with it.
std::optional<int> ReadDubContainer(TCommandLine& cl, int* container)
{
    *container = DubContainerDesignIndex;
    if (!cl.IsSet(QStringLiteral("format")))
        return std::nullopt;
    *container = -1;
    // The result is an index into ContainerItems; -1, set just above, stays when no name matches.
    for (int i = 0; i < ContainerItems.size(); ++i)
        if (ContainerItems[i].compare(cl.Value(QStringLiteral("format")).trimmed(), Qt::CaseInsensitive) == 0)
            *container = i;
    if (*container < 0)
        return cl.UsageError(QStringLiteral("no container \"%1\".").arg(cl.Value(QStringLiteral("format"))));
    return std::nullopt;
}

// --start and --end in milliseconds (end -1: the video's end). A value: exit with it.
std::optional<int> ReadStretch(TCommandLine& cl, qint64* start, qint64* end)
{
    *start = 0;
    *end = -1;
    // Both options take the same path. One that is not given leaves its starting value, so the end
    // stays -1, which no valid time can produce.
    for (const char* name : {"start", "end"}) {
        if (!cl.IsSet(QLatin1String(name)))
            continue;
        const qint64 ms = TimeValue(cl.Value(QLatin1String(name)));
        if (ms < 0)
            return cl.UsageError(QStringLiteral("--%1: \"%2\" is no time.").arg(QLatin1String(name),
                                                                                cl.Value(QLatin1String(name))));
        *(qstrcmp(name, "start") == 0 ? start : end) = ms;
    }
    // Start and end are not compared here; an end before the start shows up later as a negative
    // duration in the request that RunGif hands to GifRequestRefusal.
    return std::nullopt;
}

// The GIF file: --output (".gif" added to a name without an extension, any other refused), else the
// video's name with ".gif" beside it, moved to a free name. A value: exit with it.
std::optional<int> GifDestination(TCommandLine& cl, const QString& source, QString* dest)
{
    // completeBaseName drops only the last suffix, so /v/a.b.mp4 gives /v/a.b.gif. The search for
    // a free name is made only for this default; a name given with --output is kept as it is.
    if (!cl.IsSet(QStringLiteral("output"))) {
        *dest = FreeFileName(QFileInfo(source).absolutePath() + u'/' + QFileInfo(source).completeBaseName()
                             + QStringLiteral(".gif"));
        return std::nullopt;
    }
    const QString text = cl.Value(QStringLiteral("output"));
    const TOutputName name = SplitOutputName(text);
    if (name.Base.trimmed().isEmpty())
        return cl.UsageError(QStringLiteral("\"%1\" is no valid output name.").arg(text));
    // ".GIF" passes too and keeps its spelling in the file name.
    if (!name.Extension.isEmpty() && name.Extension.compare(QLatin1String(".gif"), Qt::CaseInsensitive) != 0)
        return cl.UsageError(
            QStringLiteral("--output \"%1\": cannot make a \"%2\" file, only a GIF.").arg(text, name.Extension));
    // A name without a folder goes to the current folder and not to the window's output folder,
    // unlike the other tools' outputs: "out" becomes out.gif right here.
    const QString folder = name.Folder.isEmpty() ? QStringLiteral(".") : name.Folder;
    *dest = QDir(QFileInfo(folder).absoluteFilePath())
                .absoluteFilePath(name.Base + (name.Extension.isEmpty() ? QStringLiteral(".gif") : name.Extension));
    return std::nullopt;
}

void AddGifOptions(QCommandLineParser& p)
{
    // A fresh request supplies the default values, so the help text, the parser and the request
    // cannot drift apart.
    const TGifRequest defaults;
    p.addOption({QStringLiteral("output"),
                 QStringLiteral("The GIF file; .gif is added to a name without an extension."), QStringLiteral("FILE")});
    // --start and --end have no parser default, because ReadStretch asks whether they were given.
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
}

// The request of the options given, for the stretch from start to end.
TGifRequest GifRequest(const TCommandLine& cl, const TCliEnvironment& env, const QString& source, const QString& dest,
                       qint64 start, qint64 end)
{
    TGifRequest request;
    request.Source = source;
    request.Destination = dest;
    // "gif" is joined on directly, so RunTempFolder has to end with a separator: "/tmp/run/" gives
    // /tmp/run/gif.
    request.FramesFolder = QDir::cleanPath(env.RunTempFolder + QStringLiteral("gif"));
    // The size, rate, memory and delay are copied as text without a test of IsSet, since the
    // parser returns its defaults for options not given.
    request.Width = cl.Value(QStringLiteral("width"));
    request.Height = cl.Value(QStringLiteral("height"));
    request.KeepAspect = cl.IsSet(QStringLiteral("keep-aspect"));
    request.Fps = cl.Value(QStringLiteral("fps"));
    request.StartMs = start;
    // A stretch from 5000 to 12000 lasts 7000 ms. The caller must have replaced an end of -1 by
    // the video's length before this.
    request.DurationMs = end - start;
    request.MemoryMB = cl.Value(QStringLiteral("memory"));
    request.DelayMs = cl.Value(QStringLiteral("delay"));
    return request;
}

} // namespace

// The steps are shared with dub and still: parse, read the tool's own options, check inputs and
// settings, choose the output, run the plan. Each helper returns a value only when the command has
// to end, and that value is the exit status.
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
    TWatermarkRequest request;
    if (const auto exit = TwoInputs(cl, &request.Video, &request.Image))
        return *exit;
    // Position and offsets are read before CheckInputs, so that a mistyped option is told without
    // loading any settings.
    if (const auto exit = ReadPosition(cl, &request.Position))
        return *exit;
    if (const auto exit = ReadOffsets(cl, &request))
        return *exit;
    TCliEnvironment env;
    TOptionsSnapshot options;
    TOutputName name;
    if (const auto exit = CheckInputs(cl, {{request.Video, TToolInput::inVideo}, {request.Image, TToolInput::inPicture}},
                                      false, &env, &options, &name))
        return *exit;
    // Needs the options as CheckInputs left them, because the container from the name's extension
    // is already in there. The extension computed here only serves a name that has none.
    if (const auto exit = ChooseOutput(cl, name, ToolOutputExtension(options, TToolMember::tmWatermark), options,
                                       &request.Output))
        return *exit;
    return RunTool(cl, options, request.Video, WatermarkPlan(request, options, env.Paths.FFMpegPath));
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
    if (const auto exit = ReadDubContainer(cl, &container))
        return *exit;
    TCliEnvironment env;
    TOptionsSnapshot options;
    TOutputName name;
    // true says that the streams are copied, so no profile is read and the options' container is
    // left alone; dub keeps its own container index instead.
    if (const auto exit =
            CheckInputs(cl, {{audio, TToolInput::inAudio}, {video, TToolInput::inVideo}}, true, &env, &options, &name))
        return *exit;
    if (!name.Extension.isEmpty()) {
        const int picked = ContainerOfExtension(name.Extension);
        // Only a --format really given can conflict. Without this test the default container would
        // refuse each --output extension that names another one. picked is a valid index, as
        // ReadOutputName has already refused unknown extensions.
        if (cl.IsSet(QStringLiteral("format")) && picked != container)
            return cl.UsageError(QStringLiteral("--output \"%1\" names a %2 file where --format asks for %3.")
                                     .arg(cl.Value(QStringLiteral("output")), ContainerItems.at(picked),
                                          ContainerItems.at(container)));
        container = picked;
    }
    QString output;
    // The container is settled by now, from the extension, --format or the default, in this order.
    if (const auto exit = ChooseOutput(cl, name, DubExtension(container), options, &output))
        return *exit;
    // Made after the last refusal, so that a command ending early leaves no temporary file behind.
    const QString tempFile = MakeDubTempFile(env.RunTempFolder);
    if (tempFile.isEmpty()) {
        PrintError(QStringLiteral("Cannot create a temporary file in %1.").arg(env.RunTempFolder));
        return kExitFailed;
    }
    return RunTool(cl, options, video, DubPlan(video, audio, container, output, tempFile, env.Paths.FFMpegPath));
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
            CheckInputs(cl, {{audio, TToolInput::inAudio}, {image, TToolInput::inPicture}}, false, &env, &options, &name))
        return *exit;
    // Read only after CheckInputs, which fills env with the path of ffmpeg and makes sure that the
    // file holds audio.
    const TToolDuration length = ReadToolDuration(audio, env.Paths.FFMpegPath);
    // The picture has no length of its own, so without the audio's duration nobody could say where
    // the video ends; the command stops before an output name is chosen.
    if (!length.Known()) {
        PrintError(audio + QStringLiteral(": cannot read the duration of the audio file."));
        return kExitFailed;
    }
    QString output;
    if (const auto exit = ChooseOutput(cl, name, ToolOutputExtension(options, TToolMember::tmImageAudio), options, &output))
        return *exit;
    // The audio file is the item named in the reports, not the picture.
    return RunTool(cl, options, audio, ImageAudioPlan(image, audio, length, output, options, env.Paths.FFMpegPath));
}

int RunGif(const QStringList& arguments)
{
    TCommandLine cl(
        QStringLiteral("gif"),
        QStringLiteral("gif VIDEO [--output FILE] [--start TIME] [--end TIME] [--width W] [--height H] [--keep-aspect] "
                       "[--fps N] [--delay MS] [--memory MB] [--json]"),
        QStringLiteral("Makes a GIF of a stretch of the video (the whole video by default). TIME: seconds or "
                       "[HH:]MM:SS[.mmm]. The output defaults to the video's name with .gif beside it."));
    AddGifOptions(cl.Parser());
    if (const auto exit = cl.Parse(arguments))
        return *exit;
    QString source, dest;
    // -1 stands for the video's end until its length is known.
    qint64 start = 0, end = -1;
    if (const auto exit = OnePath(cl, QStringLiteral("video"), false, &source))
        return *exit;
    if (const auto exit = ReadStretch(cl, &start, &end))
        return *exit;
    if (const auto exit = GifDestination(cl, source, &dest))
        return *exit;
    TCliEnvironment env;
    TOptionsSnapshot options;
    // gif declares neither --profile nor --folder, so both names are passed as empty.
    if (const auto exit = LoadRun(cl, &env, {}, {}, &options))
        return *exit;
    // The folder is tested before the video is opened for its kinds and length, so an unusable
    // destination ends the command early.
    const QString folderRefusal = OutputFolderRefusal(QFileInfo(dest).absolutePath());
    if (!folderRefusal.isEmpty()) {
        PrintError(dest + QStringLiteral(": ") + folderRefusal);
        return kExitFailed;
    }
    if (!ReadInputKinds(source).HasVideo) {
        PrintError(source + QStringLiteral(": the source file holds no video."));
        return kExitFailed;
    }
    // A negative duration is raised to 0, so the request and its check do not get a negative
    // length.
    const qint64 length = qMax<qint64>(0, ReadToolDuration(source, env.Paths.FFMpegPath).Milliseconds);
    // With a start of 5000, no --end and a video of 60000 ms, the end becomes 60000 and the
    // duration 55000.
    const TGifRequest request = GifRequest(cl, env, source, dest, start, end < 0 ? length : end);
    const QString refusal = GifRequestRefusal(request, length);
    if (!refusal.isEmpty())
        return cl.UsageError(refusal);
    // The frames folder is made only for a request that was accepted, and before the plan that
    // uses it runs.
    if (!QDir().mkpath(request.FramesFolder)) {
        PrintError(QStringLiteral("Cannot create temp folder %1.").arg(request.FramesFolder));
        return kExitFailed;
    }
    return RunTool(cl, options, source, GifPlan(request, env.Paths.FFMpegPath, env.Paths.ConvertPath));
}

} // namespace durivo::cli
