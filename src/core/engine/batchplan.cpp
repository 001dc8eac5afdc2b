/*
 * Turns source files into ordered command-line jobs and can print those jobs as a shell script.
 * JobsOfFile handles one file: it composes the encode, adds follow-up jobs where MEncoder's output
 * needs them, settles a name free in the batch, switches the jobs to hidden unfinished names and
 * last writes the renaming lists. PlanBatch repeats this through AddToPlan and AppendToPlan, which
 * gather the results in one plan. The set of planned names is shared between the files, so a batch
 * must pass the same set from file to file.
 */
#include "batchplan.h"

#include "core/engine/outputnames.h"
#include "core/options/ffmpegcommandline.h"
#include "core/options/mencodercommandline.h"
#include "core/options/mencoderroutes.h"
#include "core/tools/commandline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSaveFile>

namespace durivo {

namespace {



// The path with the extension of its file name replaced ("a/clip.avi", "_.h264" -> "a/clip_.h264").
QString ReplaceExtension(const QString& path, const QString& newExtension)
{
    // A dot counts as the start of an extension only after the last slash: "/a.b/clip" keeps its
    // whole path and becomes "/a.b/clip_.avi". With neither a dot nor a slash both are -1 and the
    // path is kept too.
    const int slash = path.lastIndexOf(u'/');
    const int dot = path.lastIndexOf(u'.');
    const QString stem = dot > slash ? path.left(dot) : path;
    return stem + newExtension;
}

QString FolderWithSlash(const QString& path)
{
    // For a file in the root folder the path is already "/", so the slash is added only when
    // missing. The slash is what marks an entry of TempFiles as a folder.
    QString folder = QFileInfo(path).path();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

TEncodeJob Job(const TFileInfoItem& item, int index, TProcessType type, const QString& executable,
               const QString& commandLine, const QString& info, int duration, const QString& output)
{
    TEncodeJob j = PlannedJob(executable, commandLine);
    j.ProcessType = type;
    j.SourceFileName = item.FilePath;
    j.SourceDuration = duration;
    j.EncodingInformation = info;
    j.FileListIndex = index;
    j.EncodingOutputFilePath = output;
    return j;
}

// Two sources with one base name ("clip.mkv", "clip.mp4") get the same free output name from the
// builders, which only look at the disk; the later file would overwrite the earlier one's result.
// Moves `*output` to a name no earlier file of the batch took, in the jobs' arguments.
void ClaimOutputName(QString* output, const QList<TEncodeJob*>& jobs, const QSet<QString>* taken)
{
    // Without a set there is no batch to collide with, and a name not yet taken stays as the
    // builder chose it.
    if (!taken || !taken->contains(*output))
        return;
    const QString fresh = FreeFileName(*output, *taken);
    for (TEncodeJob* job : jobs) {
        // The name may stand in the arguments in the form made for the command line. Only when
        // that form replaces nothing is the plain path tried.
        if (RenameArgument(job, OutputNameForLine(*output), OutputNameForLine(fresh)) == 0)
            RenameArgument(job, *output, fresh);
        if (job->EncodingOutputFilePath == *output)
            job->EncodingOutputFilePath = fresh;
    }
    *output = fresh;
}

// The output of a file's encode: its jobs (one pass or two), the output's name claimed in the batch.
struct TEncodeJobs {
    QList<TEncodeJob> Jobs;
    QString Output;
};

const QString kFirstPass = QStringLiteral(" 1st pass of 2");
const QString kSecondPass = QStringLiteral(" 2nd pass of 2");
const QString kEncoding = QStringLiteral(" Encoding");

TEncodeJobs FFmpegEncodeJobs(const TFileInfoItem& item, int index, const TOptionsSnapshot& options,
                             const TBuildEnvironment& env, const TBatchInputs& inputs, QSet<QString>* plannedNames)
{
    const QString& ffmpeg = inputs.Tools.FFmpeg;
    // Clamped so that an end before the start gives 0, which the check reads as an unknown length,
    // not a negative one.
    const int trimmed = qMax(0, item.EndPosition - item.StartPosition);
    TEncodeJobs out;
    // The builder names the output while it composes the line: the line first.
    if (options.Main.TwoPass) {
        // Each pass has its own builder and claims its name separately. Neither claim adds to
        // plannedNames; JobsOfFile does that afterwards. If the first pass added its name here,
        // the second would find it taken and move to another one.
        TFFMpegCommandLineCreator first(item, index, options, env);
        const QString line1 = first.FMpegCommandLine().FirstPassCMD;
        QString output1 = first.OutputFile();
        TEncodeJob pass1 = Job(item, index, TProcessType::ffmpeg, ffmpeg, line1, kFirstPass, trimmed, output1);
        ClaimOutputName(&output1, {&pass1}, plannedNames);
        TFFMpegCommandLineCreator second(item, index, options, env);
        const QString line2 = second.FMpegCommandLine().SeconPassCMD;
        out.Output = second.OutputFile();
        TEncodeJob pass2 = Job(item, index, TProcessType::ffmpeg, ffmpeg, line2, kSecondPass, trimmed, out.Output);
        ClaimOutputName(&out.Output, {&pass2}, plannedNames);
        out.Jobs << pass1 << pass2;
    } else {
        TFFMpegCommandLineCreator builder(item, index, options, env);
        const QString line = builder.FMpegCommandLine().SinglePassCMD;
        out.Output = builder.OutputFile();
        TEncodeJob job = Job(item, index, TProcessType::ffmpeg, ffmpeg, line, kEncoding, trimmed, out.Output);
        ClaimOutputName(&out.Output, {&job}, plannedNames);
        out.Jobs << job;
    }
    return out;
}

TEncodeJobs MEncoderEncodeJobs(const TFileInfoItem& item, int index, const TOptionsSnapshot& options,
                               const TBuildEnvironment& env, const TBatchInputs& inputs, TFileJobs* file)
{
    const QString& mencoder = inputs.Tools.MEncoder;
    const bool twoPass = options.Main.TwoPass;
    // The first pass's builder goes first, as the second's would reuse what it set up.
    const QString line1 = twoPass ? TMencoderCommandLineCreator(item, index, options, env).CommandLines().FirstPassCMD
                                  : QString();
    TMencoderCommandLineCreator builder(item, index, options, env);
    const TMencoderCommandLine lines = builder.CommandLines();
    TEncodeJobs out;
    out.Output = builder.OutputFile();
    // The subtitle link is needed while MEncoder runs, so it is handed to the file's temporary
    // files and not removed here.
    if (!builder.SubtitleLink().isEmpty())
        file->TempFiles << builder.SubtitleLink();
    // The MEncoder jobs carry a source duration of 0, unlike the FFmpeg ones; AddFFmpegPassJobs
    // copies this value from the last job.
    if (twoPass)
        out.Jobs << Job(item, index, TProcessType::mencoder, mencoder, line1, kFirstPass, 0, out.Output)
                 << Job(item, index, TProcessType::mencoder, mencoder, lines.SeconPassCMD, kSecondPass, 0, out.Output);
    else
        out.Jobs << Job(item, index, TProcessType::mencoder, mencoder, lines.SinglePassCMD, kEncoding, 0, out.Output);
    return out;
}

// MP4 from MEncoder: the audio extracted by FFmpeg, the raw video by MEncoder, both muxed by MP4Box.
// Returns the final file.
QString AddMp4Jobs(const TFileInfoItem& item, int index, const TOptionsSnapshot& options, const TBatchInputs& inputs,
                   const QString& o, const QSet<QString>* plannedNames, TFileJobs* out)
{
    const TBatchTools& tools = inputs.Tools;
    const TMEncoderRoute route = MEncoderRouteFor(options);
    const int trimmed = qMax(0, item.EndPosition - item.StartPosition);
    // The working names all come from O: "clip.avi" with H.264 and AAC gives "clip_.h264",
    // "clip_.m4a" and the final "clip.mp4". Only the final name is moved aside when it is on disk
    // or taken by the batch.
    const QString v = RawVideoName(o, options.Main.VideoCodec);
    const QString f = FreeMp4Name(o, plannedNames ? *plannedNames : QSet<QString>());
    const bool withAudio = item.AudioIndex != -1 && options.Main.AudioCodec != acNone;
    QString a;
    int previous = 0;
    if (withAudio) {
        a = ExtractedAudioName(o, options.Main.AudioCodec);
        // PCM from MEncoder gets its real codec here.
        const QString codec = route.AudioViaPcm ? route.FFmpegAudioArgs : QStringLiteral(" ");
        const QString line = QStringLiteral(" -y -i ") + QuotedPath(o) + QStringLiteral(" -vn") + codec
                             + QStringLiteral("-f mp4 ") + u' ' + QuotedPath(a);
        out->Jobs << Job(item, index, TProcessType::ffmpeg, tools.FFmpeg, line, QStringLiteral("Extracting audio"),
                         trimmed, a);
        previous = trimmed;
    }
    // The video is copied out of O, not encoded again. Its job carries the duration of the audio
    // job before it, or 0 when there was none.
    const QString vline = QStringLiteral(" -of rawvideo -ovc copy -nosound ") + QuotedPath(o) + QStringLiteral(" -o ")
                          + QuotedPath(v);
    out->Jobs << Job(item, index, TProcessType::mencoder, tools.MEncoder, vline, QStringLiteral("Extracting video"),
                     previous, v);
    QString mux = QStringLiteral(" -add ") + QuotedPath(v);
    if (withAudio)
        mux += QStringLiteral(" -add ") + QuotedPath(a);
    mux += QStringLiteral(" -new ") + QuotedPath(f);
    out->Jobs << Job(item, index, TProcessType::mp4box, tools.MP4Box, mux, QStringLiteral("Muxing"), trimmed, f);
    // O is only an intermediate here: once MP4Box has written the final file, O, the raw video and
    // the extracted audio are left over.
    out->TempFiles << v << o;
    if (withAudio)
        out->TempFiles << a << FolderWithSlash(a);
    return f;
}

// FFmpeg writes the audio (or the container) beside x; the renaming tool puts it in place of x. Its list
// file is written once the names are final (WriteRenameLists).
void AddFFmpegPassJobs(const TFileInfoItem& item, int index, const TOptionsSnapshot& options,
                       const TBatchInputs& inputs, const QString& x, TFileJobs* out)
{
    const TBatchTools& tools = inputs.Tools;
    const TMEncoderRoute route = MEncoderRouteFor(options);
    const QString t = FFmpegPassTempName(x);
    // Needs at least one job in the list; JobsOfFile puts the encode there before calling.
    const int previous = out->Jobs.last().SourceDuration;
    const QString line = FFmpegPassCommand(route, x, t);
    out->Jobs << Job(item, index, TProcessType::ffmpeg, tools.FFmpeg, line, QStringLiteral("Encoding"), previous, t);
    // Numbered by the file's index so that files of one batch do not share a list: index 3 writes
    // "3.txt" in the temporary folder.
    const QString list = inputs.TempFolder + QString::number(index) + QStringLiteral(".txt");
    const QString rename = QuotedPath(tools.DVDRename) + u' ' + QuotedPath(list);
    // The executable is left empty because the tool's path already leads the command line.
    // ScriptText expects the list's path as the first argument of this job.
    TEncodeJob renaming = Job(item, index, TProcessType::renametool, QString(), rename, QStringLiteral("Renaming"),
                              previous, x);
    // The list is kept as data, the target x first and the temporary t second, so that HideOutputs
    // can still change both names before anything is written.
    renaming.ListFile = list;
    renaming.ListLines = QStringList{x, t};
    out->Jobs << renaming;
    out->TempFiles << list << t;
}

// The command-log lines of a file's extra jobs, from the commands as they run.
QStringList CommandLogLinesOf(const QList<TEncodeJob>& jobs, int audioCodec)
{
    QStringList lines;
    // Starts at the second job because a renaming job is logged together with the FFmpeg pass
    // right before it.
    for (int i = 1; i < jobs.size(); ++i)
        if (jobs[i].ProcessType == TProcessType::renametool) {
            lines << (audioCodec == acOggVorbis ? QStringLiteral("Ogg encoding command: ")
                                                : QStringLiteral("FFmpeg pass command: "))
                         + jobs[i - 1].CommandText
                  << QStringLiteral("Renaming command: ") + jobs[i].CommandText;
        }
    return lines;
}

void ReplaceEntries(QStringList* list, const QString& from, const QString& to)
{
    for (QString& entry : *list)
        if (entry == from)
            entry = to;
}

// Every file a job writes in the output folder gets its unfinished name, in the arguments, the log
// texts, the renaming lists and the temporary files.
void HideOutputs(TFileJobs* out, const QString& tempFolder)
{
    // The paths are collected before any renaming, since the loop below changes the very fields
    // read here. Two passes with one output give one entry. Files in the temporary folder and
    // devices such as "/dev/null" keep their names.
    QStringList paths;
    for (const TEncodeJob& job : std::as_const(out->Jobs)) {
        const QString& path = job.EncodingOutputFilePath;
        if (!path.isEmpty() && !path.startsWith(tempFolder) && !path.startsWith(QLatin1String("/dev/"))
            && !paths.contains(path))
            paths << path;
    }
    for (const QString& path : std::as_const(paths)) {
        const QString hidden = UnfinishedName(path);
        // Goes through all the jobs, not just the one that writes the path, because one job's
        // output is another's input: the O that MEncoder writes is read again by both extraction
        // jobs.
        for (TEncodeJob& job : out->Jobs) {
            if (RenameArgument(&job, OutputNameForLine(path), OutputNameForLine(hidden)) == 0)
                RenameArgument(&job, path, hidden);
            if (job.EncodingOutputFilePath == path)
                job.EncodingOutputFilePath = hidden;
            ReplaceEntries(&job.ListLines, path, hidden);
        }
        // The deletion list must follow the renaming, or it would name files that the tools never
        // wrote.
        ReplaceEntries(&out->TempFiles, path, hidden);
    }
}

// Writes the renaming tool's list files of the jobs. False when one cannot be written (out->Error says why).
bool WriteRenameLists(TFileJobs* out)
{
    // Stops at the first list that fails and empties the jobs, so a file is planned whole or not
    // at all. AddToPlan recognises the failure by out->Error.
    for (const TEncodeJob& job : std::as_const(out->Jobs)) {
        if (job.ListFile.isEmpty())
            continue;
        QString error;
        if (!WriteRenameList(job.ListFile, job.ListLines, &error)) {
            out->Error = QStringLiteral("Cannot write ") + job.ListFile + QStringLiteral(": ") + error;
            out->Jobs.clear();
            return false;
        }
    }
    return true;
}

} // namespace

bool WriteRenameList(const QString& path, const QStringList& lines, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure leaves
    // no half-written list. A failed write also makes commit fail, which is why the result of
    // write is not tested. error must not be null.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = f.errorString();
        return false;
    }
    QByteArray data("\xEF\xBB\xBF");
    for (const QString& line : lines)
        data += line.toUtf8() + "\r\n";
    f.write(data);
    if (!f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

QString RawVideoName(const QString& mencoderOutput, int videoCodec)
{
    // The underscore keeps the raw video apart from O. In the default case "clip.avi" becomes
    // "clip_.avi"; without it MEncoder would read and write the same file.
    switch (videoCodec) {
    case vcH264:
        return ReplaceExtension(mencoderOutput, QStringLiteral("_.h264"));
    case vcMpeg4:
        return ReplaceExtension(mencoderOutput, QStringLiteral("_.m4v"));
    case vcXvid:
        return ReplaceExtension(mencoderOutput, QStringLiteral("_.h263"));
    default:
        return ReplaceExtension(mencoderOutput, QStringLiteral("_.avi"));
    }
}

QString ExtractedAudioName(const QString& mencoderOutput, int audioCodec)
{
    // Built once and shared by later calls. A codec that is not listed gets "_.m4a".
    static const QHash<int, QString> kExtensions = {
        {acMp3, QStringLiteral("_.mp3")},  {acAAC, QStringLiteral("_.m4a")},   {acOggVorbis, QStringLiteral("_.ogg")},
        {acWAV, QStringLiteral("_.wav")},  {acAC3, QStringLiteral("_.ac3")},   {acMp2, QStringLiteral("_.mp2")},
        {acWmav2, QStringLiteral("_.wma")}, {acSpeex, QStringLiteral("_.spx")}, {acOpus, QStringLiteral("_.opus")},
        {acFlac, QStringLiteral("_.flac")},
    };
    return ReplaceExtension(mencoderOutput, kExtensions.value(audioCodec, QStringLiteral("_.m4a")));
}

QString FreeMp4Name(const QString& mencoderOutput, const QSet<QString>& taken)
{
    return FreeFileName(ReplaceExtension(mencoderOutput, QStringLiteral(".mp4")), taken);
}

TProcessCount ParallelProcessCount(int selected, int fileCount, int cores, int videoCodec, bool singleProcessX264)
{
    TProcessCount r;
    // No more processes than files, but at least one: 4 selected for 2 files gives 2, and an empty
    // list gives 1.
    r.Count = qBound(1, qMin(selected, fileCount), kBatchProcessCount);
    r.MoreThanCores = cores < r.Count;
    if (videoCodec == vcH264 && singleProcessX264)
        r.Count = 1;
    return r;
}

TFileJobs JobsOfFile(const TFileInfoItem& item, int index, const TBatchInputs& inputs, QSet<QString>* plannedNames)
{
    TFileJobs out;
    // A copy, so that the changes made for this file do not reach the next one. A file without
    // video is switched here to FFmpeg and one pass, and the builders below see only these
    // adjusted options.
    TOptionsSnapshot options = inputs.Options;
    const bool hasVideo = item.FFMmpegVideoID != -1;
    const int engine = hasVideo ? options.Main.Encoder : enFFmpeg;
    options.Main.TwoPass = hasVideo && inputs.Options.Main.TwoPass;
    options.Main.Encoder = engine;
    out.TwoPass = options.Main.TwoPass;
    out.Check.ExpectedSeconds = qMax(0, item.EndPosition - item.StartPosition);
    out.Check.FileListIndex = index;
    // Two sources with one base name in two-pass runs side by side would share their pass logs.
    TBuildEnvironment env = inputs.Env;
    env.LinkFolder = inputs.TempFolder;
    // Lets the builders see the names already planned, unless the caller supplied a set of its
    // own.
    if (!env.BatchNames)
        env.BatchNames = plannedNames;
    if (options.Main.TwoPass && plannedNames) {
        // Pass-log prefixes live in the same set as the output names. A prefix already taken is
        // replaced through env.TwoPassLog, and the prefix is then asked for again with that env,
        // so the set records the replacement and not the first choice.
        const QString log = TwoPassLogPrefix(item.FilePath, env.AppDataFolder);
        if (plannedNames->contains(log))
            env.TwoPassLog = FreeFileName(log, *plannedNames);
        plannedNames->insert(TwoPassLogPrefix(item.FilePath, env));
    }

    QString x; // the final file
    if (engine == enFFmpeg) {
        const TEncodeJobs encode = FFmpegEncodeJobs(item, index, options, env, inputs, plannedNames);
        out.Jobs = encode.Jobs;
        x = encode.Output;
    } else {
        // MEncoder: the encode, then the container's and the audio route's extra jobs.
        TEncodeJobs encode = MEncoderEncodeJobs(item, index, options, env, inputs, &out);
        // ClaimOutputName changes the jobs through these pointers, so it has to run before the
        // list is copied into out.Jobs, and encode.Jobs must not grow in between.
        QList<TEncodeJob*> jobs;
        for (TEncodeJob& job : encode.Jobs)
            jobs << &job;
        ClaimOutputName(&encode.Output, jobs, plannedNames);
        out.Jobs = encode.Jobs;
        const QString o = encode.Output;
        if (plannedNames)
            plannedNames->insert(o); // MEncoder writes O even when a later job makes the final file
        x = o;
        // MP4 comes first: its audio extraction already applies the route's codec when the audio
        // came as PCM, so the separate FFmpeg pass is for the other containers.
        if (options.Main.Container == ctMP4)
            x = AddMp4Jobs(item, index, options, inputs, o, plannedNames, &out);
        else if (MEncoderRouteFor(options).NeedsFFmpegPass)
            AddFFmpegPassJobs(item, index, options, inputs, x, &out);
    }
    // The check keeps both names of the final file, taken while x is still the visible one.
    // plannedNames also stores the visible name, as that is what later files are compared with.
    out.Check.Path = x;
    out.Check.Unfinished = UnfinishedName(x);
    if (plannedNames)
        plannedNames->insert(x);
    // Runs after the last job is added and before the log lines and the lists are made, since both
    // take the names as they stand at that moment.
    HideOutputs(&out, inputs.TempFolder);
    // Every job of the file gets the same final path, which lets ScriptText tell where one file's
    // jobs end.
    for (TEncodeJob& j : out.Jobs)
        j.FinalFilePath = out.Check.Unfinished;
    out.CommandLogLines << CommandLogLinesOf(out.Jobs, options.Main.AudioCodec);
    // A failure needs no test here: it shows in out.Error, with the jobs already emptied.
    WriteRenameLists(&out);
    return out;
}

int TBatchPlan::TotalJobs() const
{
    int n = 0;
    for (const auto& jobs : FileJobs)
        n += int(jobs.size());
    return n;
}

TBatchPlan PlanBatch(const TFileInfoList& files, const TBatchInputs& inputs, int processCount,
                     const std::function<void(int, const TFileInfoItem&)>& beforeFile)
{
    TBatchPlan plan;
    plan.Count = qBound(1, processCount, kBatchProcessCount);
    plan.LastTwoPass = inputs.Options.Main.TwoPass;
    // One set for the whole loop: with "clip.mkv" and "clip.mp4" the second file sees the name
    // taken by the first.
    QSet<QString> planned;
    for (int i = 0; i < files.size(); ++i) {
        // beforeFile is optional, and calling an empty std::function would throw.
        if (beforeFile)
            beforeFile(i, files[i]);
        AddToPlan(&plan, files[i], i, inputs, &planned);
    }
    return plan;
}

TFileJobs AddToPlan(TBatchPlan* plan, const TFileInfoItem& item, int index, const TBatchInputs& inputs,
                    QSet<QString>* plannedNames)
{
    TFileJobs f = JobsOfFile(item, index, inputs, plannedNames);
    // Set before the error test, so a file that fails still counts as the last one for the
    // two-pass box.
    plan->LastTwoPass = f.TwoPass;
    if (!f.Error.isEmpty()) {
        // Only the message of a failed file enters the plan. Positions in FileJobs can therefore
        // lag behind the file list; the index in the file's check and jobs still refers to the
        // list.
        plan->Errors << f.Error;
        return f;
    }
    AppendToPlan(plan, f);
    return f;
}

void AppendToPlan(TBatchPlan* plan, const TFileJobs& f)
{
    plan->LastTwoPass = f.TwoPass;
    // Adds the file's jobs as one inner list. FileJobs, FilesToCheck and FileTempFiles grow
    // together, so one position means the same file in all three, while TempFilesToDelete is a
    // flat list over all files.
    plan->FileJobs << f.Jobs;
    plan->FilesToCheck << f.Check;
    plan->TempFilesToDelete << f.TempFiles;
    plan->FileTempFiles << f.TempFiles;
    plan->CommandLogLines << f.CommandLogLines;
}

namespace {

// "/out/.clip.unfinished.avi" -> "/out/clip.avi".
QString FinalNameOf(const QString& unfinished)
{
    // Drops the leading dot and the last ".unfinished" (11 characters), so a source name that
    // contains the word itself keeps its own. The marker must be present; ScriptText tests this
    // before the call.
    const int slash = unfinished.lastIndexOf(u'/');
    QString name = unfinished.mid(slash + 1).mid(1);
    name.remove(name.lastIndexOf(QLatin1String(".unfinished")), 11);
    return unfinished.left(slash + 1) + name;
}

// After a file's last job: its output takes its final name unless a file is there.
QString NamingCommand(const TEncodeJob& job)
{
    // The move runs only if the job succeeded, and a missing file is not an error. The braces
    // matter: "&&" and "||" bind equally in the shell, so without them a failed job would lead
    // straight to mv.
    const QString from = ShellQuoteArgument(job.FinalFilePath);
    return QStringLiteral(" && { [ ! -f ") + from + QStringLiteral(" ] || mv -n -- ") + from + u' '
           + ShellQuoteArgument(FinalNameOf(job.FinalFilePath)) + QStringLiteral("; }");
}

} // namespace

QString ScriptText(const QList<QList<TEncodeJob>>& jobLists)
{
    QString text = QStringLiteral("#!/bin/sh\n");
    for (const auto& jobs : jobLists)
        for (int i = 0; i < jobs.size(); ++i) {
            const TEncodeJob& job = jobs[i];
            if (job.ProcessType == TProcessType::renametool) {
                // The list file lives in the temporary folder only while the batch runs.
                const QString list = job.Arguments.value(0);
                QFile f(list);
                if (f.open(QIODevice::ReadOnly)) {
                    QString content = QString::fromUtf8(f.readAll());
                    // The mark is removed because the script prints it again itself. Skipping
                    // empty parts drops the one after the last line end, which would otherwise
                    // become an extra blank line in the list.
                    if (content.startsWith(QChar(0xFEFF)))
                        content.remove(0, 1);
                    const QStringList lines = content.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
                    // The byte-order mark once, then each line: printf repeats its format for every argument.
                    text += QStringLiteral("{ printf '\\357\\273\\277'; printf '%s\\r\\n' ") + ShellQuote(lines)
                            + QStringLiteral("; } > ") + ShellQuoteArgument(list) + u'\n';
                }
            }
            text += JobShellCommand(job);
            // A list may hold the jobs of several files, so a file ends where the list ends or
            // where the next job has another final path. With two passes for A and one job for B,
            // the moves follow jobs 2 and 3.
            const bool last = i + 1 == jobs.size() || jobs[i + 1].FinalFilePath != job.FinalFilePath;
            if (last && IsUnfinishedName(job.FinalFilePath))
                text += NamingCommand(job);
            text += u'\n';
        }
    return text;
}

QString ScriptFileName(const QString& appDataFolder, int encoderIndex, const QDateTime& now)
{
    const QLocale locale = QLocale::system();
    QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + locale.toString(now.time(), QLocale::LongFormat);
    // A "/" in a local date would be taken for a folder; a time such as "10:20:30" becomes
    // "102030".
    for (const QChar c : {QChar(u' '), QChar(u'/'), QChar(u':'), QChar(u'\\')})
        stamp.remove(c);
    return appDataFolder + QStringLiteral("Script/") + (encoderIndex == enMEncoder ? QStringLiteral("(Mencoder)")
                                                                                    : QStringLiteral("(FFMpeg)"))
           + stamp + QStringLiteral(".sh");
}

bool WriteScript(const QString& path, const QString& text, QString* error)
{
    QSaveFile f(path);
    // The tests run in order and stop at the first failure. Until commit succeeds, a script
    // already at this path stays as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // Done after commit, when the file exists under its own name; the execute bits are added to
    // the permissions it already has.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return true;
}

} // namespace durivo
