#pragma once
// A DVD title as MPlayer describes it, and the parsers over MPlayer's identify output.
#include <QList>
#include <QString>
#include <QStringList>

namespace durivo {

struct TAudioStream {
    QString Name; // codec, channel layout and language as printed, upper-cased: "AC3 (5.1), EN"
    QString ID;   // MPlayer's audio id ("128"); always digits
    friend bool operator==(const TAudioStream&, const TAudioStream&) = default;
};

struct TSubtitleStream {
    QString Name; // language, upper-cased
    QString ID;   // MPlayer's subtitle id; always digits
    friend bool operator==(const TSubtitleStream&, const TSubtitleStream&) = default;
};

struct TTitle {
    QList<TAudioStream> AudioStreams;       // in MPlayer's order
    QList<TSubtitleStream> SubtitleStreams; // in MPlayer's order
    QStringList Chapters;                   // start of each chapter, "HH:MM:SS.mmm"; chapter n is entry n - 1
    QList<int> ChapterDurations;            // whole seconds, one per entry of Chapters
    QString DurationStr = QStringLiteral("0"); // the length as printed ("5400.280"); "0" until read

    // "HH:MM:SS.mmm"; "00:00:00.000" when the length is no number.
    QString DurationFormatedStr() const;
    // Whole seconds; 0 when the length is no number.
    int DurationInt() const;
};

// The value of the last "ID_DVD_TITLES=" line; 0 when there is none or it is no number.
int ParseTitleCount(const QStringList& lines);
// Length, streams and chapters of title `titleNumber` (1-based) from one identify run of that title.
TTitle ParseTitleInfo(const QStringList& lines, int titleNumber);
// Seconds of "HH:MM:SS.mmm"; 0 for any other text.
int ChapterSeconds(const QString& time);
// Length of each chapter: up to the next chapter's start, the last up to the title's end (never below 0).
QList<int> ChapterDurationsOf(const QStringList& chapters, int titleSeconds);

// Chapters start..end (1-based) of a title. The whole title when both are 0, or when they cover every
// chapter.
struct TChapterRange {
    int Start = 0;
    int End = 0;
    bool IsWholeTitle(const TTitle& title) const;
    // 1 <= Start <= End <= the title's chapter count.
    bool IsValid(const TTitle& title) const;
    // Milliseconds from the start of Start to the start of the chapter after End, or to the title's end;
    // -1 when a time is no number.
    qint64 LengthMs(const TTitle& title) const;
};
// The reason the tools gave for not reading a folder or a title (a "Couldn't open DVD device" or
// "Invalid DVD title number" line); empty when none is found.
QString DVDReadError(const QStringList& lines);

// "Title 2, Duration: 00:00:05.000"
QString TitleCaption(int titleNumber, const TTitle& title);
// base + "_title" + T + "_chapters" + S + "-" + E; base is the folder's last component without its
// extension (empty for a root or a trailing "/").
QString DVDOutputName(const QString& dvdFolder, int titleNumber, int startChapter, int endChapter);

} // namespace durivo
