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
// Order: Plan, Start; JobDone while jobs settle; Ending when every process is over, then Finished
// once the outputs are checked. Stop (the user) and Abandon (the window closes) end it early.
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
    // Starts every process that has jobs; writes the script when the snapshot asks for it.
    void Start();

    // A batch whose files come in steps, in list order (the command line's, while later files are still
    // probed): Open plans nothing and runs at once; Add plans the next file as Plan would and hands its
    // jobs to their process straight away; Close says no more come (the "Starting process" lines and the
    // script are written then) and lets the batch end. The plan reads the number of files in a few places:
    // fileCount is the final number, or any number from FilesToKnowFirst up when that many are sure to come.
    static int FilesToKnowFirst(const TOptionsSnapshot& options, int processorCount);
    void Open(const TBatchSetup& setup, int fileCount);
    void Add(const TFileInfoItem& item);
    void Close();
    // Between Open and Close (or a stop).
    bool IsOpen() const { return FOpen; }

    // From Start until the finishing steps begin.
    bool IsRunning() const { return FRunning; }
    // The outputs are being checked (after Ending, before Finished).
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
    void WriteScriptIfAsked();
    void OnJobFinished(TMyProcess* p);
    void OnRunFinished(int k);
    void MaybeFinish();
    void Finish();
    void CheckDone(const TOutputCheckResult& check);
    // A result for every planned file: what its process reported, its output check, else `otherwise`.
    void ReportFiles(const TOutputCheckResult& check, TItemStatus otherwise);
    void DeleteUnfinishedOutputs();
    void Log(const QString& line) { emit LogLine(line); }

    QList<TMyProcess*> FProcesses;
    TBatchSetup FSetup;
    TBatchPlan FPlan;
    QStringList FTempFiles;
    QList<int> FFailedFiles;
    QList<bool> FRunEnded;
    // A batch in steps: the planning inputs, the names planned so far, every file its jobs write (not
    // counted as on disk when later files are named), the processes whose tool is missing.
    TBatchInputs FInputs;
    QSet<QString> FPlanned;
    QSet<QString> FWritten;
    QList<bool> FCannotStart;
    bool FOpen = false;
    int FTotalJobs = 0;
    int FJobsDone = 0;
    bool FRunning = false;
    bool FChecking = false;
    bool FFinishQueued = false;
    bool FAbandoned = false;
    TEncoderStatus FStatus = TEncoderStatus::esDone;
    // The output check's thread and its cancel flag (shared with it).
    QThread* FCheckThread = nullptr;
    std::shared_ptr<std::atomic<bool>> FCancelCheck;
};

} // namespace durivo
