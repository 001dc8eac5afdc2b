/*
 * Runs the planned files of a batch on other machines and mirrors their state into rows of a
 * progress list. Start writes the manifest, adds the rows and starts a new TRemoteBatch, whose
 * signals then drive SetMachine, ItemEnded and BatchFinished. The item number ties it together: it
 * is the position in FRowOfItem, FMachineOfItem and FPlan.FileListIndexes alike. FFailed holds
 * source list indexes instead, and is complete only when BatchFinished has added the items without
 * a result.
 */
#include "remoteconversion.h"

#include "core/engine/conversionbatch.h"
#include "core/engine/progresslist.h"
#include "core/engine/remotebatch.h"

#include <QDir>
#include <QFileInfo>

namespace durivo {

namespace {

// An empty name comes back empty, which ItemEnded relies on to leave out the " on " part.
QString MachineName(const QString& machine)
{
    return machine == QLatin1String(":") ? QStringLiteral("this computer") : machine;
}

} // namespace

TRemoteConversion::TRemoteConversion(TProgressListModel* rows, QObject* parent)
    : QObject(parent)
    , FRows(rows)
{
}

TRemoteConversion::~TRemoteConversion() = default;

bool TRemoteConversion::Start(const TBatchSetup& setup, const TBatchPlan& plan, const QList<TMachineLogin>& logins,
                              const QString& programFolder, const QString& workFolder, QString* error)
{
    // The state of an earlier run is cleared before any early return, so after a failed Start the
    // lists hold only what this plan put there.
    FPlan = RemotePlanOf(setup, plan, programFolder);
    FFailed.clear();
    FRowOfItem.clear();
    FMachineOfItem.clear();
    FDone = 0;
    // Unplaced files get neither a row nor an item number; they count as failed from the start.
    for (const TUnplacedFile& file : std::as_const(FPlan.Unplaced)) {
        FFailed << file.FileListIndex;
        emit LogLine(QStringLiteral("Not sent to another machine: ") + file.Source + QStringLiteral(": ")
                     + file.Reason);
    }
    if (FPlan.Items.isEmpty()) {
        *error = QStringLiteral("No file of the batch can be converted on other machines.");
        return false;
    }
    QDir().mkpath(workFolder);
    const QString manifest = QDir(workFolder).filePath(QStringLiteral("batch.manifest"));
    if (!WriteManifest(manifest, FPlan.Manifest, error))
        return false;
    // Appending in plan order is what makes the list position equal the item number.
    for (const TRemoteItem& item : std::as_const(FPlan.Items)) {
        FRowOfItem << FRows->AddRow(QFileInfo(item.Source).fileName(), QStringLiteral("Waiting"));
        FRows->SetRow(FRowOfItem.last(), QStringLiteral("Waiting"), QStringLiteral("0"),
                      TProgressListModel::siWaiting);
        FMachineOfItem << QString();
    }
    // Assigning deletes the batch of an earlier run, so a pointer taken from Batch() does not
    // outlive the next Start. Rows and connections are ready before FBatch->Start, so a signal
    // sent during that call is not missed.
    FBatch = std::make_unique<TRemoteBatch>();
    connect(FBatch.get(), &TTaskRunner::LogLine, this, &TRemoteConversion::LogLine);
    connect(FBatch.get(), &TRemoteBatch::ItemMachine, this, &TRemoteConversion::SetMachine);
    connect(FBatch.get(), &TRemoteBatch::ItemProgress, this,
            [this](int item, int percent) { FRows->SetProgress(FRowOfItem.value(item, -1), QString::number(percent)); });
    connect(FBatch.get(), &TTaskRunner::ItemFinished, this, &TRemoteConversion::ItemEnded);
    connect(FBatch.get(), &TTaskRunner::Finished, this, &TRemoteConversion::BatchFinished);
    TRemoteSetup remote;
    remote.Manifest = manifest;
    remote.Items = FPlan.Items;
    remote.OutputFolder = FPlan.Manifest.OutputFolder;
    remote.Logins = logins;
    remote.WorkFolder = workFolder;
    remote.FFmpegPath = setup.Tools.FFmpeg;
    FBatch->Start(remote);
    return true;
}

bool TRemoteConversion::IsRunning() const
{
    return FBatch && FBatch->IsRunning();
}

void TRemoteConversion::Stop()
{
    if (IsRunning())
        FBatch->Stop();
}

int TRemoteConversion::Progress() const
{
    return FBatch ? FBatch->Progress() : 0;
}

QString TRemoteConversion::ReportText(const QString& title) const
{
    // arg applies to the literal alone, before the title is joined on, so a "%1" inside the title
    // stays as it is.
    return FFailed.isEmpty() ? title + QStringLiteral(" finished converting your files.")
                             : title + QStringLiteral(" failed to convert %1 files. Please check logs.").arg(FFailed.size());
}

void TRemoteConversion::SetMachine(int item, const QString& machine)
{
    if (item < 0 || item >= FRowOfItem.size())
        return;
    // Kept because ItemEnded names the machine again; if an item moves to another machine, the
    // last one counts.
    FMachineOfItem[item] = machine;
    FRows->SetRow(FRowOfItem[item], QStringLiteral("Converting on ") + MachineName(machine),
                  FRows->Progress(FRowOfItem[item]), TProgressListModel::siRunning);
}

void TRemoteConversion::ItemEnded(const TItemResult& result)
{
    const int item = result.Item;
    if (item < 0 || item >= FRowOfItem.size())
        return;
    const QString machine = MachineName(FMachineOfItem[item]);
    const QString on = machine.isEmpty() ? QString() : QStringLiteral(" on ") + machine;
    switch (result.Status) {
    case TItemStatus::isDone:
        FRows->SetRow(FRowOfItem[item], QStringLiteral("Done") + on, QStringLiteral("100"),
                      TProgressListModel::siDone);
        break;
    case TItemStatus::isFailed:
        FFailed << FPlan.FileListIndexes[item];
        FRows->SetRow(FRowOfItem[item], QStringLiteral("Failed") + on + QStringLiteral(": ") + result.Reason,
                      FRows->Progress(FRowOfItem[item]), TProgressListModel::siFailed);
        break;
    case TItemStatus::isStopped:
        FFailed << FPlan.FileListIndexes[item];
        FRows->SetRow(FRowOfItem[item], QStringLiteral("Stopped"), FRows->Progress(FRowOfItem[item]),
                      TProgressListModel::siStopped);
        break;
    }
    emit DoneChanged(++FDone);
}

void TRemoteConversion::BatchFinished()
{
    // The final count joins three sources: one unplaced file, one failed item and one item without
    // a result give Finished(3). The contains test keeps an index that is already recorded from
    // being counted twice.
    for (const QString& machine : FBatch->MachinesLeftOut())
        emit LogLine(QStringLiteral("Left out: ") + machine);
    // Items the batch never reported (stopped before they began) count as not converted.
    for (int item = 0; item < FRowOfItem.size(); ++item) {
        const int index = FPlan.FileListIndexes[item];
        bool reported = false;
        for (const TItemResult& r : FBatch->Results())
            reported = reported || r.Item == item;
        if (!reported && !FFailed.contains(index))
            FFailed << index;
    }
    emit Finished(int(FFailed.size()));
}

} // namespace durivo
