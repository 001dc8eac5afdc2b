/*
 * Checks a tool's inputs, codecs and output folder, and turns an accepted request into a plan:
 * jobs in running order, the check of the result, the temporary files and the length used for the
 * percentage. The plan functions start nothing and refuse nothing, so the checks have to come
 * before them. Each plan names the final output both in its jobs and in its check, and TToolRun
 * matches the two to redirect the writing to an unfinished name.
 */
#include "toolplans.h"

#include "core/engine/job.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace durivo {

QString TToolInput::KindName() const
{
    return Need == inVideo ? QStringLiteral("video") : Need == inAudio ? QStringLiteral("audio") : QStringLiteral("image");
}

int MissingToolInput(const QList<TToolInput>& inputs)
{
    for (int i = 0; i < inputs.size(); ++i)
        if (inputs[i].Path.isEmpty() || !QFileInfo(inputs[i].Path).isFile())
            return i;
    return -1;
}

int UnfitToolInput(const QList<TToolInput>& inputs)
{
    // Existence is not tested here, and a file whose contents cannot be told counts as fit, so
    // MissingToolInput should be asked first.
    for (int i = 0; i < inputs.size(); ++i) {
        const TInputKinds holds = ReadInputKinds(inputs[i].Path);
        const TToolInput::TNeed need = inputs[i].Need;
        const bool ok = need == TToolInput::inVideo ? holds.HasVideo
            : need == TToolInput::inAudio           ? holds.HasAudio
                                                    : holds.IsPicture;
        if (!ok)
            return i;
    }
    return -1;
}

TRefusal ToolCodecGate(const TOptionsSnapshot& options, bool copiesStreams)
{
    const TRefusal refusal = ToolCodecRefusal(options);
    // A tool that copies streams encodes nothing, so an error about the codec pair is dropped and
    // only the warning for a missing choice remains.
    if (copiesStreams && refusal.Severity != TSeverity::Warning)
        return {};
    return refusal;
}

TToolOutput ChooseToolOutput(const QString& name, const QString& extension, const QString& folder)
{
    TToolOutput output;
    output.Path = CreateFileName(name, extension, folder);
    // The folder is tested after CreateFileName because that call may just have made it. Path
    // stays filled when the folder refuses, so callers must ask Usable() and not look at Path
    // alone.
    if (!output.Path.isEmpty())
        output.FolderRefusal = OutputFolderRefusal(QFileInfo(output.Path).absolutePath());
    return output;
}

TToolPlan WatermarkPlan(const TWatermarkRequest& request, const TOptionsSnapshot& options, const QString& ffmpegPath)
{
    TToolPlan plan;
    plan.Length = ReadToolDuration(request.Video, ffmpegPath);
    const QString command = WatermarkCommand(request.Video, request.Image, request.Position, request.X, request.Y,
                                             request.Output, options);
    plan.Jobs = {ToolFFmpegJob(ffmpegPath, command, QStringLiteral("Watermark"), request.Video, request.Output,
                               plan.Length.Seconds().toInt())};
    plan.Check.Output = request.Output;
    // An unknown length is -1; raised to 0 it switches off the length test in
    // TToolRun::CheckResult.
    plan.Check.ExpectedMs = qMax<qint64>(0, plan.Length.Milliseconds);
    plan.Check.NeedsVideo = true;
    plan.Check.FFmpegPath = ffmpegPath;
    return plan;
}

QString MakeDubTempFile(const QString& folder)
{
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral("dub-XXXXXX.mkv")));
    // QTemporaryFile would otherwise delete the file when it goes out of scope and give up the
    // reserved name. The file stays behind empty, and TToolRun removes it through the plan's
    // TempFiles.
    temp.setAutoRemove(false);
    // The folder must be made first, since opening a temporary file does not create missing
    // folders.
    if (!QDir().mkpath(folder) || !temp.open())
        return {};
    const QString path = temp.fileName();
    temp.close();
    return path;
}

TToolPlan DubPlan(const QString& video, const QString& audio, int container, const QString& output,
                  const QString& tempFile, const QString& ffmpegPath)
{
    TToolPlan plan;
    plan.Length = ReadToolDuration(video, ffmpegPath);
    // The order matters: the second job reads the file the first one writes. The first job's
    // output is the temporary file, so TToolRun does not redirect it.
    plan.Jobs = {ToolFFmpegJob(ffmpegPath, DubStripCommand(video, tempFile), QStringLiteral("Dubbing"), video, tempFile),
                 ToolFFmpegJob(ffmpegPath, DubMuxCommand(audio, tempFile, container, output), QStringLiteral("Dubbing"),
                               video, output)};
    plan.TempFiles = {tempFile};
    plan.Check.Output = output;
    plan.Check.ExpectedMs = qMax<qint64>(0, plan.Length.Milliseconds);
    plan.Check.NeedsVideo = true;
    plan.Check.NeedsAudio = true;
    plan.Check.FFmpegPath = ffmpegPath;
    return plan;
}

TToolPlan ImageAudioPlan(const QString& image, const QString& audio, const TToolDuration& length, const QString& output,
                         const TOptionsSnapshot& options, const QString& ffmpegPath)
{
    TToolPlan plan;
    plan.Length = length;
    // The length must be known, as TimeText() is empty otherwise and the command would get no
    // duration.
    const QString command = ImageAudioCommand(image, audio, length.TimeText(), output, options);
    plan.Jobs = {ToolFFmpegJob(ffmpegPath, command, QStringLiteral("Image+Audio=Video"), audio, output,
                               length.Seconds().toInt())};
    plan.Check.Output = output;
    plan.Check.ExpectedMs = length.Milliseconds;
    plan.Check.NeedsVideo = true;
    plan.Check.NeedsAudio = true;
    plan.Check.FFmpegPath = ffmpegPath;
    return plan;
}

TToolPlan GifPlan(const TGifRequest& request, const QString& ffmpegPath, const QString& convertPath)
{
    TToolPlan plan;
    // The percentage is measured against the chosen stretch, not the whole source.
    plan.Length.Milliseconds = request.DurationMs;
    // The output path is empty because this job writes a series of numbered frames, not one file.
    TEncodeJob extract = ToolFFmpegJob(ffmpegPath, GifExtractCommand(request), QStringLiteral("Video to image sequence"),
                                       request.Source, QString(), int(request.DurationMs / 1000));
    // The copy keeps the source and its duration; program, command, type, text and output are
    // replaced below. The type also decides which program a failure message names.
    TEncodeJob gif = extract;
    SetCommand(&gif, convertPath, GifConvertCommand(request));
    gif.ProcessType = TProcessType::imagemagick;
    gif.EncodingInformation = QStringLiteral("Image sequence to gif");
    gif.EncodingOutputFilePath = request.Destination;
    plan.Jobs = {extract, gif};
    plan.Check = GifResultCheck(request);
    plan.Check.FFmpegPath = ffmpegPath;
    return plan;
}

} // namespace durivo
