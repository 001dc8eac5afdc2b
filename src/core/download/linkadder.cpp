/*
 * Picks web links out of loose text and inspects them one after another to make download entries.
 * FindLinks sorts words into links and refusals. TLinkAdder queues tasks, and Next and Inspected
 * hand over to each other through the event loop until the queue is empty: Next starts an
 * inspector for one task, Inspected takes its result and schedules Next. FInspector is set only
 * while a task is being read, and FBusy spans the whole batch.
 */
#include "linkadder.h"

#include <QRegularExpression>
#include <QTimer>

namespace durivo {

TFoundLinks FindLinks(const QString& text)
{
    TFoundLinks found;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // The whole line is dropped, links included; a "#" further along a line has no such
        // effect.
        if (line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        for (const QString& word : line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            const QUrl url(word, QUrl::StrictMode);
            const QString scheme = url.scheme().toLower();
            if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
                found.Links << word;
            else
                found.Refused << word + QStringLiteral(": only http and https links are downloaded");
        }
    }
    return found;
}

TFoundLinks FindLinks(const QList<QUrl>& urls, const QString& text)
{
    if (urls.isEmpty())
        return FindLinks(text);
    QStringList lines;
    // Full encoding turns a space inside an address into %20, so the split at blanks does not cut
    // the link in two.
    for (const QUrl& url : urls)
        lines << url.toString(QUrl::FullyEncoded);
    return FindLinks(lines.join(QLatin1Char('\n')));
}

TLinkAdder::TLinkAdder(const QString& youtubedlPath, const QString& tempFolder, QObject* parent)
    : QObject(parent), FYoutubedlPath(youtubedlPath), FTempFolder(tempFolder)
{
}

TLinkAdder::~TLinkAdder()
{
    if (FInspector)
        FInspector->StopAll();
}

void TLinkAdder::AddLinks(const QStringList& links) { Enqueue(links, false); }
void TLinkAdder::AddPlaylists(const QStringList& links) { Enqueue(links, true); }
void TLinkAdder::AddLink(const QString& link) { Enqueue({ link }, false, true); }

void TLinkAdder::Enqueue(const QStringList& links, bool playlist, bool given)
{
    const bool idle = !IsBusy();
    // The counters restart only with a new batch; links added during one raise its total instead.
    if (idle)
        FDone = FTotal = 0;
    for (const QString& line : links) {
        const QString link = line.trimmed();
        if (link.isEmpty())
            continue;
        FQueue.append({ link, playlist, given });
        ++FTotal;
    }
    if (idle && !FQueue.isEmpty()) {
        // Set at once, not in Next, so that a second call before the timer fires sees a busy adder
        // and schedules nothing more. The timer lets the caller return before the first signal
        // comes.
        FBusy = true;
        QTimer::singleShot(0, this, &TLinkAdder::Next);
    }
}

void TLinkAdder::Abort()
{
    FQueue.clear();
    if (FInspector) {
        // The queries end before the inspector goes, so none is left running on its own.
        FInspector->disconnect(this);
        FInspector->StopAll();
        FInspector->deleteLater();
        FInspector = nullptr;
    }
    FBusy = false;
    // Emitted even when nothing was queued, so a caller gets an answer to each Abort.
    emit Finished(true);
}

void TLinkAdder::Next()
{
    // A timer set before an Abort can still fire afterwards. It ends here, either because the
    // adder is idle or because a newer batch already has its inspector.
    if (FInspector || !FBusy)
        return;
    if (FQueue.isEmpty()) {
        FBusy = false;
        emit Finished(false);
        return;
    }
    const TTask task = FQueue.takeFirst();
    FCurrentIsPlaylist = task.Playlist;
    // The login is taken per task, so a change applies from the next inspection on. Playlists get
    // no thumbnail, since only their entries become items.
    FInspector = new TYouTubeVideoInfoExtractor(task.Link, FYoutubedlPath, FTempFolder, FLogin,
                                                FDownloadImages && !task.Playlist, this);
    // Must come before the start calls below, as the inspector puts the cookies into each command
    // line when it runs it.
    FInspector->SetCookiesFromBrowser(FCookies);
    connect(FInspector, &TYouTubeVideoInfoExtractor::Changed, this, &TLinkAdder::Inspected);
    if (task.Playlist) {
        emit Busy(QStringLiteral("Extracting video links from playlist, this may take a while..."));
        FInspector->GetPlayListInfo();
    } else if (task.Given) {
        emit Busy(QStringLiteral("Adding given URL to list..."));
        FInspector->Start();
    } else {
        emit Busy(QStringLiteral("Adding videos to the list...(%1/%2)").arg(FDone + 1).arg(FTotal));
        FInspector->Start();
    }
}

void TLinkAdder::Inspected()
{
    TYouTubeVideoInfoExtractor* inspector = FInspector;
    if (!inspector)
        return;
    // Changed comes after each query of a link, so earlier calls return here until format,
    // thumbnail, title and subtitles are all finished.
    if (FCurrentIsPlaylist ? inspector->PlaylistStatus() != TStatus::stDone : !inspector->LinkInspected())
        return;
    ++FDone;
    if (FCurrentIsPlaylist) {
        const QStringList entries = inspector->PlayListVideoLinks();
        if (entries.isEmpty()) {
            emit Error(QStringLiteral("Could not get any links from playlist."));
            if (!inspector->Error().isEmpty())
                emit LogLine(inspector->URL() + QStringLiteral(": ") + inspector->Error());
        } else {
            emit LogLine(QString());
            emit LogLine(QStringLiteral("Found %1 videos.").arg(entries.size()));
            emit LogLine(QString());
            QList<TTask> links;
            for (const QString& entry : entries)
                links.append({ PlaylistEntryLink(entry, FWatchPrefix), false, false });
            // The entries go ahead of what was waiting, in playlist order. One playlist with 10
            // entries brings the total to 11 with 1 done, so its first video shows as (2/11).
            FQueue = links + FQueue;
            FTotal += int(entries.size());
        }
    } else if (inspector->FormatList().isEmpty()) {
        QString line = QStringLiteral("Unable to add %1. (Couldn't find any formats)").arg(inspector->URL());
        if (!inspector->Error().isEmpty())
            line += QLatin1Char(' ') + inspector->Error();
        emit LogLine(line);
    } else {
        emit ItemAdded(MakeDownloadItem(*inspector, FPreferred));
    }
    if (FInspector != inspector)
        return; // aborted from a handler above
    // This runs inside the inspector's own signal, so deletion waits for the event loop. Clearing
    // the pointer is what lets Next take another task.
    inspector->deleteLater();
    FInspector = nullptr;
    QTimer::singleShot(0, this, &TLinkAdder::Next);
}

} // namespace durivo
