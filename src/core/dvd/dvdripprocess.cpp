/*
 * Runs a list of DVD jobs one after the other, each as a series of console commands through a
 * single shared runner. StartJob checks the folders and RunStep launches a command; when it ends,
 * OnTerminated judges it and goes on to the next step or to FinishJob, which checks the results
 * and moves them to their final names. A failure goes through FailJob, which cleans up and lets
 * the list continue, while a stop by the user ends the whole run. The state lists are parallel to
 * FJobs and share its index.
 */
#include "dvdripprocess.h"

#include "dvdtitle.h"

#include "core/engine/batchplan.h"
#include "core/engine/outputcheck.h"
#include "core/engine/outputnames.h"
#include "core/engine/progresslist.h"
#include "core/engine/progressreaders.h"
#include "core/tools/commandline.h"
#include "core/tools/consolerunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace durivo {

namespace {

const QString kSeparator = QString(45, u'=');

QString ToolName(const TDVDStep& step)
{
    switch (step.ProcessType) {
    case TProcessType::mencoder: return QStringLiteral("MEncoder");
    case TProcessType::ffmpeg: return QStringLiteral("FFmpeg");
    case TProcessType::mp4box: return QStringLiteral("MP4Box");
    case TProcessType::renametool: return QStringLiteral("dvdrenametool");
    case TProcessType::imagemagick: return QStringLiteral("ImageMagick");
    }
    return {};
}

// Searched from the end, as a console tool tends to print its reason last. Empty when there are
// only blank lines.
QString LastLine(const QStringList& lines)
{
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (!lines[i].trimmed().isEmpty())
            return lines[i].trimmed();
    return {};
}

// The seconds of a MEncoder status line ("Pos:   1.2s     30f (59%) ..."); -1 for any other line.
double MencoderSeconds(const QString& line)
{
    if (!line.startsWith(QLatin1String("Pos:")))
        return -1;
    // For "Pos:   1.2s     30f" the rest is "1.2s     30f"; the first 's' is at index 3, and the
    // three characters before it give 1.2.
    const QString rest = line.mid(4).trimmed();
    const qsizetype s = rest.indexOf(u's');
    bool ok = false;
    // Without a character before the 's' nothing is converted, ok stays false and the result is
    // -1.
    const double seconds = s > 0 ? rest.left(s).toDouble(&ok) : -1;
    return ok && seconds >= 0 ? seconds : -1;
}

} // namespace

TDVDRipProcess::TDVDRipProcess(QObject* parent) : TTaskRunner(parent), FProcess(new TConsoleRunner(this))
{
    FProcess->SetMergedOutput(true);
    FProcess->SetIdlePriority(true);
    connect(FProcess, &TConsoleRunner::TextRead, this, &TDVDRipProcess::OnText);
    connect(FProcess, &TConsoleRunner::Terminated, this, &TDVDRipProcess::OnTerminated);
}

TDVDRipProcess::~TDVDRipProcess() = default;

// Forgets the jobs as well as their results, whereas Start keeps the jobs and clears what an
// earlier run left. While a command runs it does nothing.
void TDVDRipProcess::ResetValues()
{
    if (FProcess->IsRunning())
        return;
    FJobs.clear();
    FStates.clear();
    FJobPercent.clear();
    FErrors.clear();
    FOutputs.clear();
    FWritten.clear();
    FConsoleLog.clear();
    FProcess->ClearConsoleOutput();
    FConsoleOutput.clear();
    FStepCount = 0;
    FCommandIndex = 0;
    FJobIndex = -1;
    FStepIndex = 0;
    FStoppedByUser = false;
    FProgress = 0;
    FStepPercent = 0;
    FEncoderStatus = TEncoderStatus::esStopped;
    ClearResults();
}

