/*
 * Turns the lines MPlayer prints about a disc into a title's length, streams and chapter starts,
 * and does the time arithmetic on them. The title keeps its times as printed text, and they are
 * converted at each use: to milliseconds for display and chapter ranges, to whole seconds for
 * chapter lengths. Unreadable text gives -1 in the millisecond helpers, which their callers must
 * test for, and counts as 0 where whole seconds are returned.
 */
#include "dvdtitle.h"

#include "core/app/helpers.h"

#include <cmath>
#include <limits>

namespace durivo {

namespace {

// Milliseconds of a length text; -1 when it is no number.
qint64 TextMs(const QString& text)
{
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    if (!ok || seconds < 0 || !std::isfinite(seconds))
        return -1;
    // Far beyond any disc, and still a number of milliseconds a qint64 holds.
    return qint64(std::llround(qMin(seconds, 1e15) * 1000));
}

// Milliseconds of "HH:MM:SS.mmm"; -1 for any other text.
qint64 ChapterMs(const QString& time)
{
    const QString t = time.trimmed();
    // The size is tested first, which keeps the indexes in range. Minutes and seconds may exceed
    // 59: "00:75:00.000" gives 4500000.
    if (t.size() != 12 || t[2] != u':' || t[5] != u':' || t[8] != u'.')
        return -1;
    const QString parts[] = { t.mid(0, 2), t.mid(3, 2), t.mid(6, 2), t.mid(9, 3) };
    for (const QString& part : parts)
        if (!IsStringNumeric(part))
            return -1;
    return ((parts[0].toLongLong() * 60 + parts[1].toLongLong()) * 60 + parts[2].toLongLong()) * 1000
        + parts[3].toLongLong();
}

QString TwoDigits(qint64 value)
{
    // Padding never cuts, so a hundred hours or more show all their digits.
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

QString TTitle::DurationFormatedStr() const
{
    const qint64 t = TextMs(DurationStr);
    if (t < 0)
        return QStringLiteral("00:00:00.000");
    const qint64 s = t / 1000;
    // "5400.280" is 5400280 ms, so s is 5400: 1 hour, 90 % 60 = 30 minutes, 0 seconds and 280 ms,
    // giving "01:30:00.280".
    return TwoDigits(s / 3600) + u':' + TwoDigits(s / 60 % 60) + u':' + TwoDigits(s % 60) + u'.'
        + QString::number(t % 1000).rightJustified(3, u'0');
}

int TTitle::DurationInt() const
{
    const qint64 t = TextMs(DurationStr);
    return t < 0 ? 0 : int(qMin<qint64>(t / 1000, std::numeric_limits<int>::max()));
}

int ParseTitleCount(const QStringList& lines)
{
    static const QString key = QStringLiteral("ID_DVD_TITLES=");
    int count = 0;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (!line.startsWith(key))
            continue;
        bool ok = false;
        const int value = QString(line).remove(key).trimmed().toInt(&ok);
        // A bad value overwrites an earlier good one: a line with 3 followed by a line with "x"
        // gives 0.
        count = ok && value > 0 ? value : 0;
    }
    return count;
}

TTitle ParseTitleInfo(const QStringList& lines, int titleNumber)
{
    TTitle title;
    // The text after the number keeps title 1 from matching the lines of title 10.
    const QString lengthKey = QStringLiteral("ID_DVD_TITLE_%1_LENGTH=").arg(titleNumber);
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(lengthKey)) {
            title.DurationStr = QString(line).remove(lengthKey).trimmed();
            break;
        }
    }
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("audio stream"))) {
            // audio stream: 0 format: ac3 (5.1) language: en aid: 128.
            const QStringList parts = line.split(u':');
            if (parts.size() < 5)
                continue;
            TAudioStream stream;
            // Split at the colons, the sample line gives " ac3 (5.1) language" as part 2, " en
            // aid" as part 3 and " 128." as part 4. Each part ends with the label of the next
            // value, which is removed here, leaving "AC3 (5.1), EN" and the id "128".
            stream.Name = (QString(parts[2]).remove(QLatin1String("language")).trimmed() + QStringLiteral(", ")
                           + QString(parts[3]).remove(QLatin1String("aid")).trimmed())
                              .toUpper()
                              .trimmed();
            stream.ID = QString(parts[4]).remove(u'.').trimmed();
            // The id goes into a command line: only a number is taken.
            if (IsStringNumeric(stream.ID))
                title.AudioStreams << stream;
        } else if (line.startsWith(QLatin1String("subtitle ( sid ):"))) {
            // subtitle ( sid ): 0 language: en
            const QStringList parts = line.split(u':');
            if (parts.size() < 3)
                continue;
            TSubtitleStream stream;
            stream.Name = parts[2].toUpper().trimmed();
            stream.ID = QString(parts[1]).remove(QLatin1String("language")).trimmed();
            if (IsStringNumeric(stream.ID))
                title.SubtitleStreams << stream;
        } else if (line.startsWith(QLatin1String("CHAPTERS:"))) {
            // CHAPTERS: 00:00:00.000,00:00:02.000,00:00:04.000, -- every chapter's start, the first included.
            const QStringList parts = line.mid(9).split(u',');
            // The comma after the last time leaves an empty part, which must not become a chapter.
            for (const QString& part : parts)
                if (!part.trimmed().isEmpty())
                    title.Chapters << part.trimmed();
        }
    }
    // A title of one chapter has no chapter line, only its count.
    const QString countKey = QStringLiteral("ID_DVD_TITLE_%1_CHAPTERS=").arg(titleNumber);
    if (title.Chapters.isEmpty())
        for (const QString& raw : lines)
            if (raw.trimmed() == countKey + u'1') {
                title.Chapters << QStringLiteral("00:00:00.000");
                break;
            }
    // This comes last because it needs both the chapter starts and the length.
    title.ChapterDurations = ChapterDurationsOf(title.Chapters, title.DurationInt());
    return title;
}

