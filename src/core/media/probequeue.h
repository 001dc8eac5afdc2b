#pragma once
#include "fileinfoitem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace durivo {

class TFileInfoExtractor;

// Probes many files with a small pool of extractors and reports them in the order they were added.
// Each extractor probes a group of files with one run of each tool; groups grow from a few files (so
// the first rows come quickly) up to MaxGroupSize, and share what waits among the extractors at the end. A file that a run
// does not cover (FFmpeg stops at an input it cannot open, a tool stopped or ended early) is probed
// again by that tool in a later group, and on its own when it was the file the run got stuck on; a
// file probed on its own gets what the one-file probe gives.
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
    // Files in one run of a tool at most, and the most bytes of their names.
    static constexpr int MaxGroupSize = 32;
    static constexpr int MaxGroupNameBytes = 128 * 1024;
    static constexpr int FirstGroupSize = 8;
    // The size of the next group: the files waiting shared among half the extractors (each runs two
    // tools, so half of them keep the processors busy), at most ramp (FirstGroupSize in each batch,
    // doubled with every group) and MaxGroupSize.
    static int GroupSize(int waiting, int poolSize, int ramp);
    int PoolSize() const { return static_cast<int>(FPool.size()); }
    // The first group's limit in each batch (FirstGroupSize unless set); it doubles with every group.
    void SetFirstGroupSize(int size);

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
        bool Checked = false; // known to name a file
        bool Started = false; // FileStarted sent
        bool Alone = false; // probed in runs of its own
        // Its pieces of each tool's output so far.
        std::optional<QStringList> FFmpegLines;
        std::optional<QStringList> MPlayerLines;
        TAddOutcome Outcome;
        QString Error; // a tool could not be started
    };

    void Schedule();
    // The next group to probe (indexes of waiting entries); empty when none waits.
    QList<int> NextGroup();
    bool StartGroup(qsizetype slot, const QList<int>& group);
    void ProbeFinished(TFileInfoExtractor* extractor);
    void EntryReady(TEntry& entry, bool timedOut);
    void Flush();
    void Reset();

    QList<TFileInfoExtractor*> FPool;
    QList<QList<int>> FRunning; // indexes probed by each extractor of the pool, empty when idle
    QList<TEntry> FEntries;
    int FFirstWaiting = 0; // no entry before it waits
    int FWaiting = 0;
    int FFirstGroupSize = FirstGroupSize;
    int FRamp = FirstGroupSize;
    int FNextToEmit = 0;
    bool FFailed = false; // a tool could not be started: nothing more starts
    QString FFailedError;
    quint64 FSerial = 0; // changes on Abort, so a listener may abort from any signal
    TDefaultLanguages FLanguages;
    std::function<int(const QString&)> FMediaInfoDuration;
};

} // namespace durivo
