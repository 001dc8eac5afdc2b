/*
 * Turns a command's arguments into a flat list of files and probes these files through a queue,
 * handing out the outcomes strictly in list order. CollectSources builds the list; TSourceProbe
 * feeds it to TProbeQueue, whose signals end in TState::Tell for a file and TState::End for the
 * whole run. The counter Next keeps the order, and the flags Running and Adding see to it that the
 * final callback comes once per Start and not from inside the queue's Add. ProbeFiles wraps this
 * in a local event loop for callers that want to wait for the full list.
 */
#include "sources.h"

#include "interrupt.h"

#include "core/app/inifile.h"
#include "core/media/probequeue.h"
#include "core/media/sourcefiles.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QThread>

namespace durivo::cli {

// Paths are appended to *files, which is not cleared first, and duplicates stay. On failure the
// list may already hold the paths of earlier arguments.
bool CollectSources(const QStringList& arguments, bool recursive, QStringList* files, QString* error)
{
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (!info.exists()) {
            *error = QStringLiteral("%1: no such file or folder.").arg(argument);
            return false;
        }
        if (info.isDir()) {
            if (recursive)
                SearchMediaFiles(info.absoluteFilePath(), [files](const QString& path) {
                    *files << path;
                    return true;
                });
            else
                *files << ListFolderMediaFiles(info.absoluteFilePath());
        } else if (info.suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
            // A list file fails by its reason text, not by being empty. Files named directly are
            // taken whatever their type.
            QString reason;
            const QStringList listed = ReadListFile(info.absoluteFilePath(), &reason);
            if (!reason.isEmpty()) {
                *error = QStringLiteral("%1: %2").arg(argument, reason);
                return false;
            }
            *files << listed;
        } else {
            *files << info.absoluteFilePath();
        }
    }
    // Tested once for all arguments together: a folder without media files is no error as long as
    // another argument gave something.
    if (files->isEmpty()) {
        *error = QStringLiteral("no media files in %1.").arg(arguments.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

struct TSourceProbe::TState {
    TState(const TCliEnvironment& env) : Queue(env.Paths.FFMpegPath, env.Paths.MPlayerPath) {}
    TProbeQueue Queue;
    QStringList Files;
    int Next = 0; // the next file to tell (outcomes come in index order)
    std::function<void(int, const TProbed&)> Each;
    std::function<void()> Done;
    // True from Start until End; it keeps Done from being called twice.
    bool Running = false;
    // True while Queue.Add runs, to hold back an End that comes from inside it.
    bool Adding = false;
    bool Aborted = false;

    void Tell(int index, bool added, const TFileInfoItem& item, const QString& reason)
    {
        // With Next at 2, an outcome for file 1 or file 3 is ignored; each file is told once and
        // in its turn.
        if (index != Next || index >= Files.size())
            return;
        TProbed p;
        p.Path = Files[index];
        p.Added = added;
        if (added)
            p.Item = item;
        else
            p.Reason = reason;
        // Advanced before the callback, so that the file already counts as told if the callback
        // calls Abort.
        ++Next;
        Each(index, p);
    }
    void End()
    {
        if (!Running || Adding)
            return;
        // Cleared before the callbacks, so Done finds IsBusy false and a nested End returns at
        // once. If the queue stops by itself with Next at 3 of 5 files, files 3 and 4 are then
        // told as not probed.
        Running = false;
        // A tool that could not start ends the queue early: the files after it were not probed.
        if (!Aborted && !TInterrupt::Instance()->Received())
            while (Next < Files.size())
                Tell(Next, false, {}, QStringLiteral("not probed"));
        Done();
    }
};

TSourceProbe::TSourceProbe(const TCliEnvironment& env, TCliReporter& reporter) : F(std::make_unique<TState>(env))
{
    const TSettingsOptions settings =
        LoadSettingsOptions(TIniFile(env.InfoFile()).Load(), DefaultSettingsOptions(QThread::idealThreadCount()));
    TProbeQueue& queue = F->Queue;
    // A tool's start costs far more than a file (about 0.2 s against 2 ms here), and nothing converts
    // before the first group is known: groups as large as they go from the start.
    queue.SetFirstGroupSize(TProbeQueue::MaxGroupSize);
    queue.SetLanguages({settings.DefaultAudioLanguage, settings.DefaultSubtitleLanguage});
    // The handlers keep this raw pointer. Their context is the queue inside the same state, so
    // they are disconnected when the state is destroyed.
    TState* f = F.get();
    QObject::connect(&queue, &TProbeQueue::ItemReady, &queue,
                     [f](int i, const TFileInfoItem& item) { f->Tell(i, true, item, {}); });
    QObject::connect(&queue, &TProbeQueue::FileDropped, &queue, [f](int i, const QString&, const QString& line) {
        f->Tell(i, false, {}, line.isEmpty() ? QStringLiteral("not a file") : line);
    });
    QObject::connect(&queue, &TProbeQueue::ProbeError, &queue,
                     [f](int i, const QString&, const QString& message) { f->Tell(i, false, {}, message); });
    // A warning is no outcome: it leaves Next alone and goes straight to the reporter, which must
    // outlive the probe.
    QObject::connect(&queue, &TProbeQueue::ProbeWarning, &queue, [&reporter](int, const QString& path, const QString& message) {
        reporter.Note(path + QStringLiteral(": ") + message);
    });
    QObject::connect(&queue, &TProbeQueue::Finished, &queue, [f] { f->End(); });
    QObject::connect(TInterrupt::Instance(), &TInterrupt::Interrupted, &queue, [f] { f->Queue.Abort(); });
}

// Defined here because unique_ptr needs the complete TState to delete it, and the header only
// declares that type.
TSourceProbe::~TSourceProbe() = default;

void TSourceProbe::Start(const QStringList& files, std::function<void(int, const TProbed&)> each,
                         std::function<void()> done)
{
    F->Files = files;
    F->Next = 0;
    F->Aborted = false;
    F->Each = std::move(each);
    F->Done = std::move(done);
    F->Running = true;
    if (TInterrupt::Instance()->Received()) {
        F->End();
        return;
    }
    F->Adding = true;
    F->Queue.Add(files);
    F->Adding = false;
    // When the queue has nothing left to do after Add, an End raised during Add was held back, so
    // it is made up for here; otherwise done would not be called.
    if (!F->Queue.IsBusy())
        F->End();
}

void TSourceProbe::Abort()
{
    // Set before the queue is stopped, so that an End raised during the stop does not tell the
    // remaining files as "not probed".
    F->Aborted = true;
    F->Queue.Abort();
    F->End();
}

bool TSourceProbe::IsBusy() const
{
    return F->Running;
}

QList<TProbed> ProbeFiles(const TCliEnvironment& env, const QStringList& files, TCliReporter& reporter,
                          bool* interrupted)
{
    QList<TProbed> probed;
    TSourceProbe probe(env, reporter);
    QEventLoop loop;
    probe.Start(
        files, [&](int, const TProbed& p) { probed << p; }, [&] { loop.quit(); });
    // Start may already have called done. A quit before exec has no effect, so entering the loop
    // then would wait forever.
    if (probe.IsBusy())
        loop.exec();
    *interrupted = TInterrupt::Instance()->Received();
    return probed;
}

} // namespace durivo::cli
