/*
 * Probes files with a pool of extractors running side by side and reports the results in the order
 * the files were added. Add queues entries and calls Schedule, which fills free slots through
 * NextGroup and StartGroup; ProbeFinished stores the output, puts incomplete files back to waiting
 * and schedules again. Flush then emits the entries that are ready, from the front. An entry's
 * State moves between waiting, running and ready, and FWaiting must match the number of waiting
 * entries. Reset changes FSerial, by which a method that emits signals notices that a listener
 * ended the batch.
 */
#include "probequeue.h"

#include "fileinfoextractor.h"

#include <QFileInfo>
#include <QThread>

namespace durivo {

TProbeQueue::TProbeQueue(const QString& ffmpegPath, const QString& mencoderPath, int poolSize, QObject* parent)
    : QObject(parent)
{
    // Lets an item travel as a signal argument through a queued connection.
    qRegisterMetaType<durivo::TFileInfoItem>();
    const int size = poolSize > 0 ? poolSize : DefaultPoolSize();
    for (int i = 0; i < size; ++i) {
        auto* extractor = new TFileInfoExtractor(ffmpegPath, mencoderPath, this);
        connect(extractor, &TFileInfoExtractor::Finished, this, [this, extractor] { ProbeFinished(extractor); });
        FPool.append(extractor);
        // FRunning runs parallel to FPool: the same index is the slot's extractor and the entries
        // it is probing. An empty list marks a free slot.
        FRunning.append(QList<int>());
    }
}

TProbeQueue::~TProbeQueue()
{
    // The extractors are child objects, deleted by QObject's destructor after this class's own
    // members are gone, so they are aborted while those still exist.
    for (TFileInfoExtractor* extractor : FPool)
        extractor->Abort();
}

int TProbeQueue::DefaultPoolSize()
{
    return qBound(2, QThread::idealThreadCount(), 8);
}

int TProbeQueue::GroupSize(int waiting, int poolSize, int ramp)
{
    // Half the pool shares the waiting files, rounded up: 20 files and 8 extractors give 4 sharers
    // and a share of 5, which ramp and MaxGroupSize may cut further.
    const int sharers = qMax(1, poolSize / 2);
    const int share = (waiting + sharers - 1) / sharers;
    return qBound(1, share, qMin(ramp, MaxGroupSize));
}

void TProbeQueue::SetFirstGroupSize(int size)
{
    FFirstGroupSize = qBound(1, size, int(MaxGroupSize));
    // A running batch keeps its current ramp; Reset applies the new size for the next one.
    if (!IsBusy())
        FRamp = FFirstGroupSize;
}

void TProbeQueue::SetTimeLimit(int milliseconds)
{
    for (TFileInfoExtractor* extractor : FPool)
        extractor->SetTimeLimit(milliseconds);
}

void TProbeQueue::Add(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    for (const QString& path : paths) {
        TEntry entry;
        entry.Path = path;
        FEntries.append(entry);
    }
    // Counted before Schedule, because NextGroup derives the group size from FWaiting.
    FWaiting += static_cast<int>(paths.size());
    Schedule();
}

void TProbeQueue::Abort()
{
    if (!IsBusy())
        return;
    for (TFileInfoExtractor* extractor : FPool)
        extractor->Abort();
    // The state is cleared before the signal, so a listener of Finished finds an idle queue and
    // may add files at once.
    Reset();
    emit Finished(true);
}

void TProbeQueue::Reset()
{
    ++FSerial;
    FEntries.clear();
    // A Finished that still arrives for an ended run meets an empty group in ProbeFinished and is
    // ignored.
    for (QList<int>& group : FRunning)
        group.clear();
    FFirstWaiting = 0;
    FWaiting = 0;
    FRamp = FFirstGroupSize;
    FNextToEmit = 0;
    FFailed = false;
    FFailedError.clear();
}

QList<int> TProbeQueue::NextGroup()
{
    QList<int> group;
    bool needFFmpeg = false;
    bool needMPlayer = false;
    int limit = 1;
    qsizetype bytes = 0;
    while (FFirstWaiting < FEntries.size() && FEntries[FFirstWaiting].State != stWaiting)
        ++FFirstWaiting;
    for (int i = FFirstWaiting; i < FEntries.size(); ++i) {
        TEntry& entry = FEntries[i];
        if (entry.State != stWaiting)
            continue;
        const QString toolName = TFileInfoExtractor::ToolFileName(entry.Path);
        // Done once per entry, not again on a repeated probe. A path that is no regular file
        // becomes ready without a run.
        if (!entry.Checked) {
            entry.Checked = true;
            if (!QFileInfo(entry.Path).isFile()) {
                entry.State = stReady;
                --FWaiting;
                continue;
            }
            entry.Alone = !CanShareProbeRun(toolName);
        }
        // Files in one run need the same tools.
        const bool ffmpeg = !entry.FFmpegLines;
        const bool mplayer = !entry.MPlayerLines;
        const qsizetype size = toolName.toUtf8().size();
        // The first waiting file fixes the tools, the size limit and the starting byte count of
        // the group. Its own name is not held against MaxGroupNameBytes, so a long name still gets
        // a run.
        if (group.isEmpty()) {
            group.append(i);
            if (entry.Alone)
                break;
            needFFmpeg = ffmpeg;
            needMPlayer = mplayer;
            limit = GroupSize(FWaiting, static_cast<int>(FPool.size()), FRamp);
            bytes = size;
        } else {
            // Skipped files stay waiting and head a later group. If A and C need both tools and B
            // only MPlayer, the group is A and C.
            if (entry.Alone || ffmpeg != needFFmpeg || mplayer != needMPlayer)
                continue;
            if (bytes + size > MaxGroupNameBytes)
                break;
            group.append(i);
            bytes += size;
        }
        if (group.size() >= limit)
            break;
    }
    return group;
}

bool TProbeQueue::StartGroup(qsizetype slot, const QList<int>& group)
{
    QStringList paths;
    for (const int index : group) {
        paths.append(FEntries[index].Path);
        FEntries[index].State = stRunning;
    }
    FWaiting -= static_cast<int>(group.size());
    FRunning[slot] = group;
    // Groups grow as the batch goes on: from a first size of 1 the ramp runs 1, 2, 4 and so on up
    // to MaxGroupSize.
    FRamp = qMin(FRamp * 2, MaxGroupSize);
    const TEntry& first = FEntries[group.first()];
    // The first entry can speak for the group, since NextGroup only joins files that need the same
    // tools.
    if (FPool[slot]->Start(paths, !first.FFmpegLines, !first.MPlayerLines))
        return true;
    // The error goes to the group's first entry, which has the lowest index. Flush reaches it
    // before the others, which stay marked as running, and ends the batch there.
    FRunning[slot].clear();
    FEntries[group.first()].State = stReady;
    FFailedError = FPool[slot]->ErrorString();
    FEntries[group.first()].Error = FFailedError;
    FFailed = true;
    return false;
}

void TProbeQueue::Schedule()
{
    const quint64 serial = FSerial;
    for (qsizetype slot = 0; slot < FPool.size() && !FFailed; ++slot) {
        if (!FRunning[slot].isEmpty())
            continue;
        const QList<int> group = NextGroup();
        if (group.isEmpty())
            break;
        if (!StartGroup(slot, group))
            break;
        for (const int index : group) {
            // FileStarted is emitted once per file, even if it is probed again.
            if (FEntries[index].Started)
                continue;
            FEntries[index].Started = true;
            emit FileStarted(index, FEntries[index].Path);
            // A listener may have ended the batch, and the indexes of this group would then point
            // into a cleared or new list.
            if (serial != FSerial)
                return;
        }
    }
    // Also needed when nothing was started, as missing files become ready inside NextGroup.
    Flush();
}

void TProbeQueue::EntryReady(TEntry& entry, bool timedOut)
{
    // A tool whose output is missing counts as having printed nothing.
    TProbeResult result = ProbeResultOf(entry.Path, entry.FFmpegLines.value_or(QStringList()),
                                        entry.MPlayerLines.value_or(QStringList()));
    result.TimedOut = timedOut;
    entry.Outcome = MakeFileInfoItem(result, FLanguages, FMediaInfoDuration);
    entry.State = stReady;
    entry.FFmpegLines.reset();
    entry.MPlayerLines.reset();
}

void TProbeQueue::ProbeFinished(TFileInfoExtractor* extractor)
{
    const qsizetype slot = FPool.indexOf(extractor);
    if (slot < 0 || FRunning[slot].isEmpty())
        return;
    // Copied and cleared first, so that Schedule at the end finds the slot free.
    const QList<int> group = FRunning[slot];
    FRunning[slot].clear();
    const QList<TFileInfoExtractor::TPieces>& pieces = extractor->Pieces();
    const bool timedOut = extractor->TimedOut();
    for (qsizetype k = 0; k < group.size(); ++k) {
        TEntry& entry = FEntries[group[k]];
        // Output is kept across runs: a file that has its FFmpeg lines is probed again for the
        // MPlayer lines only.
        if (pieces[k].FFmpeg)
            entry.FFmpegLines = pieces[k].FFmpeg;
        if (pieces[k].MPlayer)
            entry.MPlayerLines = pieces[k].MPlayer;
        if (entry.FFmpegLines && entry.MPlayerLines) {
            EntryReady(entry, false);
        } else if (group.size() == 1) {
            // A run of its own gives the whole output unless it was stopped at the time limit.
            EntryReady(entry, true);
        } else if (FFailed) {
            // Nothing starts any more: the batch ends at this file.
            entry.State = stReady;
            entry.Error = FFailedError;
        } else {
            // Probed again for what is missing; on its own when the run got stuck on it or did
            // not get past it, so every run makes progress.
            if (timedOut || k == 0)
                entry.Alone = true;
            entry.State = stWaiting;
            ++FWaiting;
            // Moves the search start back, or NextGroup would pass over this entry.
            FFirstWaiting = qMin(FFirstWaiting, group[k]);
        }
    }
    Schedule();
}

void TProbeQueue::Flush()
{
    const quint64 serial = FSerial;
    // Stops at the first entry that is not ready. If 1 and 2 are done while 0 still runs, nothing
    // is emitted until 0 is ready, then all three follow. The index advances before the signals,
    // so a nested call from a listener does not emit the same entry twice.
    while (FNextToEmit < FEntries.size() && FEntries[FNextToEmit].State == stReady) {
        const int index = FNextToEmit++;
        // Copies: a listener may add paths, which can move the entries.
        const TEntry entry = FEntries[index];
        if (!entry.Error.isEmpty()) {
            for (TFileInfoExtractor* extractor : FPool)
                extractor->Abort();
            Reset();
            emit ProbeError(index, entry.Path, entry.Error);
            emit Finished(true);
            return;
        }
        for (const QString& warning : entry.Outcome.Warnings) {
            emit ProbeWarning(index, entry.Path, warning);
            if (serial != FSerial)
                return;
        }
        if (entry.Outcome.Added)
            emit ItemReady(index, entry.Outcome.Item);
        else
            emit FileDropped(index, entry.Path, entry.Outcome.LogLine);
        if (serial != FSerial)
            return;
    }
    // Without the emptiness test an idle queue, where both sides are 0, would report Finished
    // again.
    if (FNextToEmit == FEntries.size() && !FEntries.isEmpty()) {
        Reset();
        emit Finished(false);
    }
}

} // namespace durivo
