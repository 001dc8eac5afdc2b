// The downloader adapter's reading of yt-dlp's JSON (a web page's facts): the format table, the
// subtitle list and the playlist entries it prints, and Durivo's reading of what it printed.
#define main youtubedl_main
#include "programs/youtubedl/main.cpp"
#undef main

#include "fuzztext.h"

#include "core/download/downloadparsers.h"

#include <cstdio>

namespace {

// What the adapter prints while f runs, as lines (its error lines go with them).
template <typename F>
QStringList Printed(F f)
{
    char* buffer = nullptr;
    size_t length = 0;
    FILE* memory = open_memstream(&buffer, &length);
    FILE* savedOut = stdout;
    FILE* savedErr = stderr;
    stdout = memory;
    stderr = memory;
    f();
    stdout = savedOut;
    stderr = savedErr;
    std::fclose(memory);
    const QStringList lines = QString::fromUtf8(buffer, qsizetype(length)).split(QLatin1Char('\n'));
    std::free(buffer);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    Printed([&] { PrintEntries(json); });
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return 0;
    QJsonObject info = document.object();
    bool video = false;
    Printed([&] { video = FirstVideo(info); });
    if (video) {
        const QStringList table = Printed([&] { ListFormats(info); });
        FUZZ_CHECK(durivo::ParseFormatTable(table).HeaderFound);
        const QStringList subtitles = Printed([&] { ListSubtitles(info); });
        FUZZ_CHECK(!durivo::ParseSubtitles(subtitles).isEmpty());
    }
    return 0;
}
