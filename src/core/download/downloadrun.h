#pragma once
#include "downloaditem.h"
#include "downloadprocess.h"

#include "core/engine/outputcheck.h"
#include "core/engine/taskrunner.h"

#include <QList>
#include <QPointer>

namespace durivo {

// A download run over the download queues: plans every row, starts the queues and follows them. When a
// row's last command is done its outputs are checked under their unfinished names and only then moved
// to their final names (never replacing a file); the row is then reported done with its final output.
// A row already downloaded is reported done at the start; one whose link the archive holds is reported
// done with the reason "Already downloaded" and no output. Finished(failures) counts the rows that
// failed or whose outputs were missing, empty or cut short. With an archive, a row's links are recorded
// in it only once its files got their final names. A rate limit is the whole run's: each download
// starts with the limit divided among the queues that still have downloads to run, so the running
// downloads never take more than the limit together, and later ones get more as queues finish.
class TDownloadRun : public TTaskRunner {
    Q_OBJECT
public:
    explicit TDownloadRun(const QList<TDownloadProcess*>& processes, QObject* parent = nullptr);

    // Plans and starts. False with a message for the user (nothing runs): the output folder cannot be
    // made, a rename list cannot be written, or no command was queued.
    bool Start(const QList<TDownloadItem>& items, const TDownloadRunOptions& options, QString* message);
    // How the last Start went: ssNoJobs when no command was queued (every row already downloaded),
    // ssRefused when the run could not be prepared.
    TStartStatus StartStatus() const { return FStartStatus; }
    void Stop() override;

    QStringList GetConsoleOutput() const override;
    qint64 ProcessID() const override;
    TEncoderStatus EncoderStatus() const override { return FStatus; }
    int Progress() const override;
    int FailureCount() const override;

    const TDownloadPlan& Plan() const { return FPlan; }
    // Commands finished (done, failed or skipped) plus rows skipped as already downloaded.
    int Done() const;
    int Total() const { return FPlan.QueuedCount + int(FPlan.SkippedRows.size()); }
    const TOutputCheckResult& CheckResult() const { return FCheck; }
    QList<int> FailedRows() const;
    // Rows not fetched because they were downloaded before (their file is there, or the archive holds them).
    QList<int> AlreadyDownloadedRows() const;

signals:
    void RowProgress(int row, const QString& text, int percent);

private:
    void ProcessFinished();
    void PrepareCommand(TDownloadCommand* command);
    void DeleteRenameLists();
    // A queue reported a row's end: a row done is checked and its files get their final names first.
    void RowEnded(const TItemResult& result);
    void FinishRow(TItemResult* result);
    // Moves the checked files of a row (and what the downloader wrote beside them) to their final
    // names; the last one's name, empty with *error set when a move failed.
    QString MoveRowFiles(int row, const QStringList& files, QString* error);
    void MoveSideFiles(int row, const QString& download);
    // A result for every queued row that has none yet: `otherwise`.
    void ReportRows(TItemStatus otherwise);

    QList<QPointer<TDownloadProcess>> FProcesses;
    TDownloadPlan FPlan;
    TDownloadRunOptions FOptions;
    TOutputCheckResult FCheck;
    TEncoderStatus FStatus = TEncoderStatus::esStopped;
    bool FStopped = false;
    int FRunning = 0;
    TStartStatus FStartStatus = TStartStatus::ssNoJobs;
    QList<int> FArchivedRows;
};

} // namespace durivo
