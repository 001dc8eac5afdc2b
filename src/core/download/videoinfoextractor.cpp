/*
 * Asks the command-line downloader about one link and keeps the parsed answers. Start launches
 * separate queries for formats, thumbnail, file name and subtitles, while GetPlayListInfo launches
 * a single one for a playlist's ids. Each query has its own runner and its own Done method, which
 * parses the output, marks its status done and emits Changed, in whatever order the queries end. A
 * listener therefore has to test LinkInspected or PlaylistStatus after each Changed. Cookies must
 * be set before either start call, because Run adds them to the command line.
 */
#include "videoinfoextractor.h"

#include "core/tools/commandline.h"
#include "core/tools/consolerunner.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUuid>

namespace durivo {

namespace {

// Limits a query to one video even when the link also names a playlist. The leading blank lets it
// be appended straight to other options.
const char* const kSingle = " --no-playlist --playlist-start 1 --playlist-end 1";

QString LinkPart(const QString& link)
{
    // The "--" ends the options, so a link that begins with a dash is still read as a link. It has
    // to stay last in the command line.
    return QStringLiteral(" -- ") + QuotedPath(link);
}

} // namespace

QProcessEnvironment DownloaderEnvironment(const TUserPass& login)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Values inherited from the parent process are removed first; without a login, a leftover one
    // would otherwise reach the downloader.
    environment.remove(QStringLiteral("DURIVO_DOWNLOAD_USER"));
    environment.remove(QStringLiteral("DURIVO_DOWNLOAD_PASSWORD"));
    // The login travels in the environment and so does not show up among the command's arguments.
    if (login.IsSet()) {
        environment.insert(QStringLiteral("DURIVO_DOWNLOAD_USER"), login.UserName);
        environment.insert(QStringLiteral("DURIVO_DOWNLOAD_PASSWORD"), login.Password);
    }
    return environment;
}

QString FormatQueryArguments(const QString& link)
{
    return QStringLiteral("  -s --skip-download -i -F") + QLatin1String(kSingle) + LinkPart(link);
}

QString ThumbnailQueryArguments(const QString& link, const QString& imagePath)
{
    return QStringLiteral("  -s --skip-download -i --write-thumbnail -o ") + QuotedPath(imagePath) + QLatin1Char(' ')
           + QLatin1String(kSingle) + LinkPart(link);
}

QString FileNameQueryArguments(const QString& link)
{
    // The template is filled in by the downloader: uploader "Channel", title "Trip" and extension
    // "mp4" give "Channel - Trip.mp4".
    return QStringLiteral("  -s --skip-download -i") + QLatin1String(kSingle)
           + QStringLiteral(" --get-filename -o \"%(uploader)s - %(title)s.%(ext)s\"") + LinkPart(link);
}

QString SubtitleQueryArguments(const QString& link)
{
    return QStringLiteral("  -s --skip-download -i --list-subs") + QLatin1String(kSingle) + LinkPart(link);
}

QString PlaylistQueryArguments(const QString& link)
{
    // The single-video limits are left out here, as they would cut the list to its first entry.
    return QStringLiteral("  -s --skip-download --get-id") + LinkPart(link);
}

TYouTubeVideoInfoExtractor::TYouTubeVideoInfoExtractor(const QString& URL, const QString& YouTube_dlPath,
                                                       const QString& TempFolder, const TUserPass& UserPass,
                                                       bool DownloadImg, QObject* parent)
    : QObject(parent), FURL(URL), FYouTube_dlPath(YouTube_dlPath), FTempFolder(TempFolder), FPass(UserPass),
      FDownloadImg(DownloadImg)
{
    // The runners are made in the body because MakeRunner reads the downloader path and the login,
    // which the initializer list has set by then.
    FFormatProcess = MakeRunner();
    FThumbProcess = MakeRunner();
    FTitleExtractProcess = MakeRunner();
    FPlayListProcess = MakeRunner();
    FSubtitleProcess = MakeRunner();
    connect(FFormatProcess, &TConsoleRunner::Terminated, this, &TYouTubeVideoInfoExtractor::FormatDone);
    connect(FThumbProcess, &TConsoleRunner::Terminated, this, &TYouTubeVideoInfoExtractor::ThumbDone);
    connect(FTitleExtractProcess, &TConsoleRunner::Terminated, this, &TYouTubeVideoInfoExtractor::TitleDone);
    connect(FSubtitleProcess, &TConsoleRunner::Terminated, this, &TYouTubeVideoInfoExtractor::SubtitleDone);
    connect(FPlayListProcess, &TConsoleRunner::Terminated, this, &TYouTubeVideoInfoExtractor::PlayListDone);
    // Holds the "no subtitles" entry until SubtitleDone replaces the list, so it is not empty in
    // the meantime.
    FSubtitles << QString::fromLatin1(kNoSubtitles);
}

TYouTubeVideoInfoExtractor::~TYouTubeVideoInfoExtractor() = default;

TConsoleRunner* TYouTubeVideoInfoExtractor::MakeRunner()
{
    auto* runner = new TConsoleRunner(this);
    // Error messages arrive in the same output as the results, which is where DownloaderError
    // looks for them.
    runner->SetMergedOutput(true);
    runner->SetIdlePriority(true);
    runner->SetExecutable(FYouTube_dlPath);
    runner->SetEnvironment(DownloaderEnvironment(FPass));
    return runner;
}

