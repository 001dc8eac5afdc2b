// MPlayer's identify output over a DVD folder: title count, a title's streams, length and chapters,
// and the reasons for a failed read.
#include "fuzztext.h"

#include "core/dvd/dvdtitle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = fuzz::Lines(data, size);
    durivo::ParseTitleCount(lines);
    durivo::DVDReadError(lines);
    const int titleNumber = 1 + int(size % 3);
    const durivo::TTitle title = durivo::ParseTitleInfo(lines, titleNumber);
    FUZZ_CHECK(title.Chapters.size() == title.ChapterDurations.size());
    FUZZ_CHECK(title.DurationInt() >= 0);
    title.DurationFormatedStr();
    durivo::TitleCaption(titleNumber, title);
    for (const durivo::TAudioStream& stream : title.AudioStreams)
        FUZZ_CHECK(!stream.ID.isEmpty());
    for (const QString& line : lines)
        durivo::ChapterSeconds(line.trimmed());
    for (const int seconds : durivo::ChapterDurationsOf(lines, title.DurationInt()))
        FUZZ_CHECK(seconds >= 0);
    const durivo::TChapterRange all { 1, int(title.Chapters.size()) };
    FUZZ_CHECK(all.LengthMs(title) >= -1);
    return 0;
}
