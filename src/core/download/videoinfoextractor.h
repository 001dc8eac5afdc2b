#pragma once
#include "downloadparsers.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace durivo {

class TConsoleRunner;

enum class TStatus { stReading, stDone };

// A login for sites that need one; both empty when none was typed.
struct TUserPass {
    QString UserName;
    QString Password;
    bool IsSet() const { return !UserName.isEmpty() && !Password.isEmpty(); }
};

// The environment the downloader runs in: the login, when set, travels here and never in arguments.
QProcessEnvironment DownloaderEnvironment(const TUserPass& login);

// The argument texts of the inspector's queries (the executable is given separately).
QString FormatQueryArguments(const QString& link);
QString ThumbnailQueryArguments(const QString& link, const QString& imagePath);
QString FileNameQueryArguments(const QString& link);
QString SubtitleQueryArguments(const QString& link);
QString PlaylistQueryArguments(const QString& link);

// Asks the downloader about one link: formats, file name, subtitles and the thumbnail run side by side
// (Start), or the entries of a playlist (GetPlayListInfo). Each query's lines are read when its process
// ends; Changed is emitted whenever a query is done. A link that is not http(s) is never handed over:
// every query is done at once with nothing found and Error says why.
class TYouTubeVideoInfoExtractor : public QObject {
    Q_OBJECT
public:
    TYouTubeVideoInfoExtractor(const QString& URL, const QString& YouTube_dlPath, const QString& TempFolder,
                               const TUserPass& UserPass, bool DownloadImg, QObject* parent = nullptr);
    ~TYouTubeVideoInfoExtractor() override;

    // "BROWSER[:PROFILE]" whose cookies every query sends (before Start); empty: none.
    void SetCookiesFromBrowser(const QString& cookies) { FCookies = cookies; }
    void Start();
    void Start2();
    void Start3();
    void Start4();
    void GetPlayListInfo();
    // Ends every query still running; their statuses turn stDone.
    void StopAll();

    TStatus FormatStatus() const { return FFormatStatus; }
    TStatus ThumbStatus() const { return FThumbStatus; }
    TStatus TitleStatus() const { return FTitleStatus; }
    TStatus PlaylistStatus() const { return FPlayListStatus; }
    TStatus SubtitleStatus() const { return FSubtitleStatus; }
    bool LinkInspected() const;

    const QStringList& FormatList() const { return FFormatList; }
    const QStringList& FormatInts() const { return FFormatInts; }
    const QStringList& OutExt() const { return FOutExt; }
    QString ImageName() const { return FImageName; }
    QString FileName() const { return FFileName; }
    const QStringList& PlayListVideoLinks() const { return FPlayListVideoLinks; }
    const QStringList& Subtitles() const { return FSubtitles; }
    TLinkType LinkType() const { return FURLType; }
    QString URL() const { return FURL; }
    // The downloader's own message when the link could not be read (format or playlist query).
    QString Error() const { return FError; }

signals:
    void Changed();

private:
    TConsoleRunner* MakeRunner();
    void Run(TConsoleRunner* runner, const QString& arguments);
    void Refuse();
    void FormatDone();
    void ThumbDone();
    void TitleDone();
    void SubtitleDone();
    void PlayListDone();

    TConsoleRunner* FFormatProcess;
    TConsoleRunner* FThumbProcess;
    TConsoleRunner* FTitleExtractProcess;
    TConsoleRunner* FPlayListProcess;
    TConsoleRunner* FSubtitleProcess;
    TStatus FThumbStatus = TStatus::stReading;
    TStatus FFormatStatus = TStatus::stReading;
    TStatus FTitleStatus = TStatus::stReading;
    TStatus FPlayListStatus = TStatus::stReading;
    TStatus FSubtitleStatus = TStatus::stReading;
    QString FURL;
    QString FYouTube_dlPath;
    QStringList FFormatList;
    QStringList FFormatInts;
    QString FImageName;
    QString FTempFolder;
    QString FFileName;
    QStringList FOutExt;
    QStringList FPlayListVideoLinks;
    QStringList FSubtitles;
    TLinkType FURLType = TLinkType::general;
    TUserPass FPass;
    QString FCookies;
    bool FDownloadImg = true;
    QString FError;
};

} // namespace durivo
