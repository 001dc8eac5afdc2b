#pragma once
// A planned batch run on other machines through GNU parallel over SSH. Each file goes to the machine
// that takes it under a plain name of its own (the name never travels, so no name needs care on the way),
// runs there with "durivo-cli run --manifest ... --index N", and its output comes back into a hidden
// folder inside the output folder; it is checked here again and only then moved to its final name.
#include "machinecheck.h"
#include "taskrunner.h"

#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class QTemporaryDir;

namespace durivo {

struct TManifest;

// One file of a manifest.
struct TRemoteItem {
    int Index = 0;       // its index in the manifest
    QString Source;      // absolute path on this machine
    QString Output;      // its output's name relative to the output folder
    int ExpectedSeconds = 0;
};

// The items of a manifest, in its order.
QList<TRemoteItem> RemoteItemsOf(const TManifest& manifest);

struct TRemoteSetup {
    QString Manifest;              // the manifest file
    QList<TRemoteItem> Items;      // in list order; TItemResult::Item is the position here
    QString OutputFolder;          // absolute
    QList<TMachineLogin> Logins;
    QString WorkFolder;            // private: the input lists and the job log go there
    QString FFmpegPath;            // for the output check's length; empty: lengths not judged
    QString Parallel = QStringLiteral("parallel");
};

// What parallel is run with: its arguments (the inputs come from two NUL-separated list files, the
// staged input paths and the manifest indexes) and the shell command each job runs.
struct TParallelCall {
    QStringList Arguments;
    QString JobCommand;
};
// stage: the hidden folder parallel runs in; runFolder: the job folder's name (relative: inside stage
// here, inside the home folder there); sshLoginFile, inputList, indexList, jobLog: files.
TParallelCall ComposeParallelCall(const QStringList& ssh, const QString& sshLoginFile, const QString& stage,
                                  const QString& runFolder, const QString& inputList, const QString& indexList,
                                  const QString& jobLog, const QString& remoteCli);

// One finished job of parallel's --joblog.
struct TJobLogEntry {
    int Seq = 0;          // 1 for the first input
    QString Host;         // ":" or the login
    int ExitValue = 0;
    int Signal = 0;
};
// The entries of complete joblog lines (the header and damaged lines skipped).
QList<TJobLogEntry> ParseJobLog(const QString& lines);

class TRemoteBatch : public TTaskRunner {
    Q_OBJECT
public:
    explicit TRemoteBatch(QObject* parent = nullptr);
    ~TRemoteBatch() override;

    // Asks the machines whether they can take files; Start calls it unless it was called before (so that
    // the machines are asked while the batch is still planned).
    void CheckMachines(const QList<TMachineLogin>& logins);
    // Runs the items on the machines that can take them, once they answered. Finished follows in every case.
    void Start(const TRemoteSetup& setup);
    bool IsRunning() const { return FRunning; }
    // The machines that cannot take files, each with why ("worker2: does not answer ...").
    const QStringList& MachinesLeftOut() const { return FLeftOut; }
    // The machine each item ran on ("user@host", ":" ...), by position; empty for one not started.
    QString MachineOf(int item) const { return FMachines.value(item); }
    // The item a file is being worked on (the one that started last and is still running), for a progress line.
    QString CurrentItem() const;

    QStringList GetConsoleOutput() const override { return FConsole; }
    qint64 ProcessID() const override;
    void Stop() override;
    TEncoderStatus EncoderStatus() const override { return FStatus; }
    int Progress() const override;
    int FailureCount() const override;

signals:
    // The machine an item runs on, as soon as it is known.
    void ItemMachine(int item, const QString& machine);
    // An item's own progress, 0 to 100.
    void ItemProgress(int item, int percent);

private:
    struct TItemState {
        QString Machine;
        QString Reason;   // the machine's reason when it failed
        QString LastWords;
        int Percent = 0;
        bool Started = false;
        bool Ended = false;  // its job ended (joblog)
    };

    void MachinesChecked();
    bool Stage(QString* error);
    void StartParallel();
    void ReadOutput(QProcess::ProcessChannel channel);
    void TakeLine(const QString& line, bool errors);
    void TakeEvent(int item, const QJsonObject& event);
    void ReadJobLog();
    void JobEnded(const TJobLogEntry& entry);
    void CheckOutput(int item, const QString& staged);
    void Checked(int item, const QString& staged, const QString& failure);
    QString FailureReason(int item, const TJobLogEntry& entry) const;
    void SetMachine(int item, const QString& machine);
    void ParallelFinished();
    void MaybeFinish();
    void CleanUp();
    void FailAll(const QString& reason);
    void Log(const QString& line);

    TRemoteSetup FSetup;
    TMachineCheck FCheck;
    QList<TMachineLogin> FCheckLogins;
    QList<TMachineLogin> FUsable;
    QStringList FLeftOut;
    std::unique_ptr<QTemporaryDir> FStage;
    std::unique_ptr<QTemporaryDir> FControl;
    QString FRunFolder;
    QString FJobLog;
    qint64 FJobLogRead = 0;
    QProcess* FParallel = nullptr;
    QTimer FPoll;
    QTimer FKill;
    QHash<int, int> FItemOfIndex;  // manifest index -> position
    QList<TItemState> FItems;
    QHash<int, QString> FMachines;
    QStringList FConsole;
    QByteArray FPartial[2];
    int FChecking = 0;
    int FLastStarted = -1;
    bool FRunning = false;
    bool FStopping = false;
    bool FParallelDone = false;
    bool FCheckStarted = false;
    bool FCheckDone = false;
    bool FMachinesTaken = false;
    TEncoderStatus FStatus = TEncoderStatus::esDone;
};

} // namespace durivo
