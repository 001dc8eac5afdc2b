#pragma once
#include "fileinfoitem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace durivo {

class TFileInfoExtractor;

// Probes many files with a small pool of extractors and reports them in the order they were added.
// Every path given to Add gets an index (0, 1, ... counted from the start of a batch, i.e. since the
// queue was last idle) and exactly one outcome, in index order: ItemReady, FileDropped or ProbeError.
// A tool that cannot be started ends the batch: the outcomes before it are reported, then ProbeError,
// then Finished(true). Paths may be added while a batch runs.
class TProbeQueue : public QObject
{
    Q_OBJECT
public:
    // poolSize 0: DefaultPoolSize().
    TProbeQueue(const QString& ffmpegPath, const QString& mencoderPath, int poolSize = 0, QObject* parent = nullptr);
    ~TProbeQueue() override;

    // One extractor per processor (each runs two tools), at least 2 and at most 8.
    static int DefaultPoolSize();
    int PoolSize() const { return static_cast<int>(FPool.size()); }

    void SetLanguages(const TDefaultLanguages& languages) { FLanguages = languages; }
    void SetTimeLimit(int milliseconds);
    // The MediaInfo duration (ms) used when FFmpeg printed a duration that is no time; MediaInfoDuration by default.
    void SetMediaInfoDuration(std::function<int(const QString&)> duration) { FMediaInfoDuration = std::move(duration); }

    void Add(const QStringList& paths);
    // Stops every probe and forgets what is not reported yet; Finished(true) follows at once when busy.
    void Abort();
    bool IsBusy() const { return !FEntries.isEmpty(); }
    // Paths added and not reported yet.
    int Pending() const { return static_cast<int>(FEntries.size() - FNextToEmit); }

signals:
    // A probe began (probes start in index order, several at once).
    void FileStarted(int index, const QString& path);
    void ItemReady(int index, const durivo::TFileInfoItem& item);
    // Not added: logLine is empty for a path that names no file (skipped silently), else the line for
    // the main log ("Duration is zero: " + path, "Probe timed out: " + path).
    void FileDropped(int index, const QString& path, const QString& logLine);
    void ProbeError(int index, const QString& path, const QString& message);
    // A tool printed a stream number that is no integer: its parse stopped there (once for each, before the
    // file's outcome; the file is still added when its duration is known).
    void ProbeWarning(int index, const QString& path, const QString& message);
    // The batch ended: all reported (false), or aborted / ended by a tool error (true).
    void Finished(bool aborted);

private:
    enum TState { stWaiting, stRunning, stReady };
    struct TEntry
    {
        QString Path;
        TState State = stWaiting;
        TAddOutcome Outcome;
        QString Error; // a tool could not be started
    };

    void Schedule();
    void ProbeFinished(TFileInfoExtractor* extractor);
    void Flush();
    void Reset();

    QList<TFileInfoExtractor*> FPool;
    QList<int> FRunningIndex; // index probed by each extractor of the pool, -1 when idle
    QList<TEntry> FEntries;
    int FNextToStart = 0;
    int FNextToEmit = 0;
    bool FFailed = false; // a tool could not be started: nothing more starts
    quint64 FSerial = 0; // changes on Abort, so a listener may abort from any signal
    TDefaultLanguages FLanguages;
    std::function<int(const QString&)> FMediaInfoDuration;
};

} // namespace durivo
