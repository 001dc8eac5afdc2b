// The video downloader's answers: format table, file name, subtitle list, playlist entries, error
// lines and "[download]" progress lines; and the names and links a web page supplies.
#include "fuzztext.h"

#include "core/download/downloadparsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = fuzz::Lines(data, size);
    const durivo::TFormatTable table = durivo::ParseFormatTable(lines);
    FUZZ_CHECK(table.Codes.size() == table.Descriptions.size());
    FUZZ_CHECK(table.OutExt.size() == table.Descriptions.size());
    durivo::ParseFileName(lines);
    const QStringList subtitles = durivo::ParseSubtitles(lines);
    FUZZ_CHECK(!subtitles.isEmpty() && subtitles.first() == QLatin1String(durivo::kNoSubtitles));
    for (const QString& entry : durivo::ParsePlaylist(lines))
        durivo::PlaylistEntryLink(entry, QStringLiteral("https://example.invalid/watch?v="));
    durivo::DownloaderError(lines);
    for (const QString& line : lines) {
        const int percent = durivo::DownloadPercentage(line);
        FUZZ_CHECK(percent >= 0 && percent <= 100);
        durivo::IsDownloadableLink(line);
        // The name becomes one file inside the output folder, written to disk as UTF-8.
        const QString name = durivo::SafeDownloadFileName(line);
        FUZZ_CHECK(!name.isEmpty() && name.size() <= 200);
        FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
        FUZZ_CHECK(!name.startsWith(QLatin1Char('-')) && !name.startsWith(QLatin1Char('.')));
        for (const QChar c : name)
            FUZZ_CHECK(c.category() != QChar::Other_Control);
        FUZZ_CHECK(QString::fromUtf8(name.toUtf8()) == name);
    }
    return 0;
}
