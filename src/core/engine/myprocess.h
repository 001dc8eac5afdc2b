#pragma once
#include "encodejob.h"
#include "taskrunner.h"

#include <QList>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace durivo {

class TConsoleRunner;
class TProgressListModel;

// Runs the jobs of a conversion one after the other and keeps a progress row per started job.
// Caller's order: ResetValues, fill EncodeJobs, Start; poll FilesDone/CommandCount/EncoderStatus
// from a timer; Stop to cancel.
// Each file's result (done, failed, stopped) is reported once it is known.
// A job whose tool exits non-zero, dies by a signal or cannot start gets a "Failed" row; the later jobs
// of the same file (same FileListIndex and SourceFileName) get "Skipped" rows without running, and the
// run goes on with the other files. Done, failed and skipped jobs all count in FilesDone, so
// FilesDone == CommandCount still means the run is over.
class TMyProcess : public TTaskRunner {
    Q_OBJECT
public:
    explicit TMyProcess(QObject* parent = nullptr);
    ~TMyProcess() override;

    // The list the rows go into (shared by several processes); none: no rows.
    void SetProgressList(TProgressListModel* list);
    // "Delete unfinished files": a stopped job's partial output is deleted.
    void SetDeleteUnfinished(bool on) { FDeleteUnfinished = on; }

    void ResetValues();
    // Starts job 0 (a new run: counters, exit codes, failed files and results start over). Nothing
    // starts when a job still runs, when there are no jobs or when job 0's program is missing.
    TStartStatus Start();
    TStartStatus StartStatus() const { return FStartStatus; }
    // Jobs after the others of a started run (a batch whose files come in steps): a run that had ended
    // goes on with them; counters, exit codes and failed files are kept.
    void AppendJobs(const QList<TEncodeJob>& jobs);
    // Ends the running process at once; its row turns "Stopped", later jobs never run.
    void Stop() override;

    QList<TEncodeJob>& EncodeJobs() { return FEncodeJobs; }
    const QList<TEncodeJob>& EncodeJobs() const { return FEncodeJobs; }
    QStringList GetConsoleOutput() const override;

    QString ConsoleOutput() const { return FConsoleOutput; }
    TEncoderStatus EncoderStatus() const override { return FEncoderStatus; }
    int FilesDone() const { return FCommandIndex; }
    int CommandCount() const { return int(FEncodeJobs.size()); }
    qint64 ProcessID() const override;
    int Progress() const override;
    int FailureCount() const override { return int(FailedFileIndexes().size()); }
    QString CurrentFile() const;
    TProcessType CurrentProcessType() const;
    int CurrentDuration() const;
    QString Info() const;
    QString ExeName() const;
    int FileIndex() const;
    bool StoppedByUser() const { return FStoppedByUser; }

    // Exit code of each settled job of this run, in job order: the tool's code, 128+signal for a tool
    // ended by a signal, -1 for a program that could not start, SkippedExitCode for a job that never
    // ran because an earlier job of its file failed. A stopped job has no entry.
    static constexpr int SkippedExitCode = -2;
    const QList<int>& ExitCodes() const { return FExitCodes; }
    // File-list indexes of the files one of whose jobs failed, each once, in the order they failed.
    QList<int> FailedFileIndexes() const;

signals:
    // A job was settled (done, failed or skipped): the batch advances its overall bar.
    void JobFinished();
    // The run ended: every job done (esDone) or stopped. Finished(failures) follows it.
    void RunFinished();

private:
    void RunJob(int index);
    void RunNextJob();
    void OnText(const QString& text, bool newLine);
    void OnTerminated(int exitCode, bool crashed);
    void FinishStopped();
    void SettleJob(int exitCode, bool crashed);
    int CurrentPercentage() const;
    const TEncodeJob* CurrentJob() const;
    bool FileFailed(const TEncodeJob& job) const;
    // Reports the settled job's file: failed with reason, or done when it was the file's last job.
    void ReportFile(const TEncodeJob& job, bool failed, const QString& reason);

    TConsoleRunner* FProcess = nullptr;
    QList<TEncodeJob> FEncodeJobs;
    QList<int> FExitCodes;
    QList<QPair<int, QString>> FFailedFiles; // FileListIndex and SourceFileName of each failed file
    int FCommandIndex = 0;
    QString FConsoleOutput;
    TEncoderStatus FEncoderStatus = TEncoderStatus::esStopped;
    bool FStoppedByUser = false;
    TStartStatus FStartStatus = TStartStatus::ssNoJobs;
    bool FDeleteUnfinished = true;
    int FDurationIndex = 0;
    mutable int FProgress = 0; // highest overall progress shown in this run
    int FItem = -1; // row of the running job in the progress list
    int FTerminateCounter = 0;
    bool FJobStarted = false; // the running job's program really started
    qsizetype FJobFirstLine = 0; // the running job's first entry in the runner's captured lines
    QPointer<TProgressListModel> FProgressList;
};

} // namespace durivo
