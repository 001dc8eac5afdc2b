#include "probequeue.h"

#include "fileinfoextractor.h"

#include <QFileInfo>
#include <QThread>

namespace durivo {

TProbeQueue::TProbeQueue(const QString& ffmpegPath, const QString& mencoderPath, int poolSize, QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<durivo::TFileInfoItem>();
    const int size = poolSize > 0 ? poolSize : DefaultPoolSize();
    for (int i = 0; i < size; ++i) {
        auto* extractor = new TFileInfoExtractor(ffmpegPath, mencoderPath, this);
        connect(extractor, &TFileInfoExtractor::Finished, this, [this, extractor] { ProbeFinished(extractor); });
        FPool.append(extractor);
        FRunningIndex.append(-1);
    }
}

TProbeQueue::~TProbeQueue()
{
    for (TFileInfoExtractor* extractor : FPool)
        extractor->Abort();
}

int TProbeQueue::DefaultPoolSize()
{
    return qBound(2, QThread::idealThreadCount(), 8);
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
    for (const QString& path : paths)
        FEntries.append({ path, stWaiting, {}, {} });
    Schedule();
}

void TProbeQueue::Abort()
{
    if (!IsBusy())
        return;
    for (TFileInfoExtractor* extractor : FPool)
        extractor->Abort();
    Reset();
    emit Finished(true);
}

void TProbeQueue::Reset()
{
    ++FSerial;
    FEntries.clear();
    FRunningIndex.fill(-1);
    FNextToStart = 0;
    FNextToEmit = 0;
    FFailed = false;
}

void TProbeQueue::Schedule()
{
    const quint64 serial = FSerial;
    for (qsizetype slot = 0; slot < FPool.size(); ++slot) {
        while (FRunningIndex[slot] < 0 && !FFailed && FNextToStart < FEntries.size()) {
            const int index = FNextToStart++;
            TEntry& entry = FEntries[index];
            if (!QFileInfo(entry.Path).isFile()) {
                entry.State = stReady;
                continue;
            }
            const QString path = entry.Path;
            entry.State = stRunning;
            FRunningIndex[slot] = index;
            if (!FPool[slot]->Start(path)) {
                FRunningIndex[slot] = -1;
                FEntries[index].State = stReady;
                FEntries[index].Error = FPool[slot]->ErrorString();
                FFailed = true;
                break;
            }
            emit FileStarted(index, path);
            if (serial != FSerial)
                return;
        }
    }
    Flush();
}

void TProbeQueue::ProbeFinished(TFileInfoExtractor* extractor)
{
    const qsizetype slot = FPool.indexOf(extractor);
    if (slot < 0 || FRunningIndex[slot] < 0)
        return;
    const int index = FRunningIndex[slot];
    FRunningIndex[slot] = -1;
    TEntry& entry = FEntries[index];
    entry.Outcome = MakeFileInfoItem(extractor->Result(), FLanguages, FMediaInfoDuration);
    entry.State = stReady;
    Schedule();
}

void TProbeQueue::Flush()
{
    const quint64 serial = FSerial;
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
    if (FNextToEmit == FEntries.size() && !FEntries.isEmpty()) {
        Reset();
        emit Finished(false);
    }
}

} // namespace durivo
