// Adding files without a window: the probe queue of the source list over many files.
//
//   bench_probe_bench probe PROGRAM_FOLDER FILE...   probes every file through TProbeQueue and prints
//                                                     "files=N added=A dropped=D pool=P ms=T ..." with the
//                                                     processor time of this process and of the tools
//   bench_probe_bench script PROGRAM_FOLDER FILE...  prints a shell script that runs the same two probe
//                                                     commands per file, one after the other
#include "core/media/fileinfoextractor.h"
#include "core/media/probequeue.h"
#include "core/tools/commandline.h"
#include "core/tools/mediainfo.h"
#include "core/tools/tooladapter.h"
#include "core/tools/toolpaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

using namespace durivo;

namespace {

// What the console runner starts for an argument text: the program-name token is dropped and the
// per-tool adapter applied.
QString ShellCommand(const QString& program, const QString& commandLine)
{
    QStringList arguments;
    SplitProgramCommandLine(commandLine, &arguments);
    return ShellQuote(QStringList{program} + AdaptArguments(ToolKindOf(program), arguments).Arguments);
}

// User and system time of this process or of its ended children.
long long CpuMs(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000LL + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

int Script(const TToolPaths& tools, const QStringList& files)
{
    std::printf("#!/bin/sh\n");
    for (const QString& file : files) {
        std::printf("%s </dev/null >/dev/null 2>&1\n",
                    qPrintable(ShellCommand(tools.FFMpegPath, TFileInfoExtractor::FFmpegCommandLine(file))));
        std::printf("TERM=dumb %s </dev/null >/dev/null 2>&1\n",
                    qPrintable(ShellCommand(tools.MPlayerPath, TFileInfoExtractor::MPlayerCommandLine(file))));
    }
    return 0;
}

int Probe(const TToolPaths& tools, const QStringList& files)
{
    // As in the program: the library is there for durations FFmpeg cannot tell.
    TMediaInfoLibrary::Load(tools.MediaInfoPath);
    // DURIVO_PROBE_POOL: another pool size than the program's (for comparing).
    TProbeQueue queue(tools.FFMpegPath, tools.MPlayerPath, qEnvironmentVariableIntValue("DURIVO_PROBE_POOL"));
    int added = 0;
    int dropped = 0;
    QObject::connect(&queue, &TProbeQueue::ItemReady, [&] { ++added; });
    QObject::connect(&queue, &TProbeQueue::FileDropped, [&] { ++dropped; });
    QObject::connect(&queue, &TProbeQueue::ProbeError, [](int, const QString& path, const QString& message) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(message));
    });
    QElapsedTimer clock;
    QObject::connect(&queue, &TProbeQueue::Finished, [&](bool aborted) {
        const qint64 ms = clock.elapsed();
        std::printf("files=%lld added=%d dropped=%d pool=%d ms=%lld self_cpu_ms=%lld tools_cpu_ms=%lld%s\n",
                    static_cast<long long>(files.size()), added, dropped, queue.PoolSize(), static_cast<long long>(ms),
                    CpuMs(RUSAGE_SELF), CpuMs(RUSAGE_CHILDREN), aborted ? " aborted" : "");
        QCoreApplication::exit(aborted ? 1 : 0);
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        queue.Add(files);
    });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4 || (args[1] != QLatin1String("probe") && args[1] != QLatin1String("script"))) {
        std::fprintf(stderr, "usage: %s probe|script PROGRAM_FOLDER FILE...\n", argv[0]);
        return 2;
    }
    const TToolPaths tools = TToolPaths::ForProgramFolder(args[2]);
    const QStringList files = args.mid(3);
    return args[1] == QLatin1String("script") ? Script(tools, files) : Probe(tools, files);
}
