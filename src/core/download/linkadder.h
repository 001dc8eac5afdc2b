#pragma once
#include "downloaditem.h"
#include "videoinfoextractor.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

namespace durivo {

// Links found in text from anywhere (a drop, a paste of several lines, a text file): every line or
// blank-separated word; lines starting with "#" are skipped. Only http and https links are taken; each
// other text is refused with the reason.
struct TFoundLinks {
    QStringList Links;
    QStringList Refused; // "text: reason"
};
TFoundLinks FindLinks(const QString& text);
// The links of a dragged or pasted selection: its URL list (text/uri-list) when it has one, else its text.
TFoundLinks FindLinks(const QList<QUrl>& urls, const QString& text);

// Turns links and playlists into download entries, one inspection at a time, without blocking: the
// window stays alive and Abort works at any moment (the running queries are stopped first).
class TLinkAdder : public QObject {
    Q_OBJECT
public:
    TLinkAdder(const QString& youtubedlPath, const QString& tempFolder, QObject* parent = nullptr);
    ~TLinkAdder() override;

    void SetLogin(const TUserPass& login) { FLogin = login; }
    void SetDownloadImages(bool on) { FDownloadImages = on; }
    // "BROWSER[:PROFILE]" whose cookies every query sends; empty: none.
    void SetCookiesFromBrowser(const QString& cookies) { FCookies = cookies; }
    void SetPreferredFormat(const QString& text) { FPreferred = text; }
    // Put before a playlist entry that is a bare id.
    void SetWatchPrefix(const QString& prefix) { FWatchPrefix = prefix; }

    // Queues single links (trimmed; empty lines skipped) or playlists; starts when idle.
    void AddLinks(const QStringList& links);
    void AddPlaylists(const QStringList& links);
    // One link given on its own (the link field, "Add a link"): "Adding given URL to list..." while it is read.
    void AddLink(const QString& link);
    // Drops the link being inspected and everything queued; entries already added stay.
    void Abort();
    // From the first queued link until Finished.
    bool IsBusy() const { return FBusy; }

signals:
    void ItemAdded(const TDownloadItem& item);
    void Busy(const QString& text);
    void LogLine(const QString& line);
    // A playlist gave no links ("Could not get any links from playlist.").
    void Error(const QString& text);
    void Finished(bool aborted);

private:
    struct TTask {
        QString Link;
        bool Playlist = false;
        bool Given = false;
    };
    void Enqueue(const QStringList& links, bool playlist, bool given = false);
    void Next();
    void Inspected();

    QString FYoutubedlPath;
    QString FTempFolder;
    TUserPass FLogin;
    QString FCookies;
    bool FDownloadImages = true;
    QString FPreferred;
    QString FWatchPrefix;
    QList<TTask> FQueue;
    QPointer<TYouTubeVideoInfoExtractor> FInspector;
    bool FCurrentIsPlaylist = false;
    bool FBusy = false;
    int FDone = 0;
    int FTotal = 0;
};

} // namespace durivo