// Adds one entry to each per-job list, which keeps their indexes in line. FStepCount is the sum
// over the jobs and the divisor in Progress.
void TDVDRipProcess::AddJob(const TDVDJob& job)
{
    FJobs << job;
    FStates << jsWaiting;
    FJobPercent << 0;
    FErrors << QString();
    FOutputs << QStringList();
    FWritten << QStringList();
    FStepCount += int(job.Steps.size());
}

TStartStatus TDVDRipProcess::Start()
{
    if (FProcess->IsRunning())
        return TStartStatus::ssAlreadyRunning;
    // Counts steps, not jobs: a list whose jobs are all without steps is refused too.
    if (FStepCount == 0)
        return TStartStatus::ssNoJobs;
    // The same list can be run again, so the results of the last run go first.
    for (int i = 0; i < FJobs.size(); ++i) {
        FStates[i] = jsWaiting;
        FJobPercent[i] = 0;
        FErrors[i].clear();
        FOutputs[i].clear();
        FWritten[i].clear();
    }
    FConsoleLog.clear();
    FProcess->ClearConsoleOutput();
    FCommandIndex = 0;
    FStoppedByUser = false;
    FTerminateCounter = 0;
    FProgress = 0;
    FEncoderStatus = TEncoderStatus::esEncoding;
    ClearResults();
    StartJob(0);
    return TStartStatus::ssStarted;
}

void TDVDRipProcess::StartJob(int job)
{
    FJobIndex = job;
    FStepIndex = 0;
    const TDVDJob& j = FJobs[job];
    FStates[job] = jsRunning;
    emit JobChanged(job);
    // A job without steps has nothing to launch and goes straight to its final check.
    if (j.Steps.isEmpty()) {
        FinishJob();
        return;
    }
    emit LogLine(QStringLiteral("Ripping ") + j.Caption);
    // Looked up when the job's turn comes, as the folder may have gone since the job was queued.
    if (!QFileInfo(j.DVDFolder).isDir()) {
        // FailJob itself moves on to the next job, so the caller has to return at once: FJobIndex
        // may already point elsewhere.
        FailJob(QStringLiteral("The DVD folder ") + j.DVDFolder + QStringLiteral(" does not exist."));
        return;
    }
    // Finds an unusable output folder before any command has spent time on the rip.
    for (const QString& file : j.FilesToCheck) {
        const QFileInfo folder(QFileInfo(file).path());
        if (!folder.isDir() || !folder.isWritable()) {
            FailJob(QStringLiteral("Cannot write to the output folder ") + folder.filePath() + u'.');
            return;
        }
    }
    RunStep();
}

void TDVDRipProcess::RunStep()
{
    const TDVDStep& step = FJobs[FJobIndex].Steps[FStepIndex];
    // The list must be on disk before the command starts. It is noted in FWritten so that
    // RemoveJobFiles finds it.
    if (!step.ListFile.isEmpty()) {
        QString error;
        if (!WriteRenameList(step.ListFile, step.ListLines, &error)) {
            FailJob(QStringLiteral("Cannot write ") + step.ListFile + QStringLiteral(": ") + error);
            return;
        }
        FWritten[FJobIndex] << step.ListFile;
    }
    // Noted before the command runs, so a file left by a command that dies halfway is removed as
    // well. Several steps may write the same path, which is listed once.
    if (!step.EncodingOutputFilePath.isEmpty() && !FWritten[FJobIndex].contains(step.EncodingOutputFilePath))
        FWritten[FJobIndex] << step.EncodingOutputFilePath;
    FProcess->ClearConsoleOutput();
    FConsoleOutput.clear();
    FStepPercent = 0;
    FProcess->SetCommand(step.ProcessPath, step.Arguments, step.IdlePriority);
    FEncoderStatus = TEncoderStatus::esEncoding;
    // Reported for the first step alone: one start per job, however many commands it has.
    if (FStepIndex == 0)
        emit ItemStarted(FJobIndex);
    FStepStarted = FProcess->Run();
    // A program that does not start still ends in OnTerminated (-1), which fails the job.
}

