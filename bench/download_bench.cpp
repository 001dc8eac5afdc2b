// One download through the download run: bench_download_bench LINK FORMAT OUTPUT_FOLDER PROGRAM_FOLDER
// Exits 0 when the download ended without failures.
#include "core/download/downloadrun.h"

#include <QCoreApplication>

using namespace durivo;

// Runs one download on a single TDownloadProcess and turns the run's failure count into the exit
// code: 1 also covers a refused start, 2 a wrong argument count.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // The program name is counted too, so four operands make five.
    if (a.size() != 5)
        return 2;
    TDownloadItem item;
    item.Link = a.at(1);
    item.Formats = { QStringLiteral("MP4, DOWNLOAD") };
    item.FormatIntegers = { a.at(2) };
    item.FormatIndex = 0;
    item.SubIndex = 0;
    item.OutputFileName = QStringLiteral("bench");
    TDownloadRunOptions options;
    options.OutputFolder = a.at(3);
    options.TempFolder = a.at(3);
    options.YoutubedlPath = a.at(4) + QStringLiteral("/youtube-dl/youtube-dl");
    options.FFmpegPath = a.at(4) + QStringLiteral("/FFmpeg/ffmpeg");
    options.DontDownloadAgain = false;
    TDownloadProcess process;
    // run keeps a pointer to process, so process is declared first and is destroyed last.
    TDownloadRun run({ &process });
    QObject::connect(&run, &TTaskRunner::Finished, &app, [](int failures) { QCoreApplication::exit(failures == 0 ? 0 : 1); });
    QString message;
    if (!run.Start({ item }, options, &message))
        return 1;
    return app.exec();
}
