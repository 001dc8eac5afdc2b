/*
 * Turns a runner's item signals into state lines of a batch journal. Start and Resume first let go
 * of an earlier journal, then take the new one and subscribe through Attach, after which the
 * handlers translate runner items to journal items and write their states. A run that is over goes
 * through OnFinished, which ends the journal, while Leave releases it without ending it. The first
 * failed write of a run is signalled and later ones stay silent, but recording goes on.
 */
#include "journalrecorder.h"

namespace durivo {

QString JournalWriteFailedText(const QString& reason)
{
    return QStringLiteral("The batch journal could not be written: ") + reason;
}

TJournalRecorder::TJournalRecorder(QObject* parent)
    : QObject(parent)
{
}

TJournalRecorder::~TJournalRecorder()
{
    Leave();
}

bool TJournalRecorder::Start(TTaskRunner* runner, const QString& folder, TJournalKind kind, const QString& settings,
                             const QList<TJournalItem>& items, QString* error)
{
    // Leaving first also means that a failed Create below leaves the recorder with no journal at
    // all.
    Leave();
    auto journal = std::make_unique<TBatchJournal>();
    QString reason;
    if (!journal->Create(folder, kind, settings, items, &reason)) {
        if (error)
            *error = reason;
        FReported = true;
        emit WriteFailed(JournalWriteFailedText(reason));
        return false;
    }
    FJournal = std::move(journal);
    FMap.clear();
    FMapped = false;
    Attach(runner);
    return true;
}

void TJournalRecorder::Resume(TTaskRunner* runner, std::unique_ptr<TBatchJournal> journal, const QList<int>& itemMap)
{
    Leave();
    FJournal = std::move(journal);
    FMap = itemMap;
    FMapped = true;
    Attach(runner);
}

void TJournalRecorder::SetState(int journalItem, TJournalItemState state, const QString& reason, const QString& output,
                                const QJsonObject& data)
{
    // The index is a journal item already, so FMap is not consulted; without an open journal the
    // state is dropped.
    if (FJournal && FJournal->IsOpen())
        Write(FJournal->SetState(journalItem, state, reason, output, data));
}

void TJournalRecorder::Attach(TTaskRunner* runner)
{
    FRunner = runner;
    FReported = false;
    FConnections << connect(runner, &TTaskRunner::ItemStarted, this, [this](int item) {
        const int index = JournalItem(item);
        if (index >= 0)
            Write(FJournal->SetState(index, TJournalItemState::Running));
    });
    FConnections << connect(runner, &TTaskRunner::ItemFinished, this, [this](const TItemResult& result) {
        const int index = JournalItem(result.Item);
        if (index < 0)
            return;
        switch (result.Status) {
        case TItemStatus::isDone:
            Write(FJournal->SetState(index, TJournalItemState::Done, {}, result.Output));
            break;
        case TItemStatus::isFailed:
            Write(FJournal->SetState(index, TJournalItemState::Failed, result.Reason, result.Output));
            break;
        case TItemStatus::isStopped:
            // A stopped item goes back to Waiting, so a journal that is left open still counts it
            // as work to do.
            Write(FJournal->SetState(index, TJournalItemState::Waiting));
            break;
        }
    });
    FConnections << connect(runner, &TTaskRunner::Finished, this, [this] { OnFinished(); });
}

// Gives -1 for an item that must not be written. With FMap {2, 5}, runner item 1 is journal item 5
// and runner item 2 is beyond the map, so it is ignored.
int TJournalRecorder::JournalItem(int runnerItem) const
{
    if (!FJournal || !FJournal->IsOpen() || runnerItem < 0)
        return -1;
    if (!FMapped)
        return runnerItem;
    return runnerItem < FMap.size() ? FMap[runnerItem] : -1;
}

void TJournalRecorder::Write(bool ok)
{
    if (ok || FReported || !FJournal)
        return;
    FReported = true;
    emit WriteFailed(JournalWriteFailedText(FJournal->LastError()));
}

void TJournalRecorder::OnFinished()
{
    // Done, failed or stopped by the user: nothing is left to resume.
    for (const QMetaObject::Connection& c : std::as_const(FConnections))
        disconnect(c);
    FConnections.clear();
    if (FJournal && FJournal->IsOpen())
        FJournal->End();
    FJournal.reset();
}

void TJournalRecorder::Leave()
{
    // Disconnecting comes before the release, so a runner that goes on cannot reach the handlers
    // once the journal is gone.
    for (const QMetaObject::Connection& c : std::as_const(FConnections))
        disconnect(c);
    FConnections.clear();
    if (FJournal)
        FJournal->Release();
    FJournal.reset();
}

} // namespace durivo
