/*
 * Reads the console lines of the video downloader and turns them into format tables, names,
 * subtitle languages, playlist entries, error texts and percentages. The parsers share the notice
 * test, so that warnings and errors are not mistaken for answers, and report a missing answer
 * through an empty or default result. Link and file name checks for text that comes from outside
 * live here too, as does the detection of an image's type from its first bytes. Apart from
 * TImageType, which opens a file, the code works purely on the strings it is given.
 */
#include "downloadparsers.h"

#include <QFile>
#include <QUrl>

namespace durivo {

namespace {

// Expects a line already trimmed; leading blanks would hide the mark.
bool IsNoticeLine(const QString& trimmed)
{
    return trimmed.startsWith(QLatin1String("WARNING:"), Qt::CaseInsensitive)
           || trimmed.startsWith(QLatin1String("ERROR:"), Qt::CaseInsensitive);
}

// A status line of the downloader ("[info] ...", "[generic] ...").
bool IsStatusLine(const QString& trimmed)
{
    // A position above 1 asks for at least one character between the brackets, so "[]" does not
    // count.
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.indexOf(QLatin1Char(']')) > 1;
}

} // namespace

// Works in two passes: find the header, then read the rows below it. "137 mp4 1920x1080 DASH
// video" gives code "137", description "MP4, 1920X1080, DASH, VIDEO" and extension ".MP4".
TFormatTable ParseFormatTable(const QStringList& lines)
{
    static const QString kHeader = QStringLiteral("format code  extension  resolution note");
    TFormatTable table;
    int i = 0;
    for (; i < lines.size(); ++i) {
        // Text after the header on the same line is ignored, but the spacing inside the header
        // must match exactly.
        if (lines.at(i).left(kHeader.size()).trimmed() == kHeader) {
            table.HeaderFound = true;
            break;
        }
    }
    if (!table.HeaderFound)
        return table;
    for (++i; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('-')))
            continue;
        // Later status and notice lines are not formats.
        if (IsStatusLine(line) || IsNoticeLine(line))
            continue;
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;
        const QString code = words.takeFirst();
        // Commas standing alone would otherwise be doubled by the join below.
        words.removeAll(QStringLiteral(","));
        table.Codes << code;
        table.Descriptions << words.join(QStringLiteral(", ")).trimmed().toUpper();
    }
    for (const QString& description : std::as_const(table.Descriptions))
        table.OutExt << QLatin1Char('.') + description.section(QLatin1Char(','), 0, 0).trimmed();
    return table;
}

QString ParseFileName(const QStringList& lines)
{
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || IsNoticeLine(trimmed))
            continue;
        // A dot counts as the start of an extension just when it follows the last separator:
        // "clip.mp4" becomes "clip", while the dot in "v1.2/clip" leaves the text whole.
        const int separator = qMax(trimmed.lastIndexOf(QLatin1Char('/')), trimmed.lastIndexOf(QLatin1Char(':')));
        const int dot = trimmed.lastIndexOf(QLatin1Char('.'));
        return dot > separator ? trimmed.left(dot) : trimmed;
    }
    return QString();
}

QStringList ParseSubtitles(const QStringList& lines)
{
    static const QString kMark = QStringLiteral("Available subtitles for video:");
    QStringList items;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        const int at = trimmed.indexOf(kMark, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        const QString rest = trimmed.mid(at + kMark.size());
        if (rest.contains(QLatin1String(kNoSubtitles)))
            continue;
        // Assigned, not appended, so the last matching line wins.
        items = rest.split(QLatin1Char(','));
    }
    // The entry for no subtitles comes first even when nothing was found, so the list is not empty
    // and index 0 means none.
    QStringList result { QString::fromLatin1(kNoSubtitles) };
    for (const QString& item : std::as_const(items))
        if (!item.trimmed().isEmpty())
            result << item.trimmed().toUpper();
    return result;
}

QStringList ParsePlaylist(const QStringList& lines)
{
    QStringList entries;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        // Lines of three characters or fewer are too short to be taken as entries.
        if (trimmed.size() > 3 && !IsNoticeLine(trimmed))
            entries << trimmed;
    }
    return entries;
}

QString PlaylistEntryLink(const QString& entry, const QString& watchPrefix)
{
    return IsDownloadableLink(entry) ? entry : watchPrefix + entry;
}

QString DownloaderError(const QStringList& lines)
{
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        // Case matters here, unlike in IsNoticeLine; 6 is the length of the mark.
        if (trimmed.startsWith(QLatin1String("ERROR:")))
            return trimmed.mid(6).trimmed();
    }
    return QString();
}

int DownloadPercentage(const QString& line)
{
    // Positions count from 1, so 0 means not found. For "[download]  45.3%", a is 1 and b is 17;
    // four characters from index 10 give "  45". The length leaves out the two characters before
    // the percent sign, which relies on one decimal digit.
    const int a = int(line.indexOf(QLatin1String("[download] "))) + 1;
    const int b = int(line.indexOf(QLatin1Char('%'))) + 1;
    if (a == 0 || b == 0 || b - a - 12 <= 0)
        return 0;
    bool ok = false;
    const int value = line.mid(a + 9, b - a - 12).trimmed().toInt(&ok);
    return ok ? qBound(0, value, 100) : 0;
}

bool IsDownloadableLink(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

// The order matters: characters are replaced first, then blanks are collapsed, and the leading
// marks go last, once they are really in front. "../a" becomes ".._a" and then "_a".
QString SafeDownloadFileName(const QString& name)
{
    QString safe;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            safe += QLatin1Char('_');
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            safe += QLatin1Char(' ');
        else
            safe += c;
    }
    safe = safe.simplified();
    while (!safe.isEmpty() && (safe.front() == QLatin1Char('-') || safe.front() == QLatin1Char('.')
                               || safe.front() == QLatin1Char(' ')))
        safe.remove(0, 1);
    if (safe.size() > 200)
        safe.truncate(200);
    // Cutting at 200 may leave a blank at the end.
    safe = safe.trimmed();
    return safe.isEmpty() ? QStringLiteral("video") : safe;
}

TImageType::TImageType(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The longest signature tested below has four bytes, so eight are enough; a file that cannot
    // be opened or is too short leaves the type empty.
    const QByteArray head = file.read(8);
    if (head.size() < 5)
        return;
    if (head.startsWith("\xFF\xD8\xFF"))
        FImageType = QStringLiteral(".jpg");
    else if (head.startsWith("GIF"))
        FImageType = QStringLiteral(".gif");
    else if (head.startsWith("\x89PNG"))
        FImageType = QStringLiteral(".png");
    else if (head.startsWith("BM"))
        FImageType = QStringLiteral(".bmp");
    else if (head.startsWith("II*"))
        FImageType = QStringLiteral(".tiff");
}

} // namespace durivo
