#pragma once
#include "downloadparsers.h"
#include "videoinfoextractor.h"

#include "core/engine/job.h"

#include <QList>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace durivo {

// One entry of the download list.
class TDownloadItem {
public:
    QString Link;
    QStringList Formats; // descriptions, upper case
    int FormatIndex = -1;
    QStringList FormatIntegers; // codes, index-aligned with Formats
    QStringList OutputExtensions;
    int OutputExtensionIndex = 0;
    QStringList Subtitles; // index 0 = "Do not download subtitles"
    int SubIndex = -1;
    QString ImagePath;
    QString OutputFileName; // no folder, no extension; safe as one file name
    TLinkType LinkType = TLinkType::general;

    QString SelectedFormat() const;
    QString SelectedCode() const;
    // The lower-case language of the subtitle choice; empty for "Do not download subtitles".
    QString SubtitleLanguage() const;
    // OutputFileName + DownloadedExtension() ("name.mp4").
    QString DownloadedFileName() const;
    // "." + the lower-case extension of the selected format (".mp4").
    QString DownloadedExtension() const;
};

// The first description that holds the preferred text (case ignored); the last one when none does.
int PreferredFormatIndex(const QStringList& descriptions, const QString& preferred);
// An entry from an inspected link.
TDownloadItem MakeDownloadItem(const TYouTubeVideoInfoExtractor& inspector, const QString& preferredFormat);

// A download row's console command (a download, a mux, a rename, a conversion, ...).
using TDownloadCommand = TJob;

// The download conversion: FFmpeg's argument text converting input into a file of outputFolder
// (outputFile receives its path, which must be free on disk and not in taken, the outputs other rows of
// the run have reserved). Empty text: no conversion.
using TDownloadConversion = std::function<QString(const QString& input, const QString& outputFolder,
                                                  const QSet<QString>& taken, QString* outputFile)>;

struct TOptionsSnapshot;
// The conversion with the codecs of options (copied): the output goes to a free name in the output folder.
TDownloadConversion DownloadConversion(const TOptionsSnapshot& options);
// The main window's codecs can convert a download: not both "None", and not audio "Direct copy" with
// video "Direct copy" or "None".
bool DownloadCodecsUsable(const TOptionsSnapshot& options);

// What the downloader embeds in a download, or does to it.
struct TDownloadExtras {
    bool Metadata = false;  // title, uploader, date, description and chapters
    bool Thumbnail = false; // as cover, where the container takes one
    bool Subtitles = false; // the row's subtitles, where the container holds them
    int SponsorBlock = 0;   // TSponsorBlock: segments marked as chapters or removed

    friend bool operator==(const TDownloadExtras&, const TDownloadExtras&) = default;
};

struct TDownloadRunOptions {
    QString OutputFolder; // {out}, without a trailing separator
    QString TempFolder;
    QString LogFolder; // the run's command lines go to "cmd.txt" here; empty: not written
    QString YoutubedlPath;
    QString FFmpegPath;
    QString Mp4BoxPath;
    QString RenamePath;
    bool DashPairing = true;
    bool ConvertDownloaded = false;
    bool CodecCombinationUsable = true;
    bool DontDownloadAgain = true;
    // A failed row's unfinished files (downloaded halves, partial downloads, conversion outputs) are
    // deleted; a stopped row keeps its downloads for a later run to continue from.
    bool DeleteUnfinished = true;
    int ProcessCount = 1; // 1 to 8
    TUserPass Login;
    QString ArchiveFile;        // links downloaded before are not fetched again; empty: no archive
    qint64 RateLimit = 0;       // bytes per second for the whole run, shared by its downloads; 0: none
    QString CookiesFromBrowser; // "BROWSER" or "BROWSER:PROFILE"; empty: no cookies
    TDownloadExtras Extras;
    TDownloadConversion Conversion; // empty: downloaded videos are not converted
    std::function<bool(const QString&)> HasAudio; // empty: the media-information library decides
};

struct TRenameList {
    QString Path;
    QStringList Lines;
};

// Every tool of a row writes under the unfinished name of the row's file (UnfinishedName); the files
// get their final names once the row's last command is done and they pass their check.
struct TDownloadPlan {
    QList<QList<TDownloadCommand>> Processes; // ProcessCount queues
    QList<TRenameList> RenameLists;
    QStringList FilesToCheck; // final names
    QList<int> FileRows; // the row of each file to check
    QHash<QString, QString> ConvertedFrom; // converted file -> the download it was made from
    QList<int> SkippedRows;
    QStringList RowNames; // each row's file name in this run, without extension
    // Each row's downloaded file, final name ("/out/Downloaded/name.mp4"). What else the downloader
    // writes beside it (subtitles) starts with its unfinished name's stem (DownloadStem).
    QStringList RowFiles;
    QStringList LogLines;
    // Each row's working copy of the archive (the downloader records into it; it is merged into
    // ArchiveFile when the row's files passed their check). Empty without an archive.
    QStringList RowArchives;
    int QueuedCount = 0;
};

// What a row shows, and the reason of its result, when the archive holds its link.
inline constexpr char kAlreadyDownloaded[] = "Already downloaded";
// The downloader's line for a link its archive holds.
bool IsArchivedLine(const QString& line);
// The archive of an output folder: "/out/Downloaded/.download-archive.txt".
QString DefaultArchiveFile(const QString& outputFolder);
// Appends the lines of rowArchive that archive lacks; false with *error when it cannot be written.
bool MergeArchive(const QString& rowArchive, const QString& archive, QString* error);
// "200K", "1.5M", "204800" (bytes; K and M are 1024 and 1024*1024) -> bytes per second; 0 when malformed.
qint64 ParseRate(const QString& text);
// "BROWSER[:PROFILE]" for a browser the downloader knows; empty otherwise (the reason in *error).
QString CookieOption(const QString& browser, const QString& profile, QString* error = nullptr);
// A download command's rate: the argument after "--limit-rate" (and the command text) becomes bytes.
void SetRateArgument(TDownloadCommand* command, qint64 bytes);

// What "Update video downloader" tells: the downloader belongs to the system's packages.
QString VideoDownloaderUpdateText();
// True when the file holds at least one audio stream (the media-information library's audio "Count").
bool FileHasAudio(const QString& path);
// "/out/Downloaded/name.mp4" -> "/out/Downloaded/.name.unfinished": the downloader's output template
// of the row without ".%(ext)s".
QString DownloadStem(const QString& file);
// The commands of every row, dealt round-robin over the processes. Rows of the same file name get
// names of their own within the run ("name", "name_1", ...), as do their converted outputs.
TDownloadPlan PlanDownloadRun(const QList<TDownloadItem>& items, const TDownloadRunOptions& options);
// Writes the rename lists (UTF-8 with byte-order mark); false with the failing path in error.
bool WriteRenameLists(const TDownloadPlan& plan, QString* error);
// "cmd.txt" lines of a plan: "Download process" k ": " and then every command line of that process.
QStringList DownloadCommandFileLines(const TDownloadPlan& plan);

} // namespace durivo
