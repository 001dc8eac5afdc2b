/*
 * Logs a batch to a file, one JSON object per line, so that it can be taken up again after a
 * crash: a header with the settings and items, one line per state change, and an end line. Reading
 * replays the lines in order, and a journal with no end line and a free lock counts as
 * interrupted. Create or Adopt must succeed before changes can be written; both hold a lock file
 * beside the journal until Release. End marks the journal as ended and deletes it, while Release
 * only closes it, so it can still be resumed.
 */
#include "batchjournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace durivo {

namespace {

// The search for interrupted journals matches names ending in this, which leaves out the ".lock"
// and ".dismissed" files beside them.
const QString kSuffix = QStringLiteral(".journal");

// These texts are stored in the journals, so changing one makes existing journals of that kind
// unreadable.
QString KindName(TJournalKind kind)
{
    switch (kind) {
    case TJournalKind::Conversion: return QStringLiteral("conversion");
    case TJournalKind::DVD: return QStringLiteral("dvd");
    case TJournalKind::Download: return QStringLiteral("download");
    }
    return {};
}

// Tries the name of each listed kind, so a new kind must be added to this list too. The result is
// untouched when nothing matches.
bool KindOfName(const QString& name, TJournalKind* kind)
{
    for (TJournalKind k : {TJournalKind::Conversion, TJournalKind::DVD, TJournalKind::Download}) {
        if (KindName(k) == name) {
            *kind = k;
            return true;
        }
    }
    return false;
}

QString StateName(TJournalItemState state)
{
    switch (state) {
    case TJournalItemState::Waiting: return QStringLiteral("waiting");
    case TJournalItemState::Running: return QStringLiteral("running");
    case TJournalItemState::Done: return QStringLiteral("done");
    case TJournalItemState::Failed: return QStringLiteral("failed");
    }
    return {};
}

// A state missing from this list could be written, but its lines would be dropped on reading.
bool StateOfName(const QString& name, TJournalItemState* state)
{
    for (TJournalItemState s : {TJournalItemState::Waiting, TJournalItemState::Running, TJournalItemState::Done,
                                TJournalItemState::Failed}) {
        if (StateName(s) == name) {
            *state = s;
            return true;
        }
    }
    return false;
}

QByteArray Line(const QJsonObject& object)
{
    // Compact JSON has no line breaks and escapes those inside strings, so a newline byte only
    // ever ends a record. Reading and the repair in Adopt rely on that.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray HeaderLine(TJournalKind kind, const QString& settings, const QList<TJournalItem>& items)
{
    QJsonArray list;
    for (const TJournalItem& item : items) {
        QJsonObject entry{{QStringLiteral("source"), item.Source}, {QStringLiteral("output"), item.Output}};
        if (!item.Data.isEmpty())
            entry.insert(QStringLiteral("data"), item.Data);
        list.append(entry);
    }
    return Line({{QStringLiteral("journal"), 1},
                 {QStringLiteral("kind"), KindName(kind)},
                 {QStringLiteral("started"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                 {QStringLiteral("settings"), settings},
                 {QStringLiteral("items"), list}});
}

bool ReadHeader(const QJsonObject& header, TJournalRecord* record)
{
    if (header.value(QStringLiteral("journal")).toInt() != 1
        || !KindOfName(header.value(QStringLiteral("kind")).toString(), &record->Kind))
        return false;
    record->Started = QDateTime::fromString(header.value(QStringLiteral("started")).toString(), Qt::ISODateWithMs);
    record->Settings = header.value(QStringLiteral("settings")).toString();
    for (const QJsonValue& value : header.value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = value.toObject();
        // Items start as waiting; the lines after the header bring them to their last state.
        record->Items.append({item.value(QStringLiteral("source")).toString(),
                              item.value(QStringLiteral("output")).toString(), TJournalItemState::Waiting, {},
                              item.value(QStringLiteral("data")).toObject()});
    }
    return true;
}

// One change or the end line; false when the line is none of them.
bool ApplyLine(const QJsonObject& line, TJournalRecord* record)
{
    if (line.value(QStringLiteral("end")).toBool()) {
        record->Ended = true;
        return true;
    }
    // A missing or non-numeric index becomes -1 and is rejected. The state is read into a local
    // first, so a bad line changes nothing in the record.
    const int index = line.value(QStringLiteral("item")).toInt(-1);
    TJournalItemState state = TJournalItemState::Waiting;
    if (index < 0 || index >= record->Items.size()
        || !StateOfName(line.value(QStringLiteral("state")).toString(), &state))
        return false;
    TJournalItem& item = record->Items[index];
    item.State = state;
    // The reason is replaced even by an empty one, while output and data stay unless the line
    // brings new ones. An item that failed and then runs again loses its reason but keeps its
    // output name.
    item.Reason = line.value(QStringLiteral("reason")).toString();
    const QString output = line.value(QStringLiteral("output")).toString();
    if (!output.isEmpty())
        item.Output = output;
    const QJsonObject data = line.value(QStringLiteral("data")).toObject();
    if (!data.isEmpty())
        item.Data = data;
    return true;
}

std::unique_ptr<QLockFile> NewLock(const QString& path)
{
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    lock->setStaleLockTime(0); // stale only when its process is gone, never by age
    return lock;
}

} // namespace

int TJournalRecord::NotDone() const
{
    // Failed and running items count too: one done, one failed and one waiting give 2.
    return int(std::count_if(Items.begin(), Items.end(),
                             [](const TJournalItem& item) { return item.State != TJournalItemState::Done; }));
}

QString JournalFolder(const QString& appDataFolder)
{
    return QDir(appDataFolder).filePath(QStringLiteral("journals"));
}

TBatchJournal::TBatchJournal() = default;

TBatchJournal::~TBatchJournal()
{
    Release();
}

bool TBatchJournal::IsOpen() const
{
    return FFile && FFile->isOpen();
}

bool TBatchJournal::Lock(const QString& path, QString* error)
{
    auto lock = NewLock(path);
    // Does not wait: a journal held elsewhere is reported at once, and FLock is set only on
    // success.
    if (!lock->tryLock(0)) {
        if (error)
            *error = QStringLiteral("The journal %1 is in use.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    FLock = std::move(lock);
    return true;
}

bool TBatchJournal::Create(const QString& folder, TJournalKind kind, const QString& settings,
                           const QList<TJournalItem>& items, QString* error)
{
    // One object holds one journal at a time, so an earlier one is closed and unlocked first.
    Release();
    FLastError.clear();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // Kind, UTC time in milliseconds and process id keep the names of processes running side by
    // side apart.
    const QString path = QDir(folder).filePath(
        KindName(kind) + QLatin1Char('-') + stamp + QLatin1Char('-') + QString::number(::getpid()) + kSuffix);
    if (!Lock(path, error))
        return false;
    FFile = std::make_unique<QFile>(path);
    FPath = path;
    if (!FFile->open(QIODevice::WriteOnly | QIODevice::NewOnly) || !WriteLine(HeaderLine(kind, settings, items), true)) {
        if (error)
            *error = FLastError.isEmpty() ? FFile->errorString() : FLastError;
        FFile->remove();
        Release();
        return false;
    }
    return true;
}

bool TBatchJournal::Adopt(const QString& path, QString* error)
{
    // A lock already held on this path is kept. Releasing it and locking again would leave a gap
    // in which another process could take the journal.
    if (!FLock || FPath != path) {
        Release();
        if (!Lock(path, error))
            return false;
    }
    FLastError.clear();
    FPath = path;
    FFile = std::make_unique<QFile>(path);
    if (!FFile->open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = FFile->errorString();
        Release();
        return false;
    }
    // A line cut off by the crash goes, so the next change starts a line of its own.
    if (!FFile->isSequential()) {
        QFile reader(path);
        if (reader.open(QIODevice::ReadOnly)) {
            // The length of the whole lines: with the last newline at index 99 of 120 bytes, the
            // file is cut to 100. With no newline at all, lastIndexOf gives -1 and the file is cut
            // to 0.
            const qsizetype whole = reader.readAll().lastIndexOf('\n') + 1;
            if (whole < reader.size())
                FFile->resize(whole);
        }
    }
    return true;
}

bool TBatchJournal::WriteLine(const QByteArray& line, bool sync)
{
    if (!IsOpen())
        return false;
    // The flush hands the line to the system, so it outlives a crash of this process; the fsync
    // below is for surviving a crash of the machine.
    bool ok = FFile->write(line) == line.size() && FFile->flush();
    if (ok && sync && ::fsync(FFile->handle()) != 0)
        ok = false;
    // The first error is kept, since later failures often just follow from it. Create and Adopt
    // clear it.
    if (!ok && FLastError.isEmpty())
        FLastError = FFile->error() != QFileDevice::NoError ? FFile->errorString()
                                                            : QString::fromLocal8Bit(std::strerror(errno));
    return ok;
}

bool TBatchJournal::SetState(int item, TJournalItemState state, const QString& reason, const QString& output,
                             const QJsonObject& data)
{
    QJsonObject line{{QStringLiteral("item"), item}, {QStringLiteral("state"), StateName(state)}};
    if (!reason.isEmpty())
        line.insert(QStringLiteral("reason"), reason);
    if (!output.isEmpty())
        line.insert(QStringLiteral("output"), output);
    if (!data.isEmpty())
        line.insert(QStringLiteral("data"), data);
    // Only results are worth the slow disk sync. If a waiting or running line is lost, the item
    // just reads as its previous state.
    const bool sync = state == TJournalItemState::Done || state == TJournalItemState::Failed;
    return WriteLine(Line(line), sync);
}

bool TBatchJournal::End()
{
    if (!IsOpen())
        return false;
    // The end line goes in before the deletion, so a file that cannot be deleted is still not
    // taken for an interrupted batch. Either of the two is enough for success.
    const bool written = WriteLine(Line({{QStringLiteral("end"), true}}), true);
    FFile->close();
    const bool removed = QFile::remove(FPath);
    Release();
    return written || removed;
}

// The file is closed before the lock is given up, so no other process can adopt the journal while
// this one has it open. Calling it again does no harm, and the destructor relies on that.
void TBatchJournal::Release()
{
    if (FFile)
        FFile->close();
    FFile.reset();
    if (FLock)
        FLock->unlock();
    FLock.reset();
}

bool ReadJournal(const QString& path, TJournalRecord* record)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    *record = {};
    record->Path = path;
    qsizetype start = 0;
    bool header = true;
    while (start < data.size()) {
        const qsizetype end = data.indexOf('\n', start);
        // A line without its newline was not fully written, so it is counted as dropped and not
        // parsed.
        if (end < 0) { // cut off before its line end
            ++record->DroppedLines;
            break;
        }
        const QByteArray text = data.mid(start, end - start);
        start = end + 1;
        if (text.isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(text);
        // The first line that is not blank must be a good header, because the changes refer to its
        // items by index. A bad line after that is only counted, and reading goes on.
        if (header) {
            if (!document.isObject() || !ReadHeader(document.object(), record))
                return false;
            header = false;
        } else if (!document.isObject() || !ApplyLine(document.object(), record)) {
            ++record->DroppedLines;
        }
    }
    // False for an empty file, where no header was found.
    return !header;
}

QList<TJournalRecord> InterruptedJournals(const QString& folder)
{
    QList<TJournalRecord> found;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QLatin1Char('*') + kSuffix}, QDir::Files, QDir::Time);
    for (const QFileInfo& info : files) {
        TJournalRecord record;
        if (!ReadJournal(info.filePath(), &record) || record.Ended)
            continue;
        auto lock = NewLock(info.filePath());
        // The lock is only probed and given back at once, so the list shows one moment: a journal
        // in it may be taken before the caller gets to it.
        if (!lock->tryLock(0))
            continue; // its batch runs
        lock->unlock();
        found.append(record);
    }
    // File times change with each line written, so the start time from the header decides the
    // order. The stable sort keeps the newest file first among equal starts.
    std::stable_sort(found.begin(), found.end(),
                     [](const TJournalRecord& a, const TJournalRecord& b) { return a.Started > b.Started; });
    return found;
}

bool ClaimNewestInterrupted(const QString& folder, TBatchJournal* journal, TJournalRecord* record)
{
    // Goes from the newest to the oldest until one can be claimed. On success the journal is left
    // open and locked for the caller, who can go on writing states to it.
    for (const TJournalRecord& candidate : InterruptedJournals(folder)) {
        if (!journal->Adopt(candidate.Path))
            continue; // taken by another process in the meantime
        // Read again under the lock: what was read before may have changed.
        if (ReadJournal(candidate.Path, record) && !record->Ended)
            return true;
        journal->Release();
    }
    return false;
}

bool SetJournalAside(const QString& path)
{
    // The rename fails when its target exists, so an older set-aside copy is deleted first. That
    // there may be none is why the result is ignored.
    QFile::remove(path + QStringLiteral(".dismissed"));
    return QFile::rename(path, path + QStringLiteral(".dismissed"));
}

} // namespace durivo