// The playlist status is left out: a link inspection does not run that query, so waiting for it
// would not end.
bool TYouTubeVideoInfoExtractor::LinkInspected() const
{
    return FFormatStatus == TStatus::stDone && FThumbStatus == TStatus::stDone && FTitleStatus == TStatus::stDone
           && FSubtitleStatus == TStatus::stDone;
}

void TYouTubeVideoInfoExtractor::Run(TConsoleRunner* runner, const QString& arguments)
{
    // The option names the browser and its profile; the cookies themselves stay in the browser's files.
    runner->SetCommandLine(FCookies.isEmpty() ? arguments
                                              : QStringLiteral(" --cookies-from-browser ") + QuoteArgument(FCookies)
                                                    + arguments);
    runner->Run(); // a failed start still ends in Terminated
}

// A text that is not a web link could be read as an option ("--exec=...") or a local file: it is
// never handed to the downloader.
void TYouTubeVideoInfoExtractor::Refuse()
{
    FError = QStringLiteral("'%1' is not an http or https link.").arg(FURL);
    // Marking the playlist status too satisfies both kinds of listener, whichever start call was
    // refused. The format and playlist lists stay empty, so FError is what they can show.
    FFormatStatus = FThumbStatus = FTitleStatus = FSubtitleStatus = FPlayListStatus = TStatus::stDone;
    // Delayed so that the start call returns before the listener hears of the refusal.
    QTimer::singleShot(0, this, &TYouTubeVideoInfoExtractor::Changed);
}

void TYouTubeVideoInfoExtractor::Start()
{
    if (!IsDownloadableLink(FURL)) {
        Refuse();
        return;
    }
    Run(FFormatProcess, FormatQueryArguments(FURL));
    Start2();
    Start3();
    Start4();
}

void TYouTubeVideoInfoExtractor::Start2()
{
    // No Changed is emitted for a thumbnail that is not wanted; the other queries' signals bring
    // the listener to look at the status.
    if (!FDownloadImg) {
        FImageName.clear();
        FThumbStatus = TStatus::stDone;
        return;
    }
    // A fresh UUID keeps inspections that share the temporary folder from writing to the same
    // image.
    FImageName = QDir(FTempFolder).filePath(QUuid::createUuid().toString() + QStringLiteral(".jpg"));
    Run(FThumbProcess, ThumbnailQueryArguments(FURL, FImageName));
}

void TYouTubeVideoInfoExtractor::Start3() { Run(FTitleExtractProcess, FileNameQueryArguments(FURL)); }

void TYouTubeVideoInfoExtractor::Start4() { Run(FSubtitleProcess, SubtitleQueryArguments(FURL)); }

void TYouTubeVideoInfoExtractor::GetPlayListInfo()
{
    if (!IsDownloadableLink(FURL)) {
        Refuse();
        return;
    }
    Run(FPlayListProcess, PlaylistQueryArguments(FURL));
}

// Covers all five runners, whichever start call was used, and leaves the status fields alone.
void TYouTubeVideoInfoExtractor::StopAll()
{
    for (TConsoleRunner* runner :
         { FFormatProcess, FThumbProcess, FTitleExtractProcess, FPlayListProcess, FSubtitleProcess })
        runner->Stop();
}

void TYouTubeVideoInfoExtractor::FormatDone()
{
    FFormatStatus = TStatus::stReading;
    const QStringList lines = FFormatProcess->GetConsoleOutput();
    const TFormatTable table = ParseFormatTable(lines);
    // Without a table header the link type keeps its earlier value.
    if (table.HeaderFound)
        FURLType = TLinkType::general;
    FFormatList = table.Descriptions;
    FFormatInts = table.Codes;
    FOutExt = table.OutExt;
    // An error is looked for only when no format was found, since merged output can hold warnings
    // for a link that worked.
    if (FFormatList.isEmpty())
        FError = DownloaderError(lines);
    FFormatStatus = TStatus::stDone;
    emit Changed();
}

void TYouTubeVideoInfoExtractor::ThumbDone()
{
    FThumbStatus = TStatus::stReading;
    // An image that is not recognised as .jpg is dropped, and the empty name then tells users of
    // this object that there is no thumbnail.
    if (TImageType(FImageName).ImageType() != QLatin1String(".jpg")) {
        QFile::remove(FImageName); // nothing of ours may stay behind under a name we hand out
        FImageName.clear();
    }
    FThumbStatus = TStatus::stDone;
    emit Changed();
}

void TYouTubeVideoInfoExtractor::TitleDone()
{
    FTitleStatus = TStatus::stReading;
    FFileName = ParseFileName(FTitleExtractProcess->GetConsoleOutput());
    // The status turns done only after the result is stored, and Changed follows last, so a
    // listener that sees stDone can read the name.
    FTitleStatus = TStatus::stDone;
    emit Changed();
}

void TYouTubeVideoInfoExtractor::SubtitleDone()
{
    FSubtitleStatus = TStatus::stReading;
    FSubtitles = ParseSubtitles(FSubtitleProcess->GetConsoleOutput());
    FSubtitleStatus = TStatus::stDone;
    emit Changed();
}

void TYouTubeVideoInfoExtractor::PlayListDone()
{
    FPlayListStatus = TStatus::stReading;
    const QStringList lines = FPlayListProcess->GetConsoleOutput();
    FPlayListVideoLinks = ParsePlaylist(lines);
    // An empty list is the sign of failure here; the adder then logs FError beside the link.
    if (FPlayListVideoLinks.isEmpty())
        FError = DownloaderError(lines);
    FPlayListStatus = TStatus::stDone;
    emit Changed();
}

} // namespace durivo
