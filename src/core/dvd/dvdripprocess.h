#pragma once
// Runs the queued DVD rips one step at a time, one job after the other.
//
// A step that exits non-zero, dies, cannot start, or (MEncoder) finds no title or no DVD fails its
// job: the job's later steps are skipped, its partial files deleted, and the next job runs. The steps
// write under unfinished names; a job whose steps all ended is checked there: each file must exist, hold
// data and last at least half the title's length (MEncoder exits 0 on a missing title or folder). Only
// then it moves to its final name (a free name beside it when a file is there; nothing is replaced) and
// the job is done. Stop ends the running step at once, deletes the job's partial files, and leaves the
// later jobs waiting. A failed or stopped job's unfinished output is deleted, or kept under
// KeptUnfinishedName when unfinished files are kept.
#include "dvdjob.h"

#include "core/engine/encodejob.h"
#include "core/engine/outputcheck.h"
#include "core/engine/taskrunner.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace durivo {

class TConsoleRunner;

// The check of a rip's files: each exists, holds data and lasts at least half of seconds.
TOutputCheckResult CheckDVDOutputs(const QStringList& paths, int seconds, const QString& ffmpegPath);

class TDVDRipProcess : public TTaskRunner {
    Q_OBJECT
public:
    enum TJobState { jsWaiting, jsRunning, jsDone, jsFailed, jsStopped };

    explicit TDVDRipProcess(QObject* parent = nullptr);
    ~TDVDRipProcess() override;

    // ffmpeg for reading output lengths where the media-information library reads none.
    void SetFFmpegPath(const QString& path) { FFFmpegPath = path; }
    // "Delete unfinished files" (on by default).
    void SetDeleteUnfinished(bool on) { FDeleteUnfinished = on; }

    // Forgets the jobs, the console output and the counters.
    void ResetValues();
    void AddJob(const TDVDJob& job);
    const QList<TDVDJob>& Jobs() const { return FJobs; }

    // Runs every job from the first step. Nothing starts when a step still runs or there are no steps.
    // Each job's result (its caption, done, failed with the reason, stopped) is reported when it ends.
    TStartStatus Start();
    void Stop() override;

    QStringList GetConsoleOutput() const override;
    qint64 ProcessID() const override;
    TEncoderStatus EncoderStatus() const override { return FEncoderStatus; }
    int Progress() const override;
    int FailureCount() const override;

    QString ConsoleOutput() const { return FConsoleOutput; }
    int FilesDone() const { return FCommandIndex; } // steps settled (done, failed or skipped)
    int CommandCount() const { return FStepCount; }
    bool StoppedByUser() const { return FStoppedByUser; }
    // The running step's job, info and type; -1 / empty / mencoder when none runs.
    int CurrentJob() const { return FJobIndex; }
    QString Info() const;
    TProcessType CurrentProcessType() const;
    // Percentage of the running step, 0 to 100; it never goes down within the step.
    int StepProgress() const;

    TJobState JobState(int job) const;
    // The job list's "Progress" text: "Waiting...", the job's percentage, "Failed" or "Stopped".
    QString JobProgressText(int job) const;
    // The job list's state image (TProgressListModel::TStateImage) for a job's state.
    static int StateImage(TJobState state);
    // Why a job failed; empty for the others.
    QString JobError(int job) const;
    // The names a done job's files got; empty for the others.
    QStringList JobOutputs(int job) const { return FOutputs.value(job); }

signals:
    // A job's state or percentage changed.
    void JobChanged(int job);

private:
    void StartJob(int job);
    void RunStep();
    void OnText(const QString& text, bool newLine);
    void OnTerminated(int exitCode, bool crashed);
    QString StepFailure(int exitCode, bool crashed, const QStringList& lines) const;
    void FailJob(const QString& reason);
    void FinishJob();
    void NextJob();
    void RemoveJobFiles(int job);
    void RemoveFile(const QString& path);
    QString MoveOutputs(int job);
    void EndRun(TEncoderStatus status);
    int CurrentPercentage() const;
    const TDVDStep* CurrentStep() const;

    TConsoleRunner* FProcess = nullptr;
    QList<TDVDJob> FJobs;
    QList<TJobState> FStates;
    QList<int> FJobPercent;
    QStringList FErrors;
    QList<QStringList> FOutputs;
    QString FFFmpegPath;
    bool FDeleteUnfinished = true;
    int FStepCount = 0;
    int FCommandIndex = 0;   // steps settled in this run
    int FJobIndex = -1;
    int FStepIndex = 0;      // within the job
    QString FConsoleOutput;
    TEncoderStatus FEncoderStatus = TEncoderStatus::esStopped;
    bool FStoppedByUser = false;
    bool FStepStarted = false;
    int FTerminateCounter = 0;
    mutable int FStepPercent = 0;
    mutable int FProgress = 0;
    QList<QStringList> FWritten; // per job: the files its started steps write
    QStringList FConsoleLog;     // the lines of the ended steps, each followed by a separator
};

} // namespace durivo
