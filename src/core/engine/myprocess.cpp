/*
 * Runs a list of tool commands one after another through a single console runner, driven by the
 * runner's signals. Start launches job 0, and each termination comes back to OnTerminated, which
 * settles the job and moves on to the next, or cleans up after a stop. FCommandIndex ties the
 * methods together: it is both the number of settled jobs and the index of the current one, so its
 * place in the order of calls matters. Text from the tool only feeds the percentages, while exit
 * codes and the captured lines decide success.
 */
#include "myprocess.h"

#include "core/engine/progresslist.h"
#include "core/engine/progressreaders.h"
#include "core/tools/consolerunner.h"

#include <QFile>
#include <QFileInfo>

namespace durivo {

namespace {

// FFmpeg's words for writes that failed while it still exits with 0.
bool WriteFailed(const QStringList& lines)
{
    static const char* const kMarks[] = { "Error writing trailer of", "Error closing file", "No space left on device",
                                          "av_interleaved_write_frame():" };
    for (const QString& line : lines)
        for (const char* mark : kMarks)
            if (line.contains(QLatin1String(mark)))
                return true;
    return false;
}

QString FileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

TMyProcess::TMyProcess(QObject* parent) : TTaskRunner(parent), FProcess(new TConsoleRunner(this))
{
    // FFmpeg writes its status lines and errors to stderr, so both the progress readers and
    // WriteFailed depend on the merged output.
    FProcess->SetMergedOutput(true);
    // Read as often as the progress list shows a change: fewer wake-ups of the window per job.
    FProcess->SetReadInterval(TProgressListModel::ProgressSignalIntervalMs);
    connect(FProcess, &TConsoleRunner::TextRead, this, &TMyProcess::OnText);
    connect(FProcess, &TConsoleRunner::Terminated, this, &TMyProcess::OnTerminated);
}

TMyProcess::~TMyProcess() = default;

// Held in a QPointer, so a deleted list turns into null and rows are then skipped. FItem is a row
// of the list that was set when the job started: change the list only between jobs.
void TMyProcess::SetProgressList(TProgressListModel* list) { FProgressList = list; }

// Call it only while no job runs: a termination that arrives afterwards would make SettleJob read
// a job index that the emptied list no longer has.
void TMyProcess::ResetValues()
{
    FEncodeJobs.clear();
    FExitCodes.clear();
    FFailedFiles.clear();
    FCommandIndex = 0;
    FDurationIndex = 0;
    FConsoleOutput.clear();
    // Start does not clear the runner's lines, so they can span several runs; FJobFirstLine marks
    // where a job's own lines begin.
    FProcess->ClearConsoleOutput();
    FStoppedByUser = false;
    FItem = -1;
    FTerminateCounter = 0;
    FProgress = 0;
    ClearResults();
}

TStartStatus TMyProcess::Start()
{
    // The refusals come before the counters are touched, so a refused start leaves the results of
    // the earlier run readable.
    if (FProcess->IsRunning())
        return FStartStatus = TStartStatus::ssAlreadyRunning;
    if (FEncodeJobs.isEmpty())
        return FStartStatus = TStartStatus::ssNoJobs;
    // Only the first job's program is looked for here. A later job whose program is missing fails
    // in RunJob, and the run goes on with the other files.
    if (!ProgramExists(FEncodeJobs.first()))
        return FStartStatus = TStartStatus::ssProgramMissing;
    // A new run always begins with job 0, whatever an earlier run left.
    FCommandIndex = 0;
    FDurationIndex = 0;
    FExitCodes.clear();
    FFailedFiles.clear();
    FStoppedByUser = false;
    FTerminateCounter = 0;
    FProgress = 0;
    ClearResults();
    FStartStatus = TStartStatus::ssStarted;
    RunJob(0);
    return FStartStatus;
}

void TMyProcess::AppendJobs(const QList<TEncodeJob>& jobs)
{
    // Must be worked out before the append, while FCommandIndex still equals the old size. With 3
    // of 3 jobs done and 2 added, RunNextJob continues at index 3. A run still going finds the new
    // jobs by itself, and a stopped one is not revived.
    const bool ended = FEncoderStatus == TEncoderStatus::esDone && !FStoppedByUser && !FProcess->IsRunning()
                       && FCommandIndex == FEncodeJobs.size();
    FEncodeJobs << jobs;
    // Progress() never returns less than FProgress: after 2 of 2 jobs it is 100, and without this
    // reset it would stay there when 2 more jobs make it 50.
    FProgress = 0; // the share done just fell
    if (ended && !jobs.isEmpty())
        RunNextJob();
}

// Only launches the job; the outcome arrives later in OnTerminated. The index must equal
// FCommandIndex, because the other methods find the running job through it.
void TMyProcess::RunJob(int index)
{
    const TEncodeJob& job = FEncodeJobs.at(index);
    FProcess->SetCommand(job.ProcessPath, job.Arguments, job.IdlePriority);
    FEncoderStatus = TEncoderStatus::esEncoding;
    FConsoleOutput.clear();
    FItem = FProgressList ? FProgressList->AddRow(FileNameOf(job.SourceFileName), job.EncodingInformation) : -1;
    // Taken before Run so that WriteFailed searches this job's lines only; a disk-full message of
    // an earlier job would otherwise fail this one.
    FJobFirstLine = FProcess->GetConsoleOutput().size();
    FJobStarted = FProcess->Run();
    if (!FJobStarted) {
        // The runner still reports the termination (-1) from the event loop; the job then fails.
        emit LogLine(QStringLiteral("Unable to start %1: %2").arg(job.ProcessPath, FProcess->ErrorString()));
    }
}

void TMyProcess::Stop()
{
    // A job that could not start has no process ID, yet its termination is still on the way;
    // esEncoding lets a stop take effect in that gap too.
    if (FProcess->ProcessID() <= 0 && FEncoderStatus != TEncoderStatus::esEncoding)
        return;
    FEncoderStatus = TEncoderStatus::esStopped;
    // Set before the runner is stopped, so OnTerminated takes the stop branch even if the
    // termination is signalled during the call.
    FStoppedByUser = true;
    FProcess->Stop();
}

QStringList TMyProcess::GetConsoleOutput() const { return FProcess->GetConsoleOutput(); }
qint64 TMyProcess::ProcessID() const { return FProcess->ProcessID(); }

int TMyProcess::Progress() const
{
    if (FEncodeJobs.isEmpty())
        return 0;
    // Once all jobs are settled there is no running share. With 1 of 4 jobs done and the second at
    // 50, the result is (100 + 50) / 4 = 37.
    const int running = FCommandIndex < FEncodeJobs.size() ? qBound(0, CurrentPercentage(), 100) : 0;
    const int value = int((qint64(FCommandIndex) * 100 + running) / FEncodeJobs.size());
    FProgress = qMax(FProgress, qMin(value, 100));
    return FProgress;
}

// Null once all jobs are settled. The pointer goes into FEncodeJobs, so do not keep it across a
// change of that list.
const TEncodeJob* TMyProcess::CurrentJob() const
{
    return FCommandIndex >= 0 && FCommandIndex < FEncodeJobs.size() ? &FEncodeJobs[FCommandIndex] : nullptr;
}

QString TMyProcess::CurrentFile() const { return CurrentJob() ? CurrentJob()->SourceFileName : QString(); }
// ffmpeg is also the answer when there is no current job, so it does not prove that FFmpeg is
// running.
TProcessType TMyProcess::CurrentProcessType() const
{
    return CurrentJob() ? CurrentJob()->ProcessType : TProcessType::ffmpeg;
}
int TMyProcess::CurrentDuration() const { return CurrentJob() ? CurrentJob()->SourceDuration : 0; }
QString TMyProcess::Info() const { return CurrentJob() ? CurrentJob()->EncodingInformation : QString(); }
QString TMyProcess::ExeName() const { return CurrentJob() ? CurrentJob()->ProcessPath : QString(); }
int TMyProcess::FileIndex() const { return CurrentJob() ? CurrentJob()->FileListIndex : 0; }

QList<int> TMyProcess::FailedFileIndexes() const
{
    QList<int> indexes;
    // Failed files are kept as pairs of index and name, so two names under one index would
    // otherwise be counted twice.
    for (const auto& file : FFailedFiles)
        if (!indexes.contains(file.first))
            indexes.append(file.first);
    return indexes;
}

bool TMyProcess::FileFailed(const TEncodeJob& job) const
{
    return FFailedFiles.contains(qMakePair(job.FileListIndex, job.SourceFileName));
}

int TMyProcess::CurrentPercentage() const
{
    const TEncodeJob* job = CurrentJob();
    if (FConsoleOutput.isEmpty() || FProcess->ProcessID() <= 0 || !job)
        return 0;
    QString text;
    switch (job->ProcessType) {
    case TProcessType::ffmpeg: text = GetFFmpegPosition(FConsoleOutput, job->SourceDuration); break;
    case TProcessType::mencoder: text = GetMencoderPosition(FConsoleOutput); break;
    case TProcessType::mp4box: text = GetMp4Progress(FConsoleOutput); break;
    case TProcessType::renametool:
    case TProcessType::imagemagick: return 0;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

void TMyProcess::OnText(const QString& text, bool /*newLine*/)
{
    // Only every fifth delivery is read, and a row only ever grows: a fast tool does not repaint the list
    // for every status line, and a second pass restarting its count does not lower the row.
    if (++FTerminateCounter % 5 != 0)
        return;
    // Progress() reads this text as well, so the overall figure also moves only with every fifth
    // delivery.
    FConsoleOutput = text.trimmed();
    if (!FProgressList || FItem < 0)
        return;
    bool ok = false;
    const int shown = FProgressList->Progress(FItem).toInt(&ok);
    if (!ok)
        return;
    const int current = CurrentPercentage();
    if (shown < current)
        FProgressList->SetProgress(FItem, QString::number(current));
}

void TMyProcess::OnTerminated(int exitCode, bool crashed)
{
    FEncoderStatus = TEncoderStatus::esStopped;
    if (FStoppedByUser) {
        FinishStopped();
        return;
    }
    // Settling advances FCommandIndex, and RunNextJob starts from the advanced value: the two
    // calls cannot be swapped.
    SettleJob(exitCode, crashed);
    RunNextJob();
}

void TMyProcess::FinishStopped()
{
    // The stopped job is not settled: FCommandIndex has not moved, so CurrentJob still returns it.
    const TEncodeJob* job = CurrentJob();
    if (FProgressList && FItem >= 0)
        FProgressList->SetRow(FItem, QStringLiteral("Stopped"), QStringLiteral("0"), TProgressListModel::siStopped);
    // A job that never started has written nothing: whatever is at its output path is not its own.
    if (job && FJobStarted && FDeleteUnfinished && !job->EncodingOutputFilePath.isEmpty()) {
        QFile output(job->EncodingOutputFilePath);
        const QString name = FileNameOf(job->EncodingOutputFilePath);
        if (QFileInfo(output).isFile()) {
            if (output.remove())
                emit LogLine(QStringLiteral("Deleted unfinished file: ") + name);
            else
                emit LogLine(QStringLiteral("Unable to delete unfinished file %1: %2").arg(name, output.errorString()));
        }
        // A stop in a file's later step (a re-encode, a rename) leaves a whole-looking final file with the
        // wrong audio or none: it is unfinished too.
        const QString final = job->FinalFilePath;
        if (!final.isEmpty() && final != job->EncodingOutputFilePath && QFileInfo(final).isFile()) {
            if (QFile::remove(final))
                emit LogLine(QStringLiteral("Deleted unfinished file: ") + FileNameOf(final));
        }
    }
    if (job)
        ReportItem({ job->FileListIndex, job->SourceFileName, TItemStatus::isStopped, QString(), QString() });
    emit RunFinished();
    emit Finished(FailureCount());
}

void TMyProcess::ReportFile(const TEncodeJob& job, bool failed, const QString& reason)
{
    if (failed) {
        ReportItem({ job.FileListIndex, job.SourceFileName, TItemStatus::isFailed, reason, QString() });
        return;
    }
    // SettleJob has already advanced the index, so this is the following job. Jobs of one file
    // must therefore stand side by side: for A, A, B the first A reports nothing and the second
    // reports A as done.
    const TEncodeJob* next = CurrentJob();
    if (!next || next->FileListIndex != job.FileListIndex || next->SourceFileName != job.SourceFileName)
        ReportItem({ job.FileListIndex, job.SourceFileName, TItemStatus::isDone, QString(), QString() });
}

void TMyProcess::SettleJob(int exitCode, bool crashed)
{
    const TEncodeJob& job = FEncodeJobs.at(FCommandIndex);
    FExitCodes.append(exitCode);
    if (job.ProcessType == TProcessType::ffmpeg)
        ++FDurationIndex;
    ++FCommandIndex;
    // FFmpeg ends with 0 when its writes fail (a full disk) and leaves a cut-off file.
    const bool writeFailed = !crashed && exitCode == 0 && job.ProcessType == TProcessType::ffmpeg
                             && WriteFailed(FProcess->GetConsoleOutput().mid(FJobFirstLine));
    const bool failed = crashed || exitCode != 0 || writeFailed;
    QString reason;
    if (failed) {
        if (!FileFailed(job))
            FFailedFiles.append(qMakePair(job.FileListIndex, job.SourceFileName));
        if (FProgressList && FItem >= 0)
            FProgressList->SetRow(FItem, QStringLiteral("Failed"), FProgressList->Progress(FItem),
                                  TProgressListModel::siFailed);
        // The order matters: a failed start also has an exit code, and a failed write has code 0.
        // For a crash the signal is the code less 128, so 137 reads as signal 9.
        reason = !FJobStarted ? QStringLiteral("could not start: ") + FProcess->ErrorString()
                 : writeFailed ? QStringLiteral("could not write its output.")
                 : crashed     ? QStringLiteral("was ended by signal %1.").arg(exitCode - 128)
                               : QStringLiteral("ended with exit code %1.").arg(exitCode);
        // A program that did not start was logged when it was run.
        if (FJobStarted) {
            QString what = FileNameOf(job.SourceFileName);
            if (!job.EncodingInformation.trimmed().isEmpty())
                what += QStringLiteral(" (") + job.EncodingInformation.trimmed() + QLatin1Char(')');
            emit LogLine(QStringLiteral("Failed: %1 %2").arg(what, reason));
        }
    } else if (FProgressList && FItem >= 0) {
        FProgressList->SetRow(FItem, QStringLiteral("Done"), QStringLiteral("100"), TProgressListModel::siDone);
    }
    ReportFile(job, failed, reason);
    emit JobFinished();
}

void TMyProcess::RunNextJob()
{
    // Later jobs of a file whose job failed (a mux after a failed encode) would only work on a broken
    // or missing intermediate file: they are skipped, and still counted so the batch reaches its end.
    while (FCommandIndex < FEncodeJobs.size() && FileFailed(FEncodeJobs.at(FCommandIndex))) {
        const TEncodeJob& job = FEncodeJobs.at(FCommandIndex);
        // Keeps one entry per settled job, so that ExitCodes still lines up with the job order.
        FExitCodes.append(SkippedExitCode);
        if (FProgressList) {
            const int row = FProgressList->AddRow(FileNameOf(job.SourceFileName), job.EncodingInformation);
            FProgressList->SetRow(row, QStringLiteral("Skipped"), QStringLiteral("0"), TProgressListModel::siStopped);
        }
        ++FCommandIndex;
        emit JobFinished();
    }
    if (FCommandIndex < FEncodeJobs.size()) {
        RunJob(FCommandIndex);
        return;
    }
    FItem = -1;
    // Set before the signals, so listeners already see an ended run; AppendJobs relies on this
    // status to restart it.
    FEncoderStatus = TEncoderStatus::esDone;
    emit RunFinished();
    emit Finished(FailureCount());
}

} // namespace durivo
