#pragma once
#include "batchplan.h"
#include "outputcheck.h"
#include "taskrunner.h"

#include "core/media/fileinfoitem.h"
#include "core/options/optionsnapshot.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace durivo {

class TMyProcess;

// What a conversion batch is started with: one options snapshot for the whole batch (every later
// step reads it, never the windows), the files in list order and where things go.
struct TBatchSetup {
    TOptionsSnapshot Options;
    TFileInfoList Files;
    QString AppDataFolder; // ends in "/"
    QString TempFolder;
    TBatchTools Tools;
    int ProcessorCount = 1;
};

// How a batch ended, for the window's report.
struct TBatchReport {
    int Failed = 0;
    int Outputs = 0;
    QString Text; // "<title> failed to convert N files. Please check logs." or "... finished converting ..."
    bool IsError() const { return Failed > 0; }
};

// One conversion batch over the encoder processes: the refusals, the plan, the processes, the
// finishing steps (temporary files, dates, the output check off the calling thread, the failure merge)
// and the result. The window starts it, shows its progress and stops it.
// Files wait in list order; a free process takes the next whole file (all its jobs). The tools write
// under unfinished names; as soon as a file's last job ends its output is checked off this thread and
// then moved to its final name (never over a file that is there), and the file is reported.
// Order: Plan, Start; ItemStarted, JobDone and ItemFinished while files run; Ending when every process
// is over, then Finished once every output is checked. Stop (the user) and Abandon (the window closes)
// end it early.
class TConversionBatch : public TTaskRunner {
    Q_OBJECT
public:
    // processes: the encoder processes (not owned); their rows go where they are set to go.
    explicit TConversionBatch(QList<TMyProcess*> processes, QObject* parent = nullptr);
    ~TConversionBatch() override;

    // A combination the tools here cannot produce, as the message to show; empty when it may start.
    static QString Refusal(const TOptionsSnapshot& options, const TFileInfoList& files);

    // Resets the processes and plans every file; beforeFile(i, item) runs before file i. Log lines of
    // the plan go out through LogLine and CommandLine. Returns the number of jobs.
    int Plan(const TBatchSetup& setup, const std::function<void(int, const TFileInfoItem&)>& beforeFile = {});
    const TBatchPlan& BatchPlan() const { return FPlan; }
    const TBatchSetup& Setup() const { return FSetup; }
    // Deals the first files to the processes; writes the script when the snapshot asks for it.
    void Start();

    // A batch whose files come in steps, in list order (the command line's, while later files are still
    // probed): Open plans nothing and runs at once; Add plans the next file as Plan would and queues it (a
    // free process takes it straight away); Close says no more come (the script is written then) and lets
    // the batch end. The plan reads the number of files in a few places:
    // fileCount is the final number, or any number from FilesToKnowFirst up when that many are sure to come.
    static int FilesToKnowFirst(const TOptionsSnapshot& options, int processorCount);
    void Open(const TBatchSetup& setup, int fileCount);
    void Add(const TFileInfoItem& item);
    // Queues a file whose jobs were planned elsewhere (a manifest item): run, checked and named as Add's.
    void AddPlanned(const TFileInfoItem& item, TFileJobs file);
    void Close();
    // Between Open and Close (or a stop).
    bool IsOpen() const { return FOpen; }

    // From Start until the finishing steps begin.
    bool IsRunning() const { return FRunning; }
    // The last outputs are being checked (after Ending, before Finished).
    bool IsChecking() const { return FChecking; }
    int TotalJobs() const { return FTotalJobs; }
    int JobsDone() const { return FJobsDone; }
    // The batch's temporary files (deleted at its end, again when the window closes).
    const QStringList& TempFilesToDelete() const { return FTempFiles; }
    const QList<TFileToCheck>& OutputsToCheck() const { return FPlan.FilesToCheck; }
    // List indexes of the files that failed (final once Finished was sent).
    const QList<int>& FailedFiles() const { return FFailedFiles; }
    // The result once Finished was sent; title is the program's name.
    TBatchReport Report(const QString& title) const;

