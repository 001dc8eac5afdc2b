#pragma once
#include "downloaditem.h"

#include "core/engine/encodejob.h"
#include "core/engine/taskrunner.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

namespace durivo {

class TConsoleRunner;

// One download queue: runs its commands one after the other (up to eight queues run side by side).
// Caller's order: ResetValues, SetLogin, AddCommand..., Start; Stop to cancel.
// A command that exits non-zero, dies or cannot start fails its row: the row shows "Error code: N" (with
// the downloader's message when it gave one), the row's later commands are skipped, and the row's
// unfinished files are deleted (unless SetDeleteUnfinished(false)). The other rows go on. A stop keeps
// what the downloader wrote (its ".part" files too) so that a later run of the row continues from it;
// only the half-written output of a stopped conversion, mux or extraction goes. The downloader's ".part"
// files stay on a failure too (a lost connection): the next run asks only for the rest. A download whose
// link the archive holds settles its row as "Already downloaded" (done, nothing written); the row's
// later commands are skipped.
class TDownloadProcess : public TTaskRunner {
    Q_OBJECT
public:
    explicit TDownloadProcess(QObject* parent = nullptr);
    ~TDownloadProcess() override;

    void ResetValues();
    void SetLogin(const TUserPass& login) { FLogin = login; }
    void SetDeleteUnfinished(bool on) { FDeleteUnfinished = on; }
    void AddCommand(const TDownloadCommand& command);
    // Called with each command right before it starts; it may change what the command runs with.
    void SetPrepare(std::function<void(TDownloadCommand*)> prepare) { FPrepare = std::move(prepare); }
    // A download of this queue runs or is still to run.
    bool DownloadsLeft() const;
    // Starts command 0. Nothing happens when a process still runs or there are no commands; a missing
    // program of command 0 (ssProgramMissing) still runs and fails. Each row's result is reported when
    // it ends: failed at its first failing command, done after its last, stopped with the run.
    TStartStatus Start();
    void Stop() override;

    QStringList GetConsoleOutput() const override;
    qint64 ProcessID() const override;
    TEncoderStatus EncoderStatus() const override { return FEncoderStatus; }
    int Progress() const override;
    int FailureCount() const override { return int(FFailedRows.size()); }

    QStringList CommandLines() const;
    QStringList EncoderPaths() const;
    int FilesDone() const { return FCommandIndex; }
    int CommandCount() const { return int(FCommands.size()); }
    QString ConsoleOutput() const { return FConsoleOutput; }
    QString Info() const;
    QString ExeName() const;
    int FileIndex() const;
    bool StoppedByUser() const { return FStoppedByUser; }
    const QList<int>& FailedRows() const { return FFailedRowList; }

signals:
    // What a row shows: its progress text and gauge (0 to 100).
    void RowProgress(int row, const QString& text, int percent);
    // A command was settled (done, failed or skipped).
    void CommandFinished();

private:
    void RunCommand(int index);
    void RunNext();
    void OnText(const QString& text, bool newLine);
    void OnTerminated(int exitCode, bool crashed);
    void DeletePartialFiles(const TDownloadCommand& command);
    void DeleteFile(const QString& path);
    const TDownloadCommand* Current() const;
    // The row's result once its last command of this queue is done.
    void ReportRowIfDone(const TDownloadCommand& command);

    TConsoleRunner* FProcess;
    QList<TDownloadCommand> FCommands;
    int FCommandIndex = 0;
    QString FConsoleOutput;
    TEncoderStatus FEncoderStatus = TEncoderStatus::esStopped;
    bool FStoppedByUser = false;
    TUserPass FLogin;
    bool FDeleteUnfinished = true;
    std::function<void(TDownloadCommand*)> FPrepare;
    bool FArchived = false; // the running download's link is in the archive
    QSet<int> FArchivedRows;
    QSet<int> FFailedRows;
    QList<int> FFailedRowList;
    int FCommandPercent = 0;
    QString FSourceSeconds; // a conversion's input length, whole seconds as text
    qsizetype FCommandFirstLine = 0;
    mutable int FProgress = 0;
};

} // namespace durivo