void TDVDRipProcess::Stop()
{
    // The second condition lets a stop through while a run is on, even if no command is running at
    // that moment.
    if (!FProcess->IsRunning() && FEncoderStatus != TEncoderStatus::esEncoding)
        return;
    // Set before the runner is stopped, because OnTerminated uses it to tell a stop from a
    // failure. The cleanup and the Finished signal follow from there.
    FStoppedByUser = true;
    FEncoderStatus = TEncoderStatus::esStopped;
    FProcess->Stop();
}

// FConsoleLog holds the commands that have ended, the runner the current one. OnTerminated moves
// the lines over and clears the runner, so they do not show twice.
QStringList TDVDRipProcess::GetConsoleOutput() const { return FConsoleLog + FProcess->GetConsoleOutput(); }
qint64 TDVDRipProcess::ProcessID() const { return FProcess->ProcessID(); }

// Null outside a run, when FJobIndex is -1, and also after a job's last step, when FStepIndex
// equals the number of steps.
const TDVDStep* TDVDRipProcess::CurrentStep() const
{
    if (FJobIndex < 0 || FJobIndex >= FJobs.size() || FStepIndex >= FJobs[FJobIndex].Steps.size())
        return nullptr;
    return &FJobs[FJobIndex].Steps[FStepIndex];
}

QString TDVDRipProcess::Info() const { return CurrentStep() ? CurrentStep()->EncodingInformation : QString(); }

TProcessType TDVDRipProcess::CurrentProcessType() const
{
    return CurrentStep() ? CurrentStep()->ProcessType : TProcessType::mencoder;
}

