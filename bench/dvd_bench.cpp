// Ripping one DVD title through the rip process against the same MEncoder command run bare, alternating,
// in one run. Prints the median wall times and their ratio.
//   bench_dvd_bench [rounds]
#include "../tests/integration/dvdgen.h"

#include "core/dvd/dvdcommandline.h"
#include "core/dvd/dvdreader.h"
#include "core/dvd/dvdripprocess.h"
#include "core/tools/commandline.h"
#include "core/tools/tooladapter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace durivo;

namespace {

// Times the rip of one DVD title through TDVDRipProcess and through a plain QProcess, so the ratio
// shows what the rip process adds. A generated DVD folder is read first, its first title becomes a
// job through BuildDVDJob, and the first step of that job supplies the arguments of the bare
// command. Each round runs both sides in turn, so a slow change in machine load falls on both, and
// the medians keep one slow round from deciding the result.
double Median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number and qMax lifts that to 1, so "abc" and "-3" both
    // mean one round.
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 7;
    const QString program = QStringLiteral(DURIVO_PROGRAM_DIR);
    QTemporaryDir dir;
    QString errors;
    if (!dvdgen::MakeDvdFolder(dir.path(), &errors)) {
        fprintf(stderr, "%s\n", qPrintable(errors));
        return 1;
    }
    const QString dvd = dir.path() + QStringLiteral("/DVD");
    TDVDReader reader;
    QEventLoop loop;
    QObject::connect(&reader, &TDVDReader::Finished, &loop, &QEventLoop::quit);
    reader.Read(dvd, program + QStringLiteral("/MEncoder/mplayer"));
    loop.exec();
    if (reader.Titles().isEmpty())
        return 1;

    TOptionsSnapshot o;
    o.Main.OutputFolder = dir.path();
    o.Codec.SampleRate = srSameAsSource;
    TDVDRipChoices c;
    c.DVDFolder = dvd;
    c.TitleIndex = 0;
    c.Title = reader.Titles().first();
    c.AudioIndex = 0;
    c.DisableSubtitle = true;
    c.OutputName = QStringLiteral("rip");
    TDVDEnvironment env;
    env.AppDataFolder = dir.path() + u'/';
    env.TempFolder = dir.path() + u'/';
    env.ProcessorCount = 2;
    env.Tools = { program + "/FFmpeg/ffmpeg", program + "/MEncoder/mencoder", program + "/MP4Box", program + "/dvdrenametool" };
    const TDVDJob job = BuildDVDJob(o, c, env, {}, 1);

    // The bare side: the very argv the runner starts, at the same idle priority.
    const TDVDStep& step = job.Steps.first();
    const TAdaptedArguments adapted { step.Arguments, step.IdlePriority };
    QList<double> ours, bare;
    TDVDRipProcess rip;
    rip.SetFFmpegPath(env.Tools.FFmpeg);
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        rip.ResetValues();
        rip.AddJob(job);
        QEventLoop wait;
        // wait lives for one round and Qt drops the connection with it, so the reused rip object
        // does not signal a loop that is gone.
        QObject::connect(&rip, &TTaskRunner::Finished, &wait, &QEventLoop::quit);
        rip.Start();
        wait.exec();
        ours << t.elapsed();
        if (rip.FailureCount() != 0) {
            fprintf(stderr, "rip failed: %s\n", qPrintable(rip.JobError(0)));
            return 1;
        }

        t.restart();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("nice"), QStringList { QStringLiteral("-n"), QStringLiteral("19"), env.Tools.MEncoder } + adapted.Arguments);
        // The -1 lifts QProcess's default limit of 30 seconds, which would cut the measurement of
        // a longer rip short.
        p.waitForFinished(-1);
        p.readAll();
        bare << t.elapsed();
    }
    const double a = Median(ours), b = Median(bare);
    printf("DVD title rip (%d rounds): rip process %.0f ms, bare MEncoder %.0f ms, ratio %.3f\n", rounds, a, b, b > 0 ? a / b : 0);
    return 0;
}
