#pragma once
#include <QString>
#include <QStringList>

namespace durivo {

// The answers of the video downloader's queries, read from the console lines it printed.

enum class TLinkType { general, soundcloud };

struct TFormatTable {
    bool HeaderFound = false;
    QStringList Descriptions; // upper case, "MP4, 1920X1080, DASH, VIDEO, ..."
    QStringList Codes; // index-aligned with Descriptions
    QStringList OutExt; // ".MP4" style, index-aligned with Descriptions
};

inline constexpr const char* kNoSubtitles = "Do not download subtitles";

// The table under the "format code  extension  resolution note" header.
TFormatTable ParseFormatTable(const QStringList& lines);
// The name the download will get, without folder and extension; warning and error lines are no names.
QString ParseFileName(const QStringList& lines);
// "Do not download subtitles" followed by the offered languages, upper case.
QStringList ParseSubtitles(const QStringList& lines);
// The playlist's entries: links or ids, one a line; warning and error lines are left out.
QStringList ParsePlaylist(const QStringList& lines);
// The link of a playlist entry: the entry itself when it is an http(s) link, else prefix + entry.
QString PlaylistEntryLink(const QString& entry, const QString& watchPrefix);
// The first ERROR line of a query, without its "ERROR: " mark; empty when there is none.
QString DownloaderError(const QStringList& lines);

// The percentage of a "[download]  45.3% of ..." line (45); 0 for any other line.
int DownloadPercentage(const QString& line);

// True for an http or https link with a host: the only links handed to the downloader.
bool IsDownloadableLink(const QString& link);
// A name a web site supplied, made safe as one file name inside the output folder: no folder
// separators, no control characters, no leading "-" or ".", not empty, at most 200 characters.
QString SafeDownloadFileName(const QString& name);

// ".jpg", ".gif", ".png", ".bmp", ".tiff" by the file's first bytes; empty for anything else or a
// file of fewer than five bytes.
class TImageType {
public:
    explicit TImageType(const QString& path);
    QString ImageType() const { return FImageType; }

private:
    QString FImageType;
};

} // namespace durivo
