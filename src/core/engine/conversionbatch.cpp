#include "conversionbatch.h"

#include "myprocess.h"

#include "core/options/ffmpegroutes.h"
#include "core/options/mencoderroutes.h"
#include "core/options/optionitems.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace durivo {

namespace {

// Removes an output the batch wrote, with the "Deleted unfinished file: " line.
void DeleteUnfinishedFile(const QString& path, const std::function<void(const QString&)>& log)
{
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (file.remove())
        log(QStringLiteral("Deleted unfinished file: ") + QFileInfo(path).fileName());
    else
        log(QStringLiteral("Unable to delete unfinished file %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
}

// The job p settled last failed: what it wrote and the file's final output would pass for a result.
// Temporary files are left to the clean-up. The final names were free when the batch was planned, so
// whatever is there now was written by this batch.
void DeleteFailedJobOutputs(const TMyProcess* p, const QStringList& tempFiles,
                            const std::function<void(const QString&)>& log)
{
    const QList<int>& codes = p->ExitCodes();
    if (codes.isEmpty() || codes.size() > p->CommandCount())
        return;
    if (codes.last() == 0 || codes.last() == TMyProcess::SkippedExitCode)
        return;
    const TEncodeJob& job = p->EncodeJobs().at(codes.size() - 1);
    QStringList paths{job.FinalFilePath};
    if (!tempFiles.contains(job.EncodingOutputFilePath) && !paths.contains(job.EncodingOutputFilePath))
        paths << job.EncodingOutputFilePath;
    for (const QString& path : std::as_const(paths))
        DeleteUnfinishedFile(path, log);
}

} // namespace

TConversionBatch::TConversionBatch(QList<TMyProcess*> processes, QObject* parent)
    : TTaskRunner(parent)
    , FProcesses(std::move(processes))
{
    FRunEnded.fill(true, FProcesses.size());
    for (int k = 0; k < FProcesses.size(); ++k) {
        TMyProcess* p = FProcesses[k];
        connect(p, &TMyProcess::JobFinished, this, [this, p] { OnJobFinished(p); });
        connect(p, &TMyProcess::RunFinished, this, [this, k] { OnRunFinished(k); });
        connect(p, &TMyProcess::LogLine, this, &TTaskRunner::LogLine);
    }
}

TConversionBatch::~TConversionBatch()
{
    if (FCheckThread) {
        *FCancelCheck = true;
        FCheckThread->wait();
        delete FCheckThread;
    }
}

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
    return refusal;
}

int TConversionBatch::Plan(const TBatchSetup& setup, const std::function<void(int, const TFileInfoItem&)>& beforeFile)
{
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
    CleanTempFiles(); // what an earlier batch left
    FTempFiles.clear();
    FSetup = setup;
    FFailedFiles.clear();
    ClearResults();
    FJobsDone = 0;
    FTotalJobs = 0;
    FFinishQueued = false;
    FAbandoned = false;
    FOpen = false;
    for (TMyProcess* p : std::as_const(FProcesses)) {
        p->ResetValues();
        p->SetDeleteUnfinished(setup.Options.Settings.DeleteUnfinished);
    }
    const TProcessCount n = ParallelProcessCount(setup.Options.Settings.Processes(), fileCount, setup.ProcessorCount,
                                                 setup.Options.Main.VideoCodec, setup.Options.Settings.SingleProcessX264);
    if (n.MoreThanCores)
        Log(QStringLiteral("[Warning] Number of parallel processes is greater than CPU core count."));

    FInputs = TBatchInputs();
    FInputs.Options = setup.Options;
    FInputs.Env.AppDataFolder = setup.AppDataFolder;
    FInputs.Env.ProcessorCount = setup.ProcessorCount;
    FInputs.Env.RowCount = fileCount;
    FInputs.Tools = setup.Tools;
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
    TBatchSetup empty = setup;
    empty.Files.clear();
    const int count = Reset(empty, fileCount);
    FPlan = TBatchPlan();
    FPlan.Processes.resize(kBatchProcessCount);
    FPlan.Count = qBound(1, count, kBatchProcessCount);
    FPlan.LastTwoPass = setup.Options.Main.TwoPass;
    FPlanned.clear();
    FWritten.clear();
    FInputs.Env.BatchNames = &FWritten;
    FCannotStart.fill(false, FProcesses.size());
    FRunEnded.fill(true, FProcesses.size());
    FOpen = true;
    FRunning = true;
    FStatus = TEncoderStatus::esEncoding;
}

void TConversionBatch::Add(const TFileInfoItem& item)
{
    if (!FOpen)
        return;
    const int index = int(FSetup.Files.size());
    FSetup.Files << item;
    const int k = index % FPlan.Count;
    const TFileJobs f = AddToPlan(&FPlan, item, index, FInputs, &FPlanned);
    if (!f.Error.isEmpty())
        Log(f.Error);
    for (const QString& line : f.CommandLogLines)
        emit CommandLine(line);
    FTempFiles << f.TempFiles;
    for (const TEncodeJob& job : f.Jobs)
        FWritten << job.EncodingOutputFilePath << job.FinalFilePath;
    for (const QString& path : f.TempFiles)
        FWritten << path;
    FTotalJobs = FPlan.TotalJobs();
    if (f.Jobs.isEmpty() || k >= FProcesses.size())
        return;
    TMyProcess* p = FProcesses[k];
    if (FCannotStart[k]) {
        FFailedFiles << index;
        return;
    }
    FRunEnded[k] = false;
    if (p->CommandCount() > 0) {
        p->AppendJobs(f.Jobs);
        return;
    }
    p->EncodeJobs() = f.Jobs;
    if (p->Start() == TStartStatus::ssProgramMissing) {
        // Its files can never finish: count them failed rather than wait for them.
        FRunEnded[k] = true;
        FCannotStart[k] = true;
        FFailedFiles << index;
    }
}

void TConversionBatch::Close()
{
    if (!FOpen)
        return;
    FOpen = false;
    // The lines Start writes, now that each process's share is known.
    for (int k = 0; k < FProcesses.size(); ++k) {
        const QList<TEncodeJob>& jobs = FPlan.Processes.value(k);
        if (jobs.isEmpty())
            continue;
        Log(QStringLiteral("Starting process %1 with %2 command lines.").arg(k).arg(jobs.size()));
        if (FCannotStart[k])
            Log(QStringLiteral("Process %1 could not start: %2 is missing.").arg(k).arg(jobs.first().ProcessPath));
    }
    WriteScriptIfAsked();
    MaybeFinish();
}

void TConversionBatch::Start()
{
    FRunning = true;
    FStatus = TEncoderStatus::esEncoding;
    for (int k = 0; k < FProcesses.size(); ++k) {
        TMyProcess* p = FProcesses[k];
        const QList<TEncodeJob>& jobs = FPlan.Processes.value(k);
        FRunEnded[k] = jobs.isEmpty();
        if (jobs.isEmpty())
            continue;
        p->EncodeJobs() = jobs;
        Log(QStringLiteral("Starting process %1 with %2 command lines.").arg(k).arg(jobs.size()));
        if (p->Start() == TStartStatus::ssProgramMissing) {
            // Its files can never finish: count them failed rather than wait for them.
            Log(QStringLiteral("Process %1 could not start: %2 is missing.").arg(k).arg(jobs.first().ProcessPath));
            FRunEnded[k] = true;
            for (const TEncodeJob& j : jobs)
                if (!FFailedFiles.contains(j.FileListIndex))
                    FFailedFiles << j.FileListIndex;
        }
    }
    WriteScriptIfAsked();
    MaybeFinish();
}

void TConversionBatch::WriteScriptIfAsked()
{
    if (!FSetup.Options.Main.ExportScript)
        return;
    const QString path = ScriptFileName(FSetup.AppDataFolder, FSetup.Options.Main.Encoder, QDateTime::currentDateTime());
    QString error;
    if (WriteScript(path, ScriptText(FPlan.Processes), &error))
        Log(QStringLiteral("Commands written to ") + path + u'.');
    else
        Log(QStringLiteral("Cannot write script ") + path + QStringLiteral(": ") + error);
}

void TConversionBatch::OnJobFinished(TMyProcess* p)
{
    if (FSetup.Options.Settings.DeleteUnfinished)
        DeleteFailedJobOutputs(p, FTempFiles, [this](const QString& line) { Log(line); });
    if (!FRunning)
        return;
    FJobsDone = qMin(FJobsDone + 1, FTotalJobs);
    emit JobDone(FJobsDone);
    MaybeFinish();
}

void TConversionBatch::OnRunFinished(int k)
{
    FRunEnded[k] = true;
    MaybeFinish();
}

void TConversionBatch::MaybeFinish()
{
    if (!FRunning || FFinishQueued || FOpen)
        return;
    int done = 0;
    for (TMyProcess* p : std::as_const(FProcesses))
        if (p->CommandCount() > 0)
            done += p->FilesDone();
    if (done < FTotalJobs && FRunEnded.contains(false))
        return;
    // Once the signal that got here has been handled everywhere.
    FFinishQueued = true;
    QMetaObject::invokeMethod(this, [this] { if (FRunning && FFinishQueued) Finish(); }, Qt::QueuedConnection);
}

void TConversionBatch::Finish()
{
    FRunning = false;
    FFinishQueued = false;
    FStatus = TEncoderStatus::esDone;
    emit Ending();
    CleanTempFiles();
    if (FSetup.Options.Settings.CopyDate) {
        QList<TEncodeJob> jobs;
        for (TMyProcess* p : std::as_const(FProcesses))
            jobs << p->EncodeJobs();
        CopySourceDates(jobs, FSetup.Files);
    }
    emit Checking();
    if (FAbandoned) // the window closed in the meantime
        return;

    // The check reads headers, asks the media-information library and may run a probe for seconds:
    // it runs on its own thread and reports back here.
    QList<TOutputToCheck> outputs;
    for (const TFileToCheck& f : std::as_const(FPlan.FilesToCheck))
        outputs << TOutputToCheck{f.Path, f.ExpectedSeconds};
    FChecking = true;
    FCancelCheck = std::make_shared<std::atomic<bool>>(false);
    const QString ffmpeg = FSetup.Tools.FFmpeg;
    const auto cancel = FCancelCheck;
    FCheckThread = QThread::create([this, outputs, ffmpeg, cancel] {
        TOutputCheckResult check = CheckOutputFiles(outputs, [&](const QString& path) {
            return *cancel ? -1.0 : ReadMediaDuration(path, ffmpeg);
        });
        for (const TOutputToCheck& f : outputs) {
            if (*cancel)
                break;
            if (!check.FailedFiles.contains(f.Path) && IsCutShort(f.Path)) {
                check.Fail(f.Path, TOutputFailureReason::ofCutShort);
                check.LogLines << QStringLiteral("Output file ") + f.Path + QStringLiteral(" is cut short.");
            }
        }
        if (!*cancel)
            QMetaObject::invokeMethod(this, [this, check] { CheckDone(check); }, Qt::QueuedConnection);
    });
    FCheckThread->start();
}

void TConversionBatch::CheckDone(const TOutputCheckResult& check)
{
    if (!FChecking) // given up: the window closed after the check had reported
        return;
    if (FCheckThread) {
        FCheckThread->wait();
        delete FCheckThread;
        FCheckThread = nullptr;
    }
    FChecking = false;
    for (const QString& line : check.LogLines)
        Log(line);
    // A file failed when one of its jobs failed or its output does not hold up.
    QList<int> failed = FFailedFiles;
    for (TMyProcess* p : std::as_const(FProcesses))
        for (int i : p->FailedFileIndexes())
            if (!failed.contains(i))
                failed << i;
    for (const TFileToCheck& f : std::as_const(FPlan.FilesToCheck))
        if (check.FailedFiles.contains(f.Path) && !failed.contains(f.FileListIndex))
            failed << f.FileListIndex;
    FFailedFiles = failed;
    // An output that failed its check (cut short by a full disk, say) is not left to pass for a result.
    if (FSetup.Options.Settings.DeleteUnfinished)
        for (const QString& path : check.FailedFiles)
            if (QFileInfo(path).isFile() && QFileInfo(path).isReadable())
                DeleteUnfinishedFile(path, [this](const QString& line) { Log(line); });
    if (!failed.isEmpty())
        Log(QStringLiteral("%1 of %2 files failed to convert.").arg(failed.size()).arg(FPlan.FilesToCheck.size()));
    ReportFiles(check, TItemStatus::isDone);
    emit Finished(int(failed.size()));
}

void TConversionBatch::ReportFiles(const TOutputCheckResult& check, TItemStatus otherwise)
{
    for (const TFileToCheck& f : std::as_const(FPlan.FilesToCheck)) {
        TItemResult result { f.FileListIndex, f.Path, otherwise, QString(), QString() };
        for (const TMyProcess* p : std::as_const(FProcesses))
            for (const TItemResult& r : p->Results())
                if (r.Item == f.FileListIndex) {
                    result.Status = r.Status;
                    result.Reason = r.Reason;
                }
        for (const TOutputFailure& failure : check.Failures)
            if (failure.Path == f.Path && result.Status != TItemStatus::isFailed) {
                result.Status = TItemStatus::isFailed;
                result.Reason = OutputFailureText(failure.Reason);
            }
        if (result.Status != TItemStatus::isFailed && FFailedFiles.contains(f.FileListIndex)) {
            result.Status = TItemStatus::isFailed;
            result.Reason = QStringLiteral("its program is missing");
        }
        ReportItem(result);
    }
}

TBatchReport TConversionBatch::Report(const QString& title) const
{
    TBatchReport r;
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
    FRunning = false;
    FOpen = false;
    FFinishQueued = false;
    FStatus = TEncoderStatus::esStopped;
    for (TMyProcess* p : std::as_const(FProcesses))
        if (p->ProcessID() != 0 || p->EncoderStatus() == TEncoderStatus::esEncoding)
            p->Stop();
    CleanTempFiles();
    emit Stopped();
    ReportFiles({}, TItemStatus::isStopped);
    emit Finished(FailureCount());
}

void TConversionBatch::Abandon()
{
    FAbandoned = true;
    FOpen = false;
    FChecking = false;
    if (FCheckThread) {
        *FCancelCheck = true;
        FCheckThread->wait();
        delete FCheckThread;
        FCheckThread = nullptr;
    }
    if (FRunning) {
        FRunning = false;
        FFinishQueued = false;
        FStatus = TEncoderStatus::esStopped;
        DeleteUnfinishedOutputs();
        emit RawLogLine(QStringLiteral("Encoding stopped: the window was closed."));
        emit Stopped();
    }
    CleanTempFiles();
}

void TConversionBatch::DeleteUnfinishedOutputs()
{
    // A stopped process deletes its job's output once the tool has gone; a closing window cannot wait
    // for that, so the outputs of the jobs that had not finished go now.
    if (!FSetup.Options.Settings.DeleteUnfinished)
        return;
    for (TMyProcess* p : std::as_const(FProcesses)) {
        const int current = p->FilesDone();
        if (current >= p->CommandCount())
            continue;
        const QString out = p->EncodeJobs().at(current).EncodingOutputFilePath;
        if (!out.isEmpty() && QFileInfo(out).isFile() && QFile::remove(out))
            emit RawLogLine(QStringLiteral("Deleted unfinished file: ") + QFileInfo(out).fileName());
    }
}

void TConversionBatch::CleanTempFiles()
{
    for (const QString& line : durivo::CleanTempFiles(FSetup.TempFolder, FTempFiles))
        Log(line);
}

QStringList TConversionBatch::GetConsoleOutput() const
{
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
    return FRunning ? TEncoderStatus::esEncoding : FStatus;
}

int TConversionBatch::Progress() const
{
    return FTotalJobs > 0 ? FJobsDone * 100 / FTotalJobs : 0;
}

} // namespace durivo