    // The user stops: the tools end and temporary files go; Stopped, then Finished follow.
    void Stop() override;
    // The window closes: the tools are already stopped, unfinished outputs and temporary files go at once.
    void Abandon();

    // TTaskRunner
    QStringList GetConsoleOutput() const override;
    qint64 ProcessID() const override;
    TEncoderStatus EncoderStatus() const override;
    int Progress() const override;
    int FailureCount() const override { return int(FFailedFiles.size()); }

    // Deletes the batch's temporary files that are still there (logged).
    void CleanTempFiles();
    // Deletes the temporary files (not folders) of planned file `at` once it is settled.
    void CleanFileTemps(int at);

signals:
    // A line for the DVD command-line log.
    void CommandLine(const QString& line);
    // A main-log line without time stamp (written while the window closes).
    void RawLogLine(const QString& line);
    // Temporary files are gone and dates copied: the outputs are checked next.
    void Checking();
    // A job settled; done of TotalJobs.
    void JobDone(int done);
    // Every process is over: the finishing steps begin (the window leaves its conversion view).
    void Ending();
    // The batch was stopped by Stop or Abandon.
    void Stopped();

private:
    // Everything before planning; returns the number of processes.
    int Reset(const TBatchSetup& setup, int fileCount);
    // A planned file joins the batch: its temporary files and names are noted, then a process takes it.
    void Queue(const TFileJobs& f);
    void WriteScriptIfAsked();
    // Gives the next waiting file to each free process.
    void DealFiles();
    // Process k takes the next waiting file; it stays free when none waits.
    void TakeNextFile(int k);
    void OnJobFinished();
    void OnRunFinished(int k);
    // The last job of planned file `at` ended on process p: its check, or its failure.
    void FileJobsEnded(int at, const TMyProcess* p);
    void CheckNextFile();
    void CheckDone(int at, TOutputCheckResult check);
    // A file that failed or was stopped: its output is deleted or kept under its kept name, then reported.
    void EndUnfinishedFile(int at, TItemStatus status, const QString& reason,
                           const std::function<void(const QString&)>& log);
    // Every file not reported yet is reported stopped.
    void StopOpenFiles(const std::function<void(const QString&)>& log);
    void CancelCheck();
    // Waits for the running check and checks the waiting outputs on this thread (the window closes).
    void FinishChecksHere();
    void MaybeFinish();
    void Finish();
    void MaybeComplete();
    void Complete();
    int FileListIndex(int at) const { return FPlan.FilesToCheck.at(at).FileListIndex; }
    // A main-log line; a raw one once the window closes.
    void Log(const QString& line)
    {
        if (FAbandoned)
            emit RawLogLine(line);
        else
            emit LogLine(line);
    }

    QList<TMyProcess*> FProcesses;
    TBatchSetup FSetup;
    TBatchPlan FPlan;
    QStringList FTempFiles;
    QList<int> FFailedFiles;
    // Planned files (positions in FPlan) waiting for a process, each process's file (-1: free), files
    // whose output waits for its check, the one being checked and the files reported.
    QList<int> FWaiting;
    QList<int> FRunningFile;
    QList<int> FCheckQueue;
    int FCheckingFile = -1;
    QSet<int> FReported;
    // A batch in steps: the planning inputs, the names planned so far, every file its jobs write (not
    // counted as on disk when later files are named).
    TBatchInputs FInputs;
    QSet<QString> FPlanned;
    QSet<QString> FWritten;
    bool FOpen = false;
    int FTotalJobs = 0;
    int FJobsDone = 0;
    mutable int FProgress = 0;
    bool FRunning = false;
    bool FChecking = false;
    bool FFinishQueued = false;
    bool FAbandoned = false;
    TEncoderStatus FStatus = TEncoderStatus::esDone;
    // The output checks' threads (one checks at a time; a stopped one ends on its own) and the flag
    // that tells the current one to give up (shared with it).
    QList<QThread*> FCheckThreads;
    std::shared_ptr<std::atomic<bool>> FCancelCheck;
    std::shared_ptr<TOutputCheckResult> FCheckResult; // what the running check found
};

} // namespace durivo