int ChapterSeconds(const QString& time)
{
    if (time.size() < 4)
        return 0;
    // The fraction is dropped, not rounded. The eight characters left hold at most six digits
    // besides the colons, so minutes times 60 fit an int and only the hours need 64 bits.
    const QString hms = time.left(time.size() - 4);
    if (hms.size() != 8)
        return 0;
    const QStringList parts = hms.split(u':');
    if (parts.size() != 3)
        return 0;
    auto value = [](const QString& part) { return IsStringNumeric(part) ? part.toInt() : 0; };
    // "999999::.000" has the length too: more hours than an int holds in seconds.
    return int(qMin<qint64>(qint64(value(parts[0])) * 3600 + value(parts[1]) * 60 + value(parts[2]),
                            std::numeric_limits<int>::max()));
}

QList<int> ChapterDurationsOf(const QStringList& chapters, int titleSeconds)
{
    QList<int> durations;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        // Starts at 0, 2 and 4 seconds in a title of 5 seconds give 2, 2 and 1. A last chapter
        // that starts after the title's end gets 0.
        const int end = i + 1 < chapters.size() ? ChapterSeconds(chapters[i + 1]) : titleSeconds;
        durations << qMax(0, end - ChapterSeconds(chapters[i]));
    }
    return durations;
}

bool TChapterRange::IsWholeTitle(const TTitle& title) const
{
    return (Start == 0 && End == 0) || (Start == 1 && End == title.Chapters.size());
}

bool TChapterRange::IsValid(const TTitle& title) const
{
    return Start >= 1 && Start <= End && End <= title.Chapters.size();
}

qint64 TChapterRange::LengthMs(const TTitle& title) const
{
    // The range 0 to 0 means the whole title but is not valid here, so it gives -1 and not the
    // title's length.
    if (!IsValid(title))
        return -1;
    const qint64 start = ChapterMs(title.Chapters[Start - 1]);
    // Chapters[End] is the start of chapter End + 1. With starts at 0, 2 and 4 seconds and a
    // length of 5, chapters 1 to 2 end at 4000 ms, and chapters 2 to 3 end at 5000 ms and last
    // 3000. An unreadable end is -1, below any readable start, so the comparison in the return
    // catches it.
    const qint64 end = End < title.Chapters.size() ? ChapterMs(title.Chapters[End]) : TextMs(title.DurationStr);
    return start < 0 || end < start ? -1 : end - start;
}

QString DVDReadError(const QStringList& lines)
{
    static const char* const kMarks[] = { "Couldn't open DVD device", "Invalid DVD title number", "Can't stat",
                                          "No stream found to handle url" };
    // The marks are the outer loop, so an earlier mark wins even when its line was printed after
    // that of a later one.
    for (const char* mark : kMarks)
        for (const QString& line : lines)
            if (line.contains(QLatin1String(mark)))
                return line.trimmed();
    return {};
}

QString TitleCaption(int titleNumber, const TTitle& title)
{
    return QStringLiteral("Title ") + QString::number(titleNumber) + QStringLiteral(", Duration: ")
        + title.DurationFormatedStr();
}

QString DVDOutputName(const QString& dvdFolder, int titleNumber, int startChapter, int endChapter)
{
    QString last = dvdFolder.section(u'/', -1);
    // Only the text after the last dot goes: "/media/My.Disc" with title 2 and chapters 1 to 5
    // gives "My_title2_chapters1-5".
    const int dot = last.lastIndexOf(u'.');
    if (dot >= 0)
        last = last.left(dot);
    return last + QStringLiteral("_title") + QString::number(titleNumber) + QStringLiteral("_chapters")
        + QString::number(startChapter) + u'-' + QString::number(endChapter);
}

} // namespace durivo
