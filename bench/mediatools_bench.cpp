// Each media tool's run (the checked tool run with its jobs) against the same command lines run bare
// (QProcess, one after the other, no check), alternating, in one session.
//
//   bench_mediatools_bench PROGRAM_FOLDER WORK_FOLDER [runs]
//
// Makes its media in WORK_FOLDER and prints per tool "tool=T tool_ms=A bare_ms=B ratio=R" (medians).
#include "core/engine/encodejob.h"
#include "core/mediatools/toolcommands.h"
#include "core/mediatools/toolfragments.h"
#include "core/mediatools/toolrun.h"
#include "core/tools/commandline.h"
#include "core/tools/mediainfo.h"
#include "core/tools/tooladapter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>

using namespace durivo;

namespace {

// Measures what TToolRun costs over starting the same programs directly. FFmpeg first makes a
// ten-second clip, a song and a still, then the command builders fill one TCase per tool, and each
// case is timed alternately through RunTool and RunBare. Both sides take their command lines from
// the same Jobs list, so they cannot drift apart, while the check and the temporary files go to
// TToolRun alone.
struct TCase {
    QString Name;
    // The order matters: the second dub job reads the file that the first one writes.
    QList<TEncodeJob> Jobs;
    TToolResultCheck Check;
    // RunBare does not look at these, so the bare side leaves the files in the work folder.
    QStringList Temps;
};

// Merging the channels and reading them at the end keeps the tool's messages off the console. A
// crash counts as failure even when the exit code reads 0.
bool RunQuiet(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(-1);
    p.readAll();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

qint64 RunTool(const TCase& c)
{
    TToolRun run;
    QEventLoop loop;
    QObject::connect(&run, &TToolRun::Finished, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    run.Start(c.Jobs, c.Check, c.Temps);
    // A run that is already over has sent its Finished signal, and a loop entered after that would
    // never be told to quit.
    if (run.IsRunning())
        loop.exec();
    const qint64 ms = t.elapsed();
    // A failure is only reported on stderr; its time is still returned and enters the median.
    if (run.FailureCount() > 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(c.Name), qPrintable(run.FailureText()));
    return ms;
}

// Each job is waited for before the next starts, so the result is the sum of the jobs' times with
// process start-up included.
qint64 RunBare(const TCase& c)
{
    QElapsedTimer t;
    t.start();
    for (const TEncodeJob& job : c.Jobs)
        RunQuiet(job.ProcessPath, job.Arguments);
    return t.elapsed();
}

// The list is taken by value, so sorting leaves the caller's order alone. With an even count the
// upper middle value is returned: 10, 20, 30, 40 gives 30.
qint64 Median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// The builders return a command as text; PlannedJob makes the job from it, and RunBare later reads
// ProcessPath and Arguments from that job.
TEncodeJob Job(const QString& program, TProcessType type, const QString& command, const QString& output)
{
    TEncodeJob job = PlannedJob(program, command);
    job.ProcessType = type;
    job.SourceFileName = QStringLiteral("source");
    job.EncodingOutputFilePath = output;
    return job;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_mediatools_bench PROGRAM_FOLDER WORK_FOLDER [runs]\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QDir work(QString::fromLocal8Bit(argv[2]));
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
    const QString ffmpeg = program + QStringLiteral("/FFmpeg/ffmpeg");
    const QString convert = program + QStringLiteral("/convert");
    TMediaInfoLibrary::Load(program + QStringLiteral("/libmediainfo.so.0"));
    QDir().mkpath(work.path());

    const QString video = work.filePath(QStringLiteral("video.mp4"));
    const QString song = work.filePath(QStringLiteral("song.mp3"));
    const QString still = work.filePath(QStringLiteral("still.png"));
    const QString frames = work.filePath(QStringLiteral("frames"));
    QDir().mkpath(frames);
    // The lavfi inputs are generated by FFmpeg itself, so no sample media is needed, and -y lets a
    // second session reuse the work folder without a question about overwriting.
    RunQuiet(ffmpeg, { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=10", "-f", "lavfi",
                       "-i", "sine=duration=10", "-c:v", "mpeg4", "-c:a", "aac", video });
    RunQuiet(ffmpeg, { "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=10", "-c:a", "libmp3lame", song });
    RunQuiet(ffmpeg, { "-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=320x240", "-frames:v", "1", still });

    TOptionsSnapshot o;
    o.Main.VideoCodec = vcMpeg4;
    o.Main.AudioCodec = acMp3;
    o.Main.Container = ctAVI;
    o.Main.OutputFolder = work.path();
    o.Codec.VideoSize = vsOriginal;

    QList<TCase> cases;
    {
        TGifRequest r;
        r.Source = video;
        r.Destination = work.filePath(QStringLiteral("out.gif"));
        r.FramesFolder = frames;
        r.DurationMs = 4000;
        TCase c { QStringLiteral("gif"),
                  { Job(ffmpeg, TProcessType::ffmpeg, GifExtractCommand(r), QString()),
                    Job(convert, TProcessType::imagemagick, GifConvertCommand(r), r.Destination) },
                  {}, {} };
        c.Check = GifResultCheck(r);
        cases << c;
    }
    {
        const QString out = work.filePath(QStringLiteral("marked.avi"));
        TCase c { QStringLiteral("watermark"),
                  { Job(ffmpeg, TProcessType::ffmpeg, WatermarkCommand(video, still, 8, "0", "0", out, o), out) }, {}, {} };
        c.Check.Output = out;
        // Equals the ten seconds of the generated clip; change the duration above and the expected
        // lengths have to follow.
        c.Check.ExpectedMs = 10000;
        c.Check.NeedsVideo = true;
        cases << c;
    }
    {
        const QString temp = work.filePath(QStringLiteral("dub-temp.mkv"));
        const QString out = work.filePath(QStringLiteral("dubbed.mkv"));
        // The first command writes temp from the clip, the second combines temp with the song into
        // out. Only out is checked, and temp is handed over as a temporary file.
        TCase c { QStringLiteral("dub"),
                  { Job(ffmpeg, TProcessType::ffmpeg, DubStripCommand(video, temp), temp),
                    Job(ffmpeg, TProcessType::ffmpeg, DubMuxCommand(song, temp, 4, out), out) },
                  {}, { temp } };
        c.Check.Output = out;
        c.Check.ExpectedMs = 10000;
        c.Check.NeedsVideo = c.Check.NeedsAudio = true;
        cases << c;
    }
    {
        const QString out = work.filePath(QStringLiteral("still.avi"));
        TCase c { QStringLiteral("image+audio"),
                  { Job(ffmpeg, TProcessType::ffmpeg, ImageAudioCommand(still, song, "00:00:10.000", out, o), out) }, {}, {} };
        c.Check.Output = out;
        c.Check.ExpectedMs = 10000;
        c.Check.NeedsVideo = c.Check.NeedsAudio = true;
        cases << c;
    }

    for (const TCase& c : cases) {
        QList<qint64> tool, bare;
        RunTool(c); // warm the caches for both sides
        for (int i = 0; i < runs; ++i) {
            tool << RunTool(c);
            bare << RunBare(c);
        }
        const qint64 a = Median(tool), b = Median(bare);
        // A ratio above 1 means the tool run was slower: 1050 ms against 1000 ms prints 1.050. A
        // bare median of 0 prints 0.000 instead of dividing.
        std::printf("tool=%s tool_ms=%lld bare_ms=%lld ratio=%.3f\n", qPrintable(c.Name), a, b, b > 0 ? double(a) / b : 0.0);
        // Piped output is buffered in blocks, so without the flush a finished tool's line could
        // stay unseen while the next one runs.
        std::fflush(stdout);
    }
    return 0;
}
