/*
 * Hands planned files to a fixed set of encoder processes and settles every file's output as done,
 * failed or stopped. A position in FPlan stands for a file throughout: it moves from FWaiting to
 * FRunningFile, then to FCheckQueue and FCheckingFile, and ends in FReported. Process signals and
 * check results come back to this object's thread, so the lists need no lock; a check thread
 * shares only a cancel flag and a result with it. Reset must come before planning. MaybeFinish and
 * MaybeComplete are asked after each step that could be the last, and queue the two closing steps.
 */
#include "conversionbatch.h"

#include "core/tools/hardwareprobe.h"

#include "myprocess.h"
#include "outputnames.h"

#include "core/options/ffmpegroutes.h"
#include "core/options/mencoderroutes.h"
#include "core/options/optionitems.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace durivo {

namespace {

using TLog = std::function<void(const QString&)>;

// Removes an output the batch wrote, with the "Deleted unfinished file: " line.
void DeleteUnfinishedFile(const QString& path, const TLog& log)
{
    QFile file(path);
    // A file whose tool never got as far as writing has nothing to remove and adds no log line.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (file.remove())
        log(QStringLiteral("Deleted unfinished file: ") + QFileInfo(path).fileName());
    else
        log(QStringLiteral("Unable to delete unfinished file %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
}

// Keeps an output that did not pass under its kept name beside the final one ("clip.unfinished.avi").
void KeepUnfinishedFile(const QString& path, const QString& finalPath, const TLog& log)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QString error;
    // The name returned is the one really used, which may differ from the name asked for; the log
    // line below therefore takes it from kept.
    const QString kept = MoveToFreeName(path, KeptUnfinishedName(finalPath), &error);
    if (kept.isEmpty())
        log(QStringLiteral("Unable to keep unfinished file %1: %2").arg(QFileInfo(path).fileName(), error));
    else
        log(QStringLiteral("Kept unfinished file: ") + QFileInfo(kept).fileName());
}

// What the output of one file must hold: missing, empty, too short, cut short. Runs off the GUI thread.
TOutputCheckResult CheckOneOutput(const TFileToCheck& f, const QString& ffmpeg,
                                  const std::shared_ptr<std::atomic<bool>>& cancel)
{
    TOutputCheckResult check = CheckOutputFiles({TOutputToCheck{f.Unfinished, f.ExpectedSeconds}},
                                                [&](const QString& path) {
                                                    // Once the batch is cancelled no further probe is
                                                    // begun; the value returned then does not matter,
                                                    // since a cancelled result is not used.
                                                    return *cancel ? -1.0 : ReadMediaDuration(path, ffmpeg);
                                                });
    // Looked at only when the other checks passed, so a file gets one reason for its failure, the
    // first one found.
    if (!*cancel && check.FailedFiles.isEmpty() && IsCutShort(f.Unfinished)) {
        check.Fail(f.Unfinished, TOutputFailureReason::ofCutShort);
        check.LogLines << QStringLiteral("Output file ") + f.Unfinished + QStringLiteral(" is cut short.");
    }
    // The log names the file by the name it is meant to get.
    check.LogLines.replaceInStrings(f.Unfinished, f.Path);
    return check;
}

} // namespace

TConversionBatch::TConversionBatch(QList<TMyProcess*> processes, QObject* parent)
    : TTaskRunner(parent)
    , FProcesses(std::move(processes))
    , FCancelCheck(std::make_shared<std::atomic<bool>>(false))
{
    FRunningFile.fill(-1, FProcesses.size());
    // k is captured by value and is the index into both FProcesses and FRunningFile, so the
    // process list must keep its order as long as the batch lives.
    for (int k = 0; k < FProcesses.size(); ++k) {
        TMyProcess* p = FProcesses[k];
        connect(p, &TMyProcess::JobFinished, this, [this] { OnJobFinished(); });
        connect(p, &TMyProcess::RunFinished, this, [this, k] { OnRunFinished(k); });
        connect(p, &TMyProcess::LogLine, this, &TTaskRunner::LogLine);
    }
}

// The check threads run code that uses this object, so each must have ended before it goes. The
// flag keeps the current one from starting another probe or posting its result; a probe already
// running is waited for.
TConversionBatch::~TConversionBatch()
{
    *FCancelCheck = true;
    for (QThread* thread : std::as_const(FCheckThreads)) {
        thread->wait();
        delete thread;
    }
}

// The first refusal found is the answer and later tests are skipped. With MEncoder chosen and a
// list of one video and one audio file, two routes must pass: MEncoder for the video and FFmpeg,
// with two-pass off, for the audio.
QString TConversionBatch::Refusal(const TOptionsSnapshot& options, const TFileInfoList& files)
{
    bool anyAudioOnly = false;
    for (const TFileInfoItem& item : files)
        anyAudioOnly = anyAudioOnly || item.FFMmpegVideoID == -1;
    QString refusal;
    if (options.Main.Encoder == enMEncoder) {
        const TMEncoderRoute route = MEncoderRouteFor(options);
        if (route.Refused)
            refusal = route.Message;
    } else {
        refusal = FFmpegRefusal(options);
    }
    // A file without video goes through FFmpeg in one pass.
    if (refusal.isEmpty() && anyAudioOnly && options.Main.Encoder == enMEncoder) {
        TOptionsSnapshot audioOnly = options;
        audioOnly.Main.Encoder = enFFmpeg;
        audioOnly.Main.TwoPass = false;
        refusal = FFmpegRefusal(audioOnly);
    }
    // The hardware encoder is tried now, when the batch needs it.
    if (refusal.isEmpty() && options.Main.Encoder == enFFmpeg)
        refusal = HardwareEncoderRefusal(options);
    return refusal;
}

int TConversionBatch::Plan(const TBatchSetup& setup, const std::function<void(int, const TFileInfoItem&)>& beforeFile)
{
    // Reset fills FInputs, which PlanBatch reads, and gives the number of processes to plan for.
    const int count = Reset(setup, int(setup.Files.size()));
    FPlan = PlanBatch(setup.Files, FInputs, count, beforeFile);
    FTempFiles = FPlan.TempFilesToDelete;
    for (const QString& e : std::as_const(FPlan.Errors))
        Log(e);
    for (const QString& line : std::as_const(FPlan.CommandLogLines))
        emit CommandLine(line);
    FTotalJobs = FPlan.TotalJobs();
    return FTotalJobs;
}

int TConversionBatch::Reset(const TBatchSetup& setup, int fileCount)
{
    // Must run before FSetup and FTempFiles are replaced: it reads the old folder and the old
    // list.
    CleanTempFiles(); // what an earlier batch left
    FTempFiles.clear();
    FSetup = setup;
    FFailedFiles.clear();
    ClearResults();
    FJobsDone = 0;
    FTotalJobs = 0;
    FProgress = 0;
    FFinishQueued = false;
    FAbandoned = false;
    FOpen = false;
    FChecking = false;
    FWaiting.clear();
    FCheckQueue.clear();
    FReported.clear();
    // A check left from the earlier batch holds a position in the old plan, which would mean
    // another file in the new one.
    CancelCheck();
    FRunningFile.fill(-1, FProcesses.size());
    for (TMyProcess* p : std::as_const(FProcesses)) {
        p->ResetValues();
        p->SetDeleteUnfinished(setup.Options.Settings.DeleteUnfinished);
    }
    const TProcessCount n = ParallelProcessCount(setup.Options.Settings.Processes(), fileCount, setup.ProcessorCount,
                                                 setup.Options.Main.VideoCodec, setup.Options.Settings.SingleProcessX264);
    if (n.MoreThanCores)
        Log(QStringLiteral("[Warning] Number of parallel processes is greater than CPU core count."));

    // A fresh value also drops the BatchNames pointer that an earlier Open set; Open sets it again
    // after its own Reset.
    FInputs = TBatchInputs();
    FInputs.Options = setup.Options;
    FInputs.Env.AppDataFolder = setup.AppDataFolder;
    FInputs.Env.ProcessorCount = setup.ProcessorCount;
    FInputs.Env.RowCount = fileCount;
    FInputs.Tools = setup.Tools;
    // The planning input gets exactly one closing slash: "/tmp/work" becomes "/tmp/work/", and
    // "/tmp/work/" stays as it is.
    FInputs.TempFolder = setup.TempFolder.endsWith(u'/') ? setup.TempFolder : setup.TempFolder + u'/';
    return n.Count;
}

int TConversionBatch::FilesToKnowFirst(const TOptionsSnapshot& options, int processorCount)
{
    // The plan reads the number of files only through the process count (at most the selected one) and
    // the tools' thread counts (the same for any number from the processor count up).
    return qMax(options.Settings.Processes(), processorCount);
}

void TConversionBatch::Open(const TBatchSetup& setup, int fileCount)
{
    // The files are left out because Add and AddPlanned append each one and take its list index
    // from the size of the list.
    TBatchSetup empty = setup;
    empty.Files.clear();
    const int count = Reset(empty, fileCount);
    FPlan = TBatchPlan();
    FPlan.Count = qBound(1, count, kBatchProcessCount);
    FPlan.LastTwoPass = setup.Options.Main.TwoPass;
    FPlanned.clear();
    FWritten.clear();
    // The planner gets a pointer to the member, not a copy, so the names Queue adds for one file
    // are there when the next one is planned.
    FInputs.Env.BatchNames = &FWritten;
    // While this is set MaybeFinish does nothing, so processes that run dry between two Adds do
    // not end the batch.
    FOpen = true;
    FRunning = true;
    FStatus = TEncoderStatus::esEncoding;
}

void TConversionBatch::Add(const TFileInfoItem& item)
{
    if (!FOpen)
        return;
    // The size before the append is the new file's index: the third file gets 2. CopySourceDates
    // and the item reports rely on it.
    const int index = int(FSetup.Files.size());
    FSetup.Files << item;
    Queue(AddToPlan(&FPlan, item, index, FInputs, &FPlanned));
}

void TConversionBatch::AddPlanned(const TFileInfoItem& item, TFileJobs file)
{
    if (!FOpen)
        return;
    const int index = int(FSetup.Files.size());
    FSetup.Files << item;
    // The jobs bring indexes from wherever they were planned. They must be this batch's own,
    // because FileJobsEnded finds a file's results by that index and the reports carry it.
    for (TEncodeJob& job : file.Jobs)
        job.FileListIndex = index;
    file.Check.FileListIndex = index;
    AppendToPlan(&FPlan, file);
    Queue(file);
}

// The file must already be the last one in FPlan, since its position is taken from the end of
// FileJobs. All bookkeeping is done before DealFiles, which may start a tool at once.
void TConversionBatch::Queue(const TFileJobs& f)
{
    if (!f.Error.isEmpty())
        Log(f.Error);
    for (const QString& line : f.CommandLogLines)
        emit CommandLine(line);
    FTempFiles << f.TempFiles;
    FWritten << f.Check.Path;
    for (const TEncodeJob& job : f.Jobs)
        FWritten << job.EncodingOutputFilePath << job.FinalFilePath;
    for (const QString& path : f.TempFiles)
        FWritten << path;
    FTotalJobs = FPlan.TotalJobs();
    // A file that could not be planned has no jobs: its error is logged above and it never waits
    // for a process.
    if (f.Jobs.isEmpty())
        return;
    FWaiting << int(FPlan.FileJobs.size()) - 1;
    DealFiles();
}

void TConversionBatch::Close()
{
    if (!FOpen)
        return;
    // A second Close, or one after Stop, has already returned. MaybeFinish is needed here because
    // the processes may have run dry earlier, and then no further signal would end the batch.
    FOpen = false;
    WriteScriptIfAsked();
    MaybeFinish();
}

void TConversionBatch::Start()
{
    FRunning = true;
    FStatus = TEncoderStatus::esEncoding;
    FWaiting.clear();
    // A position counts for FileJobs and FilesToCheck alike, so the two lists must stay parallel.
    for (int at = 0; at < FPlan.FileJobs.size(); ++at)
        FWaiting << at;
    DealFiles();
    WriteScriptIfAsked();
    // Ends a plan without jobs, or one whose programs are all missing: no process runs then, so no
    // RunFinished would come.
    MaybeFinish();
}

void TConversionBatch::WriteScriptIfAsked()
{
    if (!FSetup.Options.Main.ExportScript)
        return;
    const QString path = ScriptFileName(FSetup.AppDataFolder, FSetup.Options.Main.Encoder, QDateTime::currentDateTime());
    QString error;
    // A script that cannot be written is logged and the batch goes on.
    if (WriteScript(path, ScriptText(FPlan.FileJobs), &error))
        Log(QStringLiteral("Commands written to ") + path + u'.');
    else
        Log(QStringLiteral("Cannot write script ") + path + QStringLiteral(": ") + error);
}

void TConversionBatch::DealFiles()
{
    // The plan may want fewer processes than there are: with a count of 3 and 8 processes, numbers
    // 3 to 7 stay idle.
    const int count = qMin(FPlan.Count, int(FProcesses.size()));
    for (int k = 0; k < count && !FWaiting.isEmpty(); ++k)
        if (FRunningFile[k] < 0)
            TakeNextFile(k);
}

// The log tells which process runs what: "Starting process K with N command lines." when process K
// begins its run with a file of N jobs, "Process K takes FILE (N command lines)." for each later file.
void TConversionBatch::TakeNextFile(int k)
{
    TMyProcess* p = FProcesses[k];
    // Goes round again only after a missing program, so one such file does not keep the process
    // from the files behind it. FRunning is read each time because a slot called from the signals
    // below may stop the batch.
    while (FRunning && !FWaiting.isEmpty()) {
        const int at = FWaiting.takeFirst();
        const QList<TEncodeJob>& jobs = FPlan.FileJobs.at(at);
        // A process without commands gets its job list set and is started; one that has run before
        // gets the new jobs appended, so its counts and results cover all the files it took.
        const bool begins = p->CommandCount() == 0;
        if (begins)
            Log(QStringLiteral("Starting process %1 with %2 command lines.").arg(k).arg(jobs.size()));
        else
            Log(QStringLiteral("Process %1 takes %2 (%3 command lines).")
                    .arg(k)
                    .arg(QFileInfo(jobs.first().SourceFileName).fileName())
                    .arg(jobs.size()));
        // Set before the jobs are handed over, because OnRunFinished learns from it which file
        // ended.
        FRunningFile[k] = at;
        emit ItemStarted(FileListIndex(at));
        if (!begins) {
            p->AppendJobs(jobs);
            return;
        }
        p->EncodeJobs() = jobs;
        if (p->Start() != TStartStatus::ssProgramMissing)
            return;
        // The file can never run: it fails, its jobs count as settled and the process stays free.
        Log(QStringLiteral("Process %1 could not start: %2 is missing.").arg(k).arg(jobs.first().ProcessPath));
        p->ResetValues();
        FRunningFile[k] = -1;
        // No JobFinished will come for these jobs. With 3 of 10 settled and a file of 2 jobs, the
        // count goes to 5, and the total can still be reached.
        FJobsDone = qMin(FJobsDone + int(jobs.size()), FTotalJobs);
        emit JobDone(FJobsDone);
        EndUnfinishedFile(at, TItemStatus::isFailed, QStringLiteral("its program is missing"),
                          [this](const QString& line) { Log(line); });
    }
}

void TConversionBatch::OnJobFinished()
{
    // Stopping the tools can still send signals; once FRunning is cleared they no longer count.
    if (!FRunning)
        return;
    FJobsDone = qMin(FJobsDone + 1, FTotalJobs);
    emit JobDone(FJobsDone);
}

void TConversionBatch::OnRunFinished(int k)
{
    if (!FRunning || k >= FRunningFile.size())
        return;
    const int at = FRunningFile[k];
    // The process is marked free first and then the ended file is passed on. MaybeFinish comes
    // last, when process k is either busy again or has found nothing waiting.
    FRunningFile[k] = -1;
    if (at >= 0)
        FileJobsEnded(at, FProcesses[k]);
    TakeNextFile(k);
    MaybeFinish();
}

void TConversionBatch::FileJobsEnded(int at, const TMyProcess* p)
{
    const int index = FileListIndex(at);
    // The results cover every file this process took, so they are filtered by list index. One job
    // that is not done settles the file without a check, with that job's status and reason.
    for (const TItemResult& r : p->Results())
        if (r.Item == index && r.Status != TItemStatus::isDone) {
            EndUnfinishedFile(at, r.Status, r.Reason, [this](const QString& line) { Log(line); });
            return;
        }
    FCheckQueue << at;
    CheckNextFile();
}

void TConversionBatch::CheckNextFile()
{
    // One check at a time: a busy checker is no loss, since CheckDone calls this again for the
    // next file.
    if (FCheckingFile >= 0 || FCheckQueue.isEmpty())
        return;
    const int at = FCheckQueue.takeFirst();
    FCheckingFile = at;
    // Copies, because the thread must not read members that this thread may change meanwhile.
    const TFileToCheck f = FPlan.FilesToCheck.at(at);
    const QString ffmpeg = FSetup.Tools.FFmpeg;
    // The thread keeps the flag it started with, even after CancelCheck has put a new one in the
    // member.
    const auto cancel = FCancelCheck;
    if (FAbandoned) { // the window closes: what is left is checked here and now
        CheckDone(at, CheckOneOutput(f, ffmpeg, cancel));
        return;
    }
    // The check reads headers, asks the media-information library and may run a probe for seconds:
    // it runs on its own thread and reports back here.
    FCheckResult = std::make_shared<TOutputCheckResult>();
    const auto result = FCheckResult;
    QThread* thread = QThread::create([this, at, f, ffmpeg, cancel, result] {
        *result = CheckOneOutput(f, ffmpeg, cancel);
        // Queued to this object's thread, where the plan and the lists may be touched. A cancelled
        // check posts nothing.
        if (!*cancel)
            QMetaObject::invokeMethod(this, [this, at, result] { CheckDone(at, *result); }, Qt::QueuedConnection);
    });
    FCheckThreads << thread;
    // QThread sends finished shortly before the thread has really ended, hence the wait before the
    // delete. If this object goes first the connection goes with it, and the destructor deletes
    // the thread.
    connect(thread, &QThread::finished, this, [this, thread] {
        thread->wait();
        FCheckThreads.removeOne(thread);
        delete thread;
    }, Qt::QueuedConnection);
    thread->start();
}

void TConversionBatch::CheckDone(int at, TOutputCheckResult check)
{
    if (at != FCheckingFile) // given up: stopped after the check had reported
        return;
    // Cleared before anything else, so that CheckNextFile at the end can take the next file.
    FCheckingFile = -1;
    for (const QString& line : std::as_const(check.LogLines))
        Log(line);
    const TFileToCheck& f = FPlan.FilesToCheck.at(at);
    const auto log = [this](const QString& line) { Log(line); };
    if (!check.Failures.isEmpty()) {
        EndUnfinishedFile(at, TItemStatus::isFailed, OutputFailureText(check.Failures.first().Reason), log);
    } else {
        QString error;
        // The final name appears only after the check has passed, so a file under that name from
        // this batch is a whole one. An output that cannot be moved counts as failed.
        const QString output = MoveToFreeName(f.Unfinished, f.Path, &error);
        if (output.isEmpty()) {
            Log(QStringLiteral("Unable to name output file %1: %2").arg(f.Path, error));
            EndUnfinishedFile(at, TItemStatus::isFailed, QStringLiteral("its output could not be named"), log);
        } else {
            if (output != f.Path)
                Log(QStringLiteral("Output file %1 exists: the output is %2.").arg(f.Path, QFileInfo(output).fileName()));
            if (FSetup.Options.Settings.CopyDate) {
                // The job is only a carrier: the list index leads to the source file, the path to
                // the file that gets its dates. This must follow the move, as the path is the
                // final one.
                TEncodeJob job;
                job.FileListIndex = f.FileListIndex;
                job.EncodingOutputFilePath = output;
                CopySourceDates({job}, FSetup.Files);
            }
            // Noted before the report goes out: FCheckingFile is already free, so a slot that
            // stops the batch would otherwise have this finished file ended as stopped.
            FReported.insert(at);
            CleanFileTemps(at);
            ReportItem({f.FileListIndex, f.Path, TItemStatus::isDone, QString(), output});
        }
    }
    CheckNextFile();
    // Ends the batch after the last output, provided Finish or Stop has set FChecking; before that
    // it does nothing.
    MaybeComplete();
}

void TConversionBatch::EndUnfinishedFile(int at, TItemStatus status, const QString& reason, const TLog& log)
{
    // The first ending stands. StopOpenFiles relies on this when it runs over all files, settled
    // ones included.
    if (FReported.contains(at))
        return;
    FReported.insert(at);
    const TFileToCheck& f = FPlan.FilesToCheck.at(at);
    if (status == TItemStatus::isFailed && !FFailedFiles.contains(f.FileListIndex))
        FFailedFiles << f.FileListIndex;
    if (FSetup.Options.Settings.DeleteUnfinished)
        DeleteUnfinishedFile(f.Unfinished, log);
    else
        KeepUnfinishedFile(f.Unfinished, f.Path, log);
    // The pieces of a stopped file are left to CleanTempFiles, which runs when the batch ends, is
    // stopped or is abandoned.
    if (status == TItemStatus::isFailed)
        CleanFileTemps(at);
    ReportItem({f.FileListIndex, f.Path, status, status == TItemStatus::isFailed ? reason : QString(), QString()});
}

void TConversionBatch::StopOpenFiles(const TLog& log)
{
    // A file whose jobs all ended keeps its check.
    for (int at = 0; at < FPlan.FilesToCheck.size(); ++at)
        if (at != FCheckingFile && !FCheckQueue.contains(at))
            EndUnfinishedFile(at, TItemStatus::isStopped, QString(), log);
    FWaiting.clear();
    FRunningFile.fill(-1);
}

void TConversionBatch::CancelCheck()
{
    // The running check ends on its own; what it finds is not used.
    *FCancelCheck = true;
    // A new flag rather than a reset one: clearing the old flag would let the cancelled thread go
    // on and report.
    FCancelCheck = std::make_shared<std::atomic<bool>>(false);
    FCheckingFile = -1;
    FCheckQueue.clear();
}

// FAbandoned must be set already, since it makes CheckNextFile work on this thread; otherwise new
// threads would be started here.
void TConversionBatch::FinishChecksHere()
{
    // The running check's thread is the last one started; older ones were given up.
    for (QThread* thread : std::as_const(FCheckThreads))
        thread->wait();
    // The wait kept this thread from handling the queued CheckDone, so the result is taken
    // directly. When that queued call arrives later, the position no longer matches FCheckingFile
    // and it is ignored.
    if (FCheckingFile >= 0 && FCheckResult) {
        const int at = FCheckingFile;
        CheckDone(at, *FCheckResult); // goes on with the waiting ones, here
    }
    CheckNextFile();
}

void TConversionBatch::MaybeFinish()
{
    // FFinishQueued keeps a second call from queuing Finish twice before the first one has run.
    if (!FRunning || FFinishQueued || FOpen || !FWaiting.isEmpty())
        return;
    for (int at : std::as_const(FRunningFile))
        if (at >= 0)
            return;
    // Once the signal that got here has been handled everywhere.
    FFinishQueued = true;
    // Both flags are tested again on arrival, because Stop or Abandon may have cleared them in
    // between.
    QMetaObject::invokeMethod(this, [this] { if (FRunning && FFinishQueued) Finish(); }, Qt::QueuedConnection);
}

void TConversionBatch::Finish()
{
    FRunning = false;
    FFinishQueued = false;
    FStatus = TEncoderStatus::esDone;
    emit Ending();
    // Folders can go now too: no process is left that could write into them.
    CleanTempFiles();
    FChecking = true;
    emit Checking();
    if (FAbandoned) // the window closed in the meantime
        return;
    MaybeComplete();
}

void TConversionBatch::MaybeComplete()
{
    if (!FChecking || FCheckingFile >= 0 || !FCheckQueue.isEmpty() || FAbandoned)
        return;
    // Once the signal that got here has been handled everywhere (a window may close meanwhile).
    QMetaObject::invokeMethod(this, [this] { Complete(); }, Qt::QueuedConnection);
}

void TConversionBatch::Complete()
{
    if (!FChecking || FCheckingFile >= 0 || !FCheckQueue.isEmpty() || FAbandoned)
        return;
    FChecking = false;
    // A stopped batch sends its count of failures with Finished but gets no summary line.
    if (!FFailedFiles.isEmpty() && FStatus != TEncoderStatus::esStopped)
        Log(QStringLiteral("%1 of %2 files failed to convert.").arg(FFailedFiles.size()).arg(FPlan.FilesToCheck.size()));
    emit Finished(int(FFailedFiles.size()));
}

TBatchReport TConversionBatch::Report(const QString& title) const
{
    TBatchReport r;
    // Stopped files are not failures: with 2 failed and 3 stopped out of 5, Failed is 2 and
    // Outputs is 5.
    r.Failed = int(FFailedFiles.size());
    r.Outputs = int(FPlan.FilesToCheck.size());
    r.Text = r.Failed > 0 ? title + QStringLiteral(" failed to convert %1 files. Please check logs.").arg(r.Failed)
                          : title + QStringLiteral(" finished converting your files.");
    return r;
}

void TConversionBatch::Stop()
{
    if (!FRunning)
        return;
    // Cleared before the tools are stopped, so that the signals they send do not make
    // OnRunFinished deal the next file.
    FRunning = false;
    FOpen = false;
    FFinishQueued = false;
    FStatus = TEncoderStatus::esStopped;
    for (TMyProcess* p : std::as_const(FProcesses))
        if (p->ProcessID() != 0 || p->EncoderStatus() == TEncoderStatus::esEncoding)
            p->Stop();
    // Only after the tools have been told to stop, since this deletes or moves the files they were
    // writing.
    StopOpenFiles([this](const QString& line) { Log(line); });
    CleanTempFiles();
    emit Stopped();
    // Finished once the files whose jobs had ended are checked.
    FChecking = true;
    MaybeComplete();
}

void TConversionBatch::Abandon()
{
    // Both are read before the flags are cleared. A batch that was only checking still has its
    // outputs settled, but Stopped is not sent for it.
    const bool running = FRunning;
    const bool active = FRunning || FChecking;
    // From here on log lines go out raw, checks run on this thread, and Finished is not sent, as
    // MaybeComplete and Complete return.
    FAbandoned = true;
    FOpen = false;
    FRunning = false;
    FFinishQueued = false;
    if (active) {
        FChecking = true;
        // The checks come first: a file whose jobs all ended can still be named and reported done.
        // What remains open after that is stopped.
        FinishChecksHere();
        FStatus = TEncoderStatus::esStopped;
        StopOpenFiles([this](const QString& line) { Log(line); });
        FChecking = false;
    }
    if (running) {
        emit RawLogLine(QStringLiteral("Encoding stopped: the window was closed."));
        emit Stopped();
    }
    CleanTempFiles();
}

void TConversionBatch::CleanFileTemps(int at)
{
    // Its pieces go as soon as it is settled: a batch cut short later leaves none of them behind. Folders
    // wait for the batch's end (later files may write into them).
    QStringList files;
    for (const QString& entry : FPlan.FileTempFiles.value(at))
        if (!entry.endsWith(u'/') && !QFileInfo(entry).suffix().isEmpty())
            files << entry;
    // The qualified name calls the free function; the plain one would find the member of the same
    // name. Lines that begin with "Unable" are left out of the log.
    for (const QString& line : durivo::CleanTempFiles(QString(), files))
        if (!line.startsWith(QLatin1String("Unable")))
            Log(line);
    // Taken off the batch's list, so the clean-up at the end does not go over them again.
    for (const QString& file : std::as_const(files))
        FTempFiles.removeAll(file);
}

void TConversionBatch::CleanTempFiles()
{
    for (const QString& line : durivo::CleanTempFiles(FSetup.TempFolder, FTempFiles))
        Log(line);
}

QStringList TConversionBatch::GetConsoleOutput() const
{
    // The first process with a tool running speaks for the batch; the output of the others is not
    // mixed in.
    for (TMyProcess* p : FProcesses)
        if (p->ProcessID() != 0)
            return p->GetConsoleOutput();
    return {};
}

qint64 TConversionBatch::ProcessID() const
{
    for (TMyProcess* p : FProcesses)
        if (const qint64 id = p->ProcessID())
            return id;
    return 0;
}

TEncoderStatus TConversionBatch::EncoderStatus() const
{
    // Outside a run FStatus tells how the last one ended, done or stopped.
    return FRunning ? TEncoderStatus::esEncoding : FStatus;
}

int TConversionBatch::Progress() const
{
    if (FTotalJobs <= 0)
        return FProgress;
    // Settled jobs and the running jobs' shares; a batch in steps grows while it runs: what was shown stays.
    qint64 hundredths = qint64(FJobsDone) * 100;
    for (int k = 0; k < FRunningFile.size(); ++k)
        if (FRunning && FRunningFile[k] >= 0) {
            const TMyProcess* p = FProcesses[k];
            // The process gives a percentage over all its commands; this takes out the finished
            // ones. At 75 percent of 2 commands with 1 finished, 75 * 2 - 100 gives 50 for the
            // running job. With 1 job of 4 settled, that makes 150 / 4 = 37 percent.
            hundredths += qBound(0, p->Progress() * p->CommandCount() - p->FilesDone() * 100, 100);
        }
    // If the batch stood at 50 and Add doubles the jobs, the sum gives 25, but 50 is shown until
    // the sum passes it.
    FProgress = qMax(FProgress, int(qMin<qint64>(100, hundredths / FTotalJobs)));
    return FProgress;
}

} // namespace durivo
