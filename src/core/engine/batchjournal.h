#pragma once
// The record a batch keeps while it runs, so that a batch cut short by a crash, a kill or a power cut
// can be found and resumed: the settings it runs with, its items and each item's state.
//
// One file a batch, JSON Lines: a header line (kind, start time, settings, items), then one line per
// change of an item, and an end line when the batch is over (done or stopped by the user). A file
// without its end line whose batch no longer runs is an interrupted batch. A running batch holds a
// lock beside its file ("NAME.lock"); a process that died leaves a stale lock any other may take.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QFile;
class QLockFile;

namespace durivo {

enum class TJournalKind { Conversion, DVD, Download };
// Done: the output exists and passed its check.
enum class TJournalItemState { Waiting, Running, Done, Failed };

struct TJournalItem {
    QString Source;  // file path, link or DVD title ("FOLDER#3")
    QString Output;  // the final output name; may be filled in by a later change
    TJournalItemState State = TJournalItemState::Waiting;
    QString Reason;  // why it failed
    // What the kind needs to run the item again (a list entry's streams and trim, a title's choices, a
    // download row's format): from the header, or a later change that brings it.
    QJsonObject Data;

    friend bool operator==(const TJournalItem&, const TJournalItem&) = default;
};

struct TJournalRecord {
    QString Path;
    TJournalKind Kind = TJournalKind::Conversion;
    QDateTime Started;
    QString Settings;   // the options the batch runs with, as ini text
    QList<TJournalItem> Items;
    bool Ended = false; // the end line was written: nothing to resume
    // Lines that could not be read (a line cut by a power cut is the last one; it is dropped).
    int DroppedLines = 0;

    int NotDone() const;
};

// The folder of the journals: "journals/" in the application-data folder.
QString JournalFolder(const QString& appDataFolder);

class TBatchJournal {
public:
    TBatchJournal();
    ~TBatchJournal();
    TBatchJournal(const TBatchJournal&) = delete;
    TBatchJournal& operator=(const TBatchJournal&) = delete;

    // Starts a new journal in folder (made when missing) and takes its lock. False when the file cannot be
    // written (*error says why); the batch may run on without it.
    bool Create(const QString& folder, TJournalKind kind, const QString& settings, const QList<TJournalItem>& items,
                QString* error = nullptr);
    // Takes over an interrupted journal found by InterruptedJournals (its lock is taken there): changes are
    // appended to it. The record is read back from the file.
    bool Adopt(const QString& path, QString* error = nullptr);

    // An item changed. Done and Failed reach the disk before the call returns (fsync); Running does not.
    // False when it could not be written (the first error stays in LastError).
    // data, when given, replaces the item's data (an entry read after the journal was started).
    bool SetState(int item, TJournalItemState state, const QString& reason = {}, const QString& output = {},
                  const QJsonObject& data = {});
    // The batch is over (done, failed or stopped by the user): the end line, then the file and its lock go.
    bool End();
    // Leaves the journal as it is and lets go of its lock (a batch that will be resumed later).
    void Release();

    bool IsOpen() const;
    QString Path() const { return FPath; }
    // The first write error since Create/Adopt; empty when every write went to disk.
    QString LastError() const { return FLastError; }

private:
    bool WriteLine(const QByteArray& line, bool sync);
    bool Lock(const QString& path, QString* error);

    QString FPath;
    QString FLastError;
    std::unique_ptr<QFile> FFile;
    std::unique_ptr<QLockFile> FLock;
};

// Reads a journal back: the header, then every whole line in order. A last line without its line end, or
// one that is not a journal line, is dropped (counted). False when the header cannot be read.
bool ReadJournal(const QString& path, TJournalRecord* record);

// Journals of folder whose batch did not end and no running process holds, newest first. With claim,
// the newest one's lock is taken for journal (so a second process started at the same time does not see
// it) and only that one is returned.
QList<TJournalRecord> InterruptedJournals(const QString& folder);
bool ClaimNewestInterrupted(const QString& folder, TBatchJournal* journal, TJournalRecord* record);

// A journal the user chose not to resume: renamed "NAME.dismissed", out of the way of later starts.
bool SetJournalAside(const QString& path);

} // namespace durivo
