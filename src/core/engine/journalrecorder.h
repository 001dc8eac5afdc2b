#pragma once
// Keeps a run's journal in step with the run: items running, done or failed as the runner reports them,
// the end line when the run is over. A run left behind (the window closes while it runs) keeps its
// journal open for a resume.
#include "batchjournal.h"
#include "taskrunner.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

namespace durivo {

class TJournalRecorder : public QObject {
    Q_OBJECT
public:
    explicit TJournalRecorder(QObject* parent = nullptr);
    ~TJournalRecorder() override;

    // A new journal in folder for runner's items (runner item i is journal item i). False when it
    // cannot be written (*error says why): the run goes on without one.
    bool Start(TTaskRunner* runner, const QString& folder, TJournalKind kind, const QString& settings,
               const QList<TJournalItem>& items, QString* error = nullptr);
    // Goes on with a claimed interrupted journal; runner item i is journal item itemMap[i] (the items
    // that were not done, in journal order).
    void Resume(TTaskRunner* runner, std::unique_ptr<TBatchJournal> journal, const QList<int>& itemMap);
    // For a run whose items come in steps: the runner's next item is journal item journalItem.
    void AddMapping(int journalItem) { FMap << journalItem; FMapped = true; }
    // Writes a state the runner does not report (an item that never reached the runner, an output's
    // planned name).
    void SetState(int journalItem, TJournalItemState state, const QString& reason = {}, const QString& output = {},
                  const QJsonObject& data = {});

    // The run is over without the runner saying so (nothing could start): the end line.
    void End() { OnFinished(); }
    // The run is not over but will not go on here (the window closes): the journal stays for a resume.
    void Leave();
    bool IsRecording() const { return FJournal && FJournal->IsOpen(); }
    QString Path() const { return FJournal ? FJournal->Path() : QString(); }

signals:
    // The first failed write of this run: "The batch journal could not be written: REASON".
    void WriteFailed(const QString& message);

private:
    void Attach(TTaskRunner* runner);
    int JournalItem(int runnerItem) const;
    void Write(bool ok);
    void OnFinished();

    QPointer<TTaskRunner> FRunner;
    std::unique_ptr<TBatchJournal> FJournal;
    QList<int> FMap;
    bool FMapped = false; // false: runner item i is journal item i
    QList<QMetaObject::Connection> FConnections;
    bool FReported = false;
};

// "The batch journal could not be written: REASON"
QString JournalWriteFailedText(const QString& reason);

} // namespace durivo