// Reads the percentage from the last console line that OnText kept. No step, no line, no process
// or a text that is no number all give 0.
int TDVDRipProcess::CurrentPercentage() const
{
    const TDVDStep* step = CurrentStep();
    if (!step || FConsoleOutput.isEmpty() || FProcess->ProcessID() <= 0)
        return 0;
    QString text;
    switch (step->ProcessType) {
    case TProcessType::mencoder: {
        const TDVDJob& job = FJobs[FJobIndex];
        // Reading chapters of a title, MEncoder counts the percentage of the whole title.
        if (job.PartOfTitle && job.TitleSeconds > 0 && step->SourceFileName == job.DVDFolder) {
            // With 600 seconds of chapters to rip, a position of 150 seconds gives 25. The source
            // comparison limits this to steps that read the disc; a step that reads another file
            // uses the tool's own percentage.
            const double seconds = MencoderSeconds(FConsoleOutput);
            return seconds < 0 ? 0 : qBound(0, int(seconds * 100 / job.TitleSeconds), 100);
        }
        text = GetMencoderPosition(FConsoleOutput);
        break;
    }
    case TProcessType::mp4box: text = GetMp4Progress(FConsoleOutput); break;
    case TProcessType::ffmpeg: text = GetFFmpegPosition(FConsoleOutput, FJobs[FJobIndex].TitleSeconds); break;
    case TProcessType::renametool:
    case TProcessType::imagemagick: return 0;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? qBound(0, value, 100) : 0;
}

// Keeps the highest value seen in the step, so a line without a percentage does not throw the
// display back. RunStep and OnTerminated set it to 0 for the next step.
int TDVDRipProcess::StepProgress() const
{
    if (FEncoderStatus == TEncoderStatus::esEncoding)
        FStepPercent = qMax(FStepPercent, CurrentPercentage());
    return FStepPercent;
}

int TDVDRipProcess::Progress() const
{
    if (FStepCount == 0)
        return 0;
    // A run that went through to its end shows 100 even if jobs in it failed.
    if (FEncoderStatus == TEncoderStatus::esDone)
        return FProgress = 100;
    const int running = FEncoderStatus == TEncoderStatus::esEncoding ? StepProgress() : 0;
    // Steps weigh the same, whatever their length. With 4 steps, 1 settled and the next at 50,
    // this is (100 + 50) / 4 = 37. qMax keeps the bar from moving back.
    FProgress = qMax(FProgress, qMin(100, int((qint64(FCommandIndex) * 100 + running) / FStepCount)));
    return FProgress;
}

int TDVDRipProcess::FailureCount() const { return int(FStates.count(jsFailed)); }

// An index outside the list reads as waiting.
TDVDRipProcess::TJobState TDVDRipProcess::JobState(int job) const
{
    return job >= 0 && job < FStates.size() ? FStates[job] : jsWaiting;
}

// Running and done jobs show a bare number, the others a word.
QString TDVDRipProcess::JobProgressText(int job) const
{
    switch (JobState(job)) {
    case jsWaiting: return QStringLiteral("Waiting...");
    case jsFailed: return QStringLiteral("Failed");
    case jsStopped: return QStringLiteral("Stopped");
    case jsRunning:
    case jsDone: break;
    }
    return QString::number(FJobPercent.value(job));
}

int TDVDRipProcess::StateImage(TJobState state)
{
    switch (state) {
    case jsWaiting: return TProgressListModel::siWaiting;
    case jsRunning: return TProgressListModel::siRunning;
    case jsDone: return TProgressListModel::siDone;
    case jsFailed: return TProgressListModel::siFailed;
    case jsStopped: return TProgressListModel::siStopped;
    }
    return TProgressListModel::siWaiting;
}

QString TDVDRipProcess::JobError(int job) const { return FErrors.value(job); }

void TDVDRipProcess::OnText(const QString& text, bool /*newLine*/)
{
    // Every fifth line is read: a fast tool does not repaint the list for each status line.
    if (++FTerminateCounter % 5 != 0 || FJobIndex < 0)
        return;
    // CurrentPercentage works on this line, so it must be set before StepProgress is called below.
    FConsoleOutput = text.trimmed();
    const int steps = int(FJobs[FJobIndex].Steps.size());
    // In a job of 2 steps, the second at 50 gives (100 + 50) / 2 = 75.
    const int percent = steps > 0 ? (FStepIndex * 100 + StepProgress()) / steps : 0;
    // Reported only on a rise, so the list is told about a job at most once for each percent here.
    if (percent > FJobPercent[FJobIndex]) {
        FJobPercent[FJobIndex] = percent;
        emit JobChanged(FJobIndex);
    }
}

// Gives the reason a step failed, or empty when it passed. The order counts: a program that did
// not start has no meaningful exit code, and a crash has to be told apart before the code is read
// as the tool's own answer.
QString TDVDRipProcess::StepFailure(int exitCode, bool crashed, const QStringList& lines) const
{
    const TDVDStep& step = FJobs[FJobIndex].Steps[FStepIndex];
    const QString tool = ToolName(step);
    if (!FStepStarted)
        return QStringLiteral("Unable to start ") + tool + QStringLiteral(": ") + FProcess->ErrorString();
    // The code is taken as 128 plus the signal number, so 137 is shown as signal 9.
    if (crashed)
        return tool + QStringLiteral(" was ended by signal ") + QString::number(exitCode - 128) + u'.';
    if (step.ProcessType == TProcessType::mencoder) {
        // MEncoder says why it cannot read the title or the folder (and may still exit 0).
        const QString error = DVDReadError(lines);
        if (!error.isEmpty()) {
            // When the step read the disc itself, the message names the title and folder; for
            // other MEncoder steps it names the tool.
            if (step.SourceFileName == FJobs[FJobIndex].DVDFolder)
                return QStringLiteral("Title %1 could not be read from %2 (%3).")
                    .arg(FJobs[FJobIndex].TitleNumber)
                    .arg(FJobs[FJobIndex].DVDFolder, error);
            return tool + QStringLiteral(": ") + error;
        }
    }
    if (exitCode != 0) {
        const QString last = LastLine(lines);
        return tool + QStringLiteral(" ended with exit code ") + QString::number(exitCode)
            + (last.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + last);
    }
    if (step.ProcessType == TProcessType::mencoder) {
        // The size of a file that does not exist is 0, so this catches a missing output as well as
        // an empty one, even after exit code 0.
        if (!step.EncodingOutputFilePath.isEmpty() && QFileInfo(step.EncodingOutputFilePath).size() <= 0)
            return tool + QStringLiteral(" wrote no output to ") + step.EncodingOutputFilePath + u'.';
    }
    return {};
}

void TDVDRipProcess::OnTerminated(int exitCode, bool crashed)
{
    if (FJobIndex < 0)
        return;
    // Taken before the runner is cleared below, as both the failure reason and the log need these
    // lines.
    const QStringList lines = FProcess->GetConsoleOutput();
    const QString reason = FStoppedByUser ? QString() : StepFailure(exitCode, crashed, lines);
    if (!FStepStarted)
        FConsoleLog << QStringLiteral("Unable to start %1: %2").arg(FProcess->Executable(), FProcess->ErrorString());
    FConsoleLog << lines << kSeparator;
    FProcess->ClearConsoleOutput();
    // A stopped job gets no error text and does not count as failed. The jobs after it are not
    // started and stay waiting.
    if (FStoppedByUser) {
        const int job = FJobIndex;
        FStates[job] = jsStopped;
        RemoveJobFiles(job);
        emit LogLine(QStringLiteral("Stopped: ") + FJobs[job].Caption);
        ReportItem({ job, FJobs[job].Caption, TItemStatus::isStopped, QString(), QString() });
        emit JobChanged(job);
        EndRun(TEncoderStatus::esStopped);
        return;
    }
    if (!reason.isEmpty()) {
        FailJob(reason);
        return;
    }
    ++FCommandIndex;
    ++FStepIndex;
    FStepPercent = 0;
    const int steps = int(FJobs[FJobIndex].Steps.size());
    // After the first of 3 steps this is 33. qMax keeps a higher value that was already shown.
    FJobPercent[FJobIndex] = qMax(FJobPercent[FJobIndex], FStepIndex * 100 / steps);
    emit JobChanged(FJobIndex);
    if (FStepIndex < steps)
        RunStep();
    else
        FinishJob();
}

// Pairs each path with the same expected length. FinishJob uses it on unfinished names, while a
// resume uses it on the recorded final name.
TOutputCheckResult CheckDVDOutputs(const QStringList& paths, int seconds, const QString& ffmpegPath)
{
    QList<TOutputToCheck> files;
    for (const QString& path : paths)
        files << TOutputToCheck { path, seconds };
    return CheckOutputFiles(files, [ffmpegPath](const QString& path) { return ReadMediaDuration(path, ffmpegPath); });
}

void TDVDRipProcess::FinishJob()
{
    const int job = FJobIndex;
    const TDVDJob& j = FJobs[job];
    // The check runs on the unfinished names, so a file gets its final name only after it has
    // passed.
    QStringList unfinished;
    for (const QString& path : j.FilesToCheck)
        unfinished << UnfinishedName(path);
    const TOutputCheckResult check = CheckDVDOutputs(unfinished, j.TitleSeconds, FFFmpegPath);
    if (check.AnyFailed()) {
        FailJob(check.LogLines.join(u' '));
        return;
    }
    const QString moveError = MoveOutputs(job);
    if (!moveError.isEmpty()) {
        FailJob(moveError);
        return;
    }
    FStates[job] = jsDone;
    FJobPercent[job] = 100;
    // A temporary file that was not there to delete is not worth a log line, so those messages are
    // dropped.
    for (const QString& line : CleanTempFiles(QString(), j.TempFiles))
        if (!line.startsWith(QLatin1String("Unable to find")))
            emit LogLine(line);
    emit LogLine(QStringLiteral("Ripped: ") + j.Caption);
    // A job with several outputs is reported under its first one.
    ReportItem({ job, j.Caption, TItemStatus::isDone, QString(), FOutputs[job].value(0) });
    emit JobChanged(job);
    NextJob();
}

// Moves the job's checked files to their final names, never over a file that is there; why not, or empty.
QString TDVDRipProcess::MoveOutputs(int job)
{
    for (const QString& path : FJobs[job].FilesToCheck) {
        QString error;
        const QString got = MoveToFreeName(UnfinishedName(path), path, &error);
        if (got.isEmpty())
            return QStringLiteral("Cannot rename %1 to %2: %3").arg(UnfinishedName(path), path, error);
        // The name actually given is kept, which differs from the planned one when that was taken.
        FOutputs[job] << got;
        if (got != path)
            emit LogLine(QStringLiteral("%1 exists; the rip was saved as %2").arg(path, got));
    }
    return {};
}

// Settles the current job as failed and goes on with the list. If the second of 3 steps fails,
// FStepIndex is 1 and FCommandIndex grows by 2, so Progress can still reach its end. If the final
// check fails, FStepIndex is already 3 and nothing is added.
void TDVDRipProcess::FailJob(const QString& reason)
{
    const int job = FJobIndex;
    FStates[job] = jsFailed;
    FErrors[job] = reason;
    // The job's steps that will not run still count as settled.
    FCommandIndex += int(FJobs[job].Steps.size()) - FStepIndex;
    FStepIndex = int(FJobs[job].Steps.size());
    RemoveJobFiles(job);
    emit LogLine(QStringLiteral("Failed: ") + FJobs[job].Caption + QStringLiteral(": ") + reason);
    ReportItem({ job, FJobs[job].Caption, TItemStatus::isFailed, reason, QString() });
    emit JobChanged(job);
    NextJob();
}

// Failed jobs do not hold up the list; the run ends as done, and Finished carries the number of
// failures.
void TDVDRipProcess::NextJob()
{
    if (FJobIndex + 1 < FJobs.size()) {
        StartJob(FJobIndex + 1);
        return;
    }
    EndRun(TEncoderStatus::esDone);
}

// Deletes what the job's steps of this run wrote: a failed or stopped rip leaves no half file behind.
// When unfinished files are kept, the job's unfinished output stays under KeptUnfinishedName.
void TDVDRipProcess::RemoveJobFiles(int job)
{
    for (const QString& path : FWritten[job]) {
        // Skips files that a command did not get to create and outputs that were already moved to
        // their final names.
        if (!QFileInfo(path).isFile())
            continue;
        // Stays empty unless the path is the unfinished form of one of the job's outputs. List
        // files and passing files therefore are deleted even when unfinished files are kept.
        QString final;
        for (const QString& name : FJobs[job].FilesToCheck)
            if (UnfinishedName(name) == path)
                final = name;
        if (FDeleteUnfinished || final.isEmpty()) {
            RemoveFile(path);
            continue;
        }
        const QString kept = KeptUnfinishedName(final);
        QString error;
        const QString got = MoveToFreeName(path, kept, &error);
        emit LogLine(got.isEmpty() ? QStringLiteral("Unable to keep unfinished file %1: %2").arg(path, error)
                                   : QStringLiteral("Kept unfinished file: ") + got);
    }
    // Emptied so that the same paths are not handled twice.
    FWritten[job].clear();
}

void TDVDRipProcess::RemoveFile(const QString& path)
{
    if (QFile::remove(path))
        emit LogLine(QStringLiteral("Deleted unfinished file: ") + path);
    else
        emit LogLine(QStringLiteral("Unable to delete unfinished file ") + path);
}

void TDVDRipProcess::EndRun(TEncoderStatus status)
{
    // The state is settled before the signal. With FJobIndex at -1, late calls of OnText and
    // OnTerminated return without effect and CurrentStep gives null.
    FEncoderStatus = status;
    FJobIndex = -1;
    FConsoleOutput.clear();
    emit Finished(FailureCount());
}

} // namespace durivo
