#pragma once
// The converter's batch on other machines: the planned files as a manifest, run through the remote
// batch, a progress row per file that says which machine has it.
#include "core/engine/remoteplan.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace durivo {

class TProgressListModel;
class TRemoteBatch;
struct TBatchSetup;
struct TItemResult;

class TRemoteConversion : public QObject {
    Q_OBJECT
public:
    explicit TRemoteConversion(TProgressListModel* rows, QObject* parent = nullptr);
    ~TRemoteConversion() override;

    // Writes the manifest of the planned batch into workFolder and starts it on the logins; false with
    // the message when nothing can run (the manifest cannot be written, no file can go elsewhere).
    bool Start(const TBatchSetup& setup, const TBatchPlan& plan, const QList<TMachineLogin>& logins,
               const QString& programFolder, const QString& workFolder, QString* error);
    bool IsRunning() const;
    void Stop();
    int Total() const { return int(FPlan.Items.size() + FPlan.Unplaced.size()); }
    int Done() const { return FDone; }
    int Progress() const;
    // The source list indexes of the files that failed (final once Finished was sent).
    const QList<int>& FailedFiles() const { return FFailed; }
    // "<title> failed to convert N files. Please check logs." or "<title> finished converting your files."
    QString ReportText(const QString& title) const;
    TRemoteBatch* Batch() const { return FBatch.get(); }

signals:
    void LogLine(const QString& line);
    void DoneChanged(int done);
    // Every file ended (or the batch was stopped); failed counts the files not converted.
    void Finished(int failed);

private:
    void SetMachine(int item, const QString& machine);
    void ItemEnded(const TItemResult& result);
    void BatchFinished();

    TProgressListModel* FRows;
    std::unique_ptr<TRemoteBatch> FBatch;
    TRemotePlan FPlan;
    QList<int> FRowOfItem;
    QList<QString> FMachineOfItem;
    QList<int> FFailed;
    int FDone = 0;
};

} // namespace durivo
