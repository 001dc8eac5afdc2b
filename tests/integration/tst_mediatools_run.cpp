// The four media tools run end to end with the real ffmpeg and convert on generated media, and each
// output is checked for what it must hold.

#include "mediagen.h"
#include "../unit/optionsfixture.h"

#include "core/engine/encodejob.h"
#include "core/mediatools/toolcommands.h"
#include "core/mediatools/toolfragments.h"
#include "core/mediatools/toolrun.h"
#include "core/engine/outputnames.h"
#include "core/tools/commandline.h"
#include "core/tools/mediainfo.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace durivo;

namespace {

// Looks first for an executable in the program folder and falls back to the search path, so a
// bundled tool wins over an installed one. When neither exists the result is an empty string, and
// the test fails later when the job is run.
QString Tool(const char* programFolderName, const char* systemName)
{
    const QString inFolder = QStringLiteral(DURIVO_PROGRAM_DIR "/") + QLatin1String(programFolderName);
    return QFileInfo(inFolder).isExecutable() ? inFolder : QStandardPaths::findExecutable(QLatin1String(systemName));
}

QString FFmpeg() { return Tool("FFmpeg/ffmpeg", "ffmpeg"); }

// Output of a program run to its end.
QString Output(const QString& program, const QStringList& arguments)
{
    // The exit code is not looked at: a program that cannot start or prints nothing gives an empty
    // string, which the caller's comparison then has to catch. Trimming drops the last line end,
    // so "20\n20\n" splits into two entries and not three.
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString Probe(const QString& file, const QString& entries, const QString& streams = {})
{
    // Uses the ffprobe of the search path. The csv form with p=0 leaves out the section name, so
    // the values come bare, for example "160,120,yuv420p", and can be compared as one string. A
    // selector such as "a" or "v" limits the answer to streams of that type.
    QStringList args { "-v", "error" };
    if (!streams.isEmpty())
        args << "-select_streams" << streams;
    return Output(QStringLiteral("ffprobe"), args << "-show_entries" << entries << "-of" << "csv=p=0" << file);
}

// H264 and AAC in MP4, no scaling: the options the tool tests encode with.
TOptionsSnapshot Options(const QString& outputFolder)
{
    TOptionsSnapshot o = testing::BaseOptions();
    o.Main.OutputFolder = outputFolder;
    o.Codec.VideoBitrate = QStringLiteral("512");
    o.Codec.AudioBitrate = QStringLiteral("96");
    return o;
}

TEncodeJob Job(const QString& program, TProcessType type, const QString& command, const QString& output)
{
    // An empty `output` marks a job whose result is not the final file, as for the frame
    // extraction before a GIF is put together.
    TEncodeJob job = PlannedJob(program, command);
    job.ProcessType = type;
    job.SourceFileName = QStringLiteral("source");
    job.EncodingOutputFilePath = output;
    return job;
}

// Red, green and blue of one pixel of the frame at `seconds`.
QList<int> Pixel(const QString& video, double seconds, int x, int y, int width)
{
    // The raw frame lives in a folder of its own that is deleted on return, so calls cannot read
    // each other's frame.
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("frame.rgb"));
    // With -ss before -i FFmpeg seeks in the input and then writes a single frame. Raw rgb24 has
    // no header and no padding, just three bytes a pixel, which the offset below relies on.
    if (!mediagen::RunFFmpeg({ "-ss", QString::number(seconds), "-i", video, "-frames:v", "1", "-f", "rawvideo",
                               "-pix_fmt", "rgb24", raw }))
        return {};
    QFile f(raw);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    // Rows follow each other, so pixel (5, 5) of a frame 160 wide starts at (5 * 160 + 5) * 3 =
    // 2415. `width` must be the real width of the video, or the wrong pixel is read.
    const qsizetype at = (qsizetype(y) * width + x) * 3;
    // A frame that is too short gives an empty list. Callers compare the size with 3 before they
    // index the result.
    if (at + 2 >= data.size())
        return {};
    // Plain char may be signed, and a white 255 would then come out as -1; the cast keeps the
    // range at 0 to 255.
    return { uchar(data[at]), uchar(data[at + 1]), uchar(data[at + 2]) };
}

// Files of folder under an unfinished name (hidden ones included).
QStringList Unfinished(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (IsUnfinishedName(name) || name.contains(QLatin1String(".unfinished")))
            found << name;
    return found;
}

} // namespace

// The sources are made once in initTestCase() and shared. A test builds a request or command with
// the application's own builders, wraps it in jobs, lets TToolRun work through them and then
// inspects the files with other programs. Since the folders are shared too, a test that leaves a
// kept unfinished file behind on purpose has to remove it, or later checks for leftovers fail.
class TMediaToolsRunTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString FVideo, FBlack, FSong, FStill, FLogo, FNotPicture, FOut, FTemp, FStillClip, FPartStill;

    // Runs the jobs to their end; the number of failures.
    int Run(TToolRun& run, const QList<TEncodeJob>& jobs, TToolResultCheck check, const QStringList& temps = {})
    {
        // The spy has to exist before Start(): a run that ends inside Start() has already sent its
        // signal by the time the next line is reached.
        QSignalSpy finished(&run, &TToolRun::Finished);
        // `check` is a copy, so the FFmpeg path is filled in here for the callers, which leave it
        // unset.
        check.FFmpegPath = FFmpeg();
        run.Start(jobs, check, temps);
        // Waits only if no signal has come yet, because wait() looks for a further one. A run that
        // takes longer than 180 s gives -1, which matches neither the 0 of a good run nor the 1 of
        // an expected failure.
        if (finished.isEmpty() && !finished.wait(180000))
            return -1;
        return finished.first().first().toInt();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        QString error;
        // If a step of this function fails, Qt Test skips the test functions, so a missing library
        // shows up here once and not as a row of odd failures.
        QVERIFY2(TMediaInfoLibrary::Load(QStringLiteral(DURIVO_PROGRAM_DIR "/libmediainfo.so.0"), &error),
                 qPrintable(error));
        FOut = FDir.filePath(QStringLiteral("Out"));
        FTemp = FDir.filePath(QStringLiteral("Temp"));
        QVERIFY(QDir().mkpath(FTemp));
        // Names that a shell or a careless splitter would break.
        FVideo = FDir.filePath(QStringLiteral("-clip \"one\", été.mp4"));
        FBlack = FDir.filePath(QStringLiteral("black.mkv"));
        FSong = FDir.filePath(QStringLiteral("song's tune.mp3"));
        FStill = FDir.filePath(QStringLiteral("still.png"));
        FLogo = FDir.filePath(QStringLiteral("logo.png"));
        FNotPicture = FDir.filePath(QStringLiteral("notes.png"));
        QVERIFY2(mediagen::MakeVideo(FVideo, 3, QStringLiteral("mpeg4"), QStringLiteral("aac"), &error), qPrintable(error));
        QVERIFY2(mediagen::MakeMp3(FSong, 4, &error), qPrintable(error));
        // A plain black background of 160x120 lets the watermark test find the white logo by the
        // brightness of single pixels. Its two seconds are the length that the watermark checks
        // expect.
        QVERIFY(mediagen::RunFFmpeg({ "-f", "lavfi", "-i", "color=black:size=160x120:rate=10:duration=2", "-f", "lavfi",
                                      "-i", "sine=duration=2", "-c:v", "mpeg4", "-q:v", "2", "-c:a", "aac", FBlack },
                                    &error));
        // Both sides are odd on purpose: 4:2:0 video needs even ones, so the picture cannot be
        // encoded as it is. imageAndAudio() expects 160x120 from it.
        QVERIFY(mediagen::RunFFmpeg({ "-f", "lavfi", "-i", "color=red:size=161x121", "-frames:v", "1", FStill }, &error));
        QVERIFY(mediagen::RunFFmpeg({ "-f", "lavfi", "-i", "color=white:size=20x20", "-frames:v", "1", FLogo }, &error));
        // Plain text under a picture's name, for the tests where the content has to decide and not
        // the extension.
        QVERIFY(mediagen::WriteFile(FNotPicture, "just some words\n"));
        FStillClip = FDir.filePath(QStringLiteral("still clip.mp4"));
        FPartStill = FDir.filePath(QStringLiteral("part still.mp4"));
        QVERIFY2(mediagen::MakeStillClip(FStillClip, 3, 0, &error), qPrintable(error));
        QVERIFY2(mediagen::MakeStillClip(FPartStill, 3, 1, &error), qPrintable(error));
    }

    // A stretch that stays still becomes a few long frames (convert merges equal ones): the GIF is
    // judged by its size and by how long it plays.
    void gif_data()
    {
        QTest::addColumn<QString>("source");
        // Start and length are in milliseconds and lie within the three seconds of the clips.
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("keepAspect");
        QTest::addColumn<QString>("fps");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<bool>("merged"); // fewer frames than extracted

        // Two seconds at 5 frames a second are 10 frames; shown for 200 ms each they play as long
        // as the original. The picture moves, so none of them may be merged.
        QTest::newRow("moving") << FVideo << qint64(1000) << qint64(2000) << false << "5" << "200" << false;
        QTest::newRow("still") << FStillClip << qint64(500) << qint64(2000) << false << "5" << "200" << true;
        QTest::newRow("still for part") << FPartStill << qint64(0) << qint64(2500) << false << "5" << "200" << true;
        // Here the delay does not match the frame rate: 1500 ms at 10 frames a second are 15
        // frames, and at 50 ms each they play for 0.75 s. This row tells a length worked out from
        // the frames from one copied from the source.
        QTest::newRow("still, aspect kept, fast") << FStillClip << qint64(0) << qint64(1500) << true << "10" << "50"
                                                  << true;
    }

    void gif()
    {
        QFETCH(QString, source);
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        QFETCH(bool, keepAspect);
        QFETCH(QString, fps);
        QFETCH(QString, delay);
        QFETCH(bool, merged);
        TGifRequest r;
        r.Source = source;
        // The row's name goes into the file name between double quotes, so each row has its own
        // output and the quoting of the command line is tried as well.
        r.Destination = FDir.filePath(QStringLiteral("out \"%1\".gif").arg(QTest::currentDataTag()));
        r.FramesFolder = FTemp + QStringLiteral("/gif");
        QVERIFY(QDir().mkpath(r.FramesFolder));
        // The rows share this folder. Frames left by an earlier, longer row must not mix with
        // those of this one.
        for (const QString& frame : QDir(r.FramesFolder).entryList(QDir::Files))
            QFile::remove(r.FramesFolder + u'/' + frame);
        r.Width = QStringLiteral("80");
        r.Height = QStringLiteral("60");
        r.KeepAspect = keepAspect;
        r.Fps = fps;
        r.DelayMs = delay;
        r.StartMs = start;
        r.DurationMs = length;
        // An empty text means that the request is accepted; 3000 is the length of the source in
        // milliseconds.
        QVERIFY(GifRequestRefusal(r, 3000).isEmpty());
        TToolRun run;
        // The order matters, as the second job works on the frames that the first one extracts.
        // Only the second carries the destination, since the first makes no final file.
        const int failures = Run(run,
                                 { Job(FFmpeg(), TProcessType::ffmpeg, GifExtractCommand(r), QString()),
                                   Job(Tool("convert", "convert"), TProcessType::imagemagick, GifConvertCommand(r),
                                       r.Destination) },
                                 GifResultCheck(r));
        QVERIFY2(failures == 0, qPrintable(run.FailureText()));
        // Two jobs make one result: index 0, done, no message, and the path of the GIF.
        QCOMPARE(run.Results(), (QList<TItemResult> { { 0, r.Destination, TItemStatus::isDone, QString(), r.Destination } }));
        QVERIFY2(Unfinished(FDir.path()).isEmpty(), qPrintable(Unfinished(FDir.path()).join(", ")));
        // ImageMagick's own reading: frame delays in hundredths, and the screen size.
        const QStringList delays = Output(QStringLiteral("identify"), { "-format", "%T\n", r.Destination }).split('\n');
        qint64 played = 0;
        for (const QString& d : delays)
            played += d.toInt();
        // GIF counts delays in hundredths of a second, so 200 ms are 20. Ten such frames should
        // play for 200, and the check below lets the sum be off by one frame, 180 to 220.
        const qint64 frameCs = GifDelayCentiseconds(r);
        QVERIFY2(qAbs(played - GifFrameCount(r) * frameCs) <= frameCs, qPrintable(delays.join(u' ')));
        QCOMPARE(delays.size(), CountGifFrames(r.Destination));
        // Works in both directions: a merged row must hold fewer frames than were extracted, and
        // the moving one must not have lost any.
        QCOMPARE(merged, delays.size() < GifFrameCount(r));
        // The "[0]" picks the first frame; without it identify would print the screen size once
        // for each frame. The screen is 80x60 in the row that keeps the aspect too.
        QCOMPARE(Output(QStringLiteral("identify"), { "-format", "%W %H\n", r.Destination + "[0]" }),
                 QStringLiteral("80 60"));
    }

    // The tool ends well but what it wrote is not the GIF that was asked for.
    void gifCheckFails_data()
    {
        QTest::addColumn<QStringList>("arguments"); // of ffmpeg; WHOLE: a good GIF of 80x60, 1 s at 5 fps
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("keep"); // unfinished files are kept

        // FFmpeg's subfile protocol shows the first 1500 bytes of the good GIF as an input of
        // their own, and the data format copies them unchanged. FFmpeg itself has nothing to
        // complain about, so the failure has to come from the check of the result.
        QTest::newRow("cut short") << QStringList { "-f", "data", "-i", "subfile,,start,0,end,1500,,:WHOLE", "-map", "0",
                                                    "-c", "copy", "-f", "data" }
                                   << "the file is no complete GIF." << false;
        // The forced format writes PNG data under the .gif name, so a check that trusts the
        // extension would let it through.
        QTest::newRow("a PNG") << QStringList { "-f", "lavfi", "-i", "color=red:size=80x60", "-frames:v", "1", "-c:v",
                                                "png", "-f", "image2" }
                               << "the file is no complete GIF." << false;
        QTest::newRow("wrong size") << QStringList { "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1" }
                                    << "the GIF is 64x48 where 80x60 was asked." << true;
        // The size is right here, so only the length can fail: 0.4 s at 5 frames a second are two
        // frames of 0.2 s.
        QTest::newRow("too short") << QStringList { "-f", "lavfi", "-i", "testsrc=size=80x60:rate=5:duration=0.4" }
                                   << "the GIF plays 0.40 s where 1.00 s were expected." << false;
    }

    void gifCheckFails()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        QFETCH(bool, keep);
        const QString whole = FDir.filePath(QStringLiteral("whole.gif"));
        QVERIFY(mediagen::RunFFmpeg({ "-f", "lavfi", "-i", "testsrc=size=80x60:rate=5:duration=1", whole }));
        // Shows that the source of the "cut short" row is complete, so that row fails because of
        // the cut and not because of the file it came from.
        QCOMPARE(CountGifFrames(whole), 5);
        TGifRequest r;
        r.Destination = FDir.filePath(QStringLiteral("checked, \"%1\".gif").arg(QTest::currentDataTag()));
        r.Width = QStringLiteral("80");
        r.Height = QStringLiteral("60");
        r.DurationMs = 1000;
        // Replaces the word inside the argument too, so the subfile text ends in the real path.
        // Rows without the word stay as they are.
        arguments.replaceInStrings(QStringLiteral("WHOLE"), whole);
        // The command names the final path, yet the checks below want nothing there after the
        // failure, whether or not the unfinished file is kept.
        const QString command = QStringLiteral(" -y ") + JoinCommandLine(arguments) + u' ' + QuotedPath(r.Destination);
        TToolRun run;
        run.SetDeleteUnfinished(!keep);
        QCOMPARE(Run(run, { Job(FFmpeg(), TProcessType::ffmpeg, command, r.Destination) }, GifResultCheck(r)), 1);
        QCOMPARE(run.FailureText(), QStringLiteral("Could not make %1: %2").arg(r.Destination, reason));
        // On a failure the message fills the fourth field and the output path stays empty, the
        // reverse of a good result.
        QCOMPARE(run.Results(), (QList<TItemResult> { { 0, r.Destination, TItemStatus::isFailed, run.FailureText(), QString() } }));
        QVERIFY(!QFile::exists(r.Destination));
        // What failed is kept beside the final name, or nothing is left.
        QCOMPARE(QFile::exists(KeptUnfinishedName(r.Destination)), keep);
        QCOMPARE(Unfinished(FDir.path()).size(), keep ? 1 : 0);
        // The next row counts the unfinished files of the same folder, so a kept one must not
        // stay.
        QFile::remove(KeptUnfinishedName(r.Destination));
    }

    void gifOfNoVideoFails()
    {
        TGifRequest r;
        r.Source = FNotPicture;
        r.Destination = FDir.filePath(QStringLiteral("none.gif"));
        r.FramesFolder = FTemp + QStringLiteral("/gif");
        r.DurationMs = 1000;
        TToolRun run;
        // The extraction fails on the text file and convert must not run after it: one failure is
        // counted for the two jobs and the message carries FFmpeg's exit code. It still names the
        // GIF, although the failing job has no output of its own.
        QCOMPARE(Run(run,
                     { Job(FFmpeg(), TProcessType::ffmpeg, GifExtractCommand(r), QString()),
                       Job(Tool("convert", "convert"), TProcessType::imagemagick, GifConvertCommand(r), r.Destination) },
                     GifResultCheck(r)),
                 1);
        QVERIFY2(run.FailureText().contains(QStringLiteral("none.gif: FFmpeg ended with exit code")),
                 qPrintable(run.FailureText()));
        QVERIFY(!run.LastLines().isEmpty());
        QVERIFY(!QFile::exists(r.Destination));
    }

    void watermark_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("x"); // a pixel inside the logo
        QTest::addColumn<int>("y");
        // The logo is 20x20 on a picture of 160x120. Centred it covers 70 to 89 across and 50 to
        // 69 down, so (80, 60) lies inside. At the custom place 30:50 it covers 30 to 49 and 50 to
        // 69, with (40, 60) in the middle.
        QTest::newRow("top left") << 0 << 5 << 5;
        QTest::newRow("centre") << 4 << 80 << 60;
        QTest::newRow("bottom right") << 8 << 150 << 110;
        QTest::newRow("custom 30:50") << int(wpCustom) << 40 << 60;
    }

    void watermark()
    {
        QFETCH(int, position);
        QFETCH(int, x);
        QFETCH(int, y);
        const TOptionsSnapshot o = Options(FOut);
        const QString output = CreateFileName(QStringLiteral("marked"), ToolOutputExtension(o, TToolMember::tmWatermark), FOut);
        TToolRun run;
        TToolResultCheck check;
        check.Output = output;
        check.ExpectedMs = 2000;
        check.NeedsVideo = true;
        // The place 30:50 is passed in all rows but may count only in the custom one: the pixels
        // of the other rows lie outside the square it would cover.
        const QString command = WatermarkCommand(FBlack, FLogo, position, "30", "50", output, o);
        QVERIFY2(Run(run, { Job(FFmpeg(), TProcessType::ffmpeg, command, output) }, check) == 0,
                 qPrintable(run.FailureText()));
        const QList<int> inside = Pixel(output, 1, x, y, 160);
        QCOMPARE(inside.size(), 3);
        // The limits of 200 and 50 leave room for what lossy encoding and the colour conversion do
        // to pure white and black.
        QVERIFY2(inside[0] > 200 && inside[1] > 200 && inside[2] > 200, qPrintable(QString::number(inside[0])));
        // Far from the logo the video stays black.
        const QList<int> outside = Pixel(output, 1, x < 80 ? 150 : 5, y < 60 ? 110 : 5, 160);
        QCOMPARE(outside.size(), 3);
        QVERIFY(outside[0] < 50 && outside[1] < 50 && outside[2] < 50);
    }

    void dub()
    {
        const QString temp = FTemp + QStringLiteral("/dub-test.mkv");
        const QString output = CreateFileName(QStringLiteral("dubbed"), DubExtension(DubContainerDesignIndex), FOut);
        TToolRun run;
        TToolResultCheck check;
        check.Output = output;
        // The video's length. The finished file plays longer, because the song has four seconds,
        // and must still pass the check.
        check.ExpectedMs = 3000;
        check.NeedsVideo = check.NeedsAudio = true;
        // The first job writes the video to the temporary file and the second joins it with the
        // song, so they cannot change places. The list at the end tells the run which files to
        // remove when it is over.
        QVERIFY2(Run(run,
                     { Job(FFmpeg(), TProcessType::ffmpeg, DubStripCommand(FVideo, temp), temp),
                       Job(FFmpeg(), TProcessType::ffmpeg, DubMuxCommand(FSong, temp, DubContainerDesignIndex, output),
                           output) },
                     check, { temp })
                     == 0,
                 qPrintable(run.FailureText()));
        QVERIFY(!QFile::exists(temp));
        // The new track, copied: MP3 of the song's length, and the video untouched.
        QCOMPARE(Probe(output, "stream=codec_name", "a"), QStringLiteral("mp3"));
        QCOMPARE(Probe(output, "stream=codec_name", "v"), QStringLiteral("mpeg4"));
        const double seconds = Probe(output, "format=duration").toDouble();
        // The song lasts about 4 s and the video 3 s, so a file cut at the end of the picture
        // falls below the lower limit.
        QVERIFY2(seconds > 3.5 && seconds < 4.6, qPrintable(QString::number(seconds)));
    }

    void dubIntoContainerThatRefusesFails()
    {
        const QString temp = FTemp + QStringLiteral("/dub-test2.mkv");
        const QString output = CreateFileName(QStringLiteral("dubbed"), DubExtension(8), FOut); // 3GP holds no MP3
        TToolRun run;
        TToolResultCheck check;
        check.Output = output;
        check.NeedsVideo = check.NeedsAudio = true;
        // Stripping the audio still works; joining is what fails, so the count is 1. The temporary
        // file must go after a failure just as it does after a success.
        QCOMPARE(Run(run,
                     { Job(FFmpeg(), TProcessType::ffmpeg, DubStripCommand(FVideo, temp), temp),
                       Job(FFmpeg(), TProcessType::ffmpeg, DubMuxCommand(FSong, temp, 8, output), output) },
                     check, { temp }),
                 1);
        QVERIFY2(run.FailureText().startsWith(QStringLiteral("Could not make ") + output), qPrintable(run.FailureText()));
        QVERIFY(!QFile::exists(output));
        QVERIFY(!QFile::exists(temp));
    }

    void imageAndAudio()
    {
        const TOptionsSnapshot o = Options(FOut);
        const TToolDuration length = ReadToolDuration(FSong, FFmpeg());
        QVERIFY(length.Known());
        // The length is measured from the file, and Seconds() gives it as text in whole seconds.
        // TimeText() below hands the same duration to the command.
        QCOMPARE(length.Seconds(), QStringLiteral("4"));
        const QString output = CreateFileName(QStringLiteral("song"), ToolOutputExtension(o, TToolMember::tmImageAudio), FOut);
        TToolRun run;
        TToolResultCheck check;
        check.Output = output;
        check.ExpectedMs = length.Milliseconds;
        check.NeedsVideo = check.NeedsAudio = true;
        const QString command = ImageAudioCommand(FStill, FSong, length.TimeText(), output, o);
        QVERIFY2(Run(run, { Job(FFmpeg(), TProcessType::ffmpeg, command, output) }, check) == 0,
                 qPrintable(run.FailureText()));
        // The odd picture became even and 4:2:0; the video plays for the song's length.
        QCOMPARE(Probe(output, "stream=width,height,pix_fmt", "v"), QStringLiteral("160,120,yuv420p"));
        QCOMPARE(Probe(output, "stream=codec_name", "a"), QStringLiteral("aac"));
        const double seconds = Probe(output, "format=duration").toDouble();
        // A still picture has no end of its own. The upper limit shows that the video stops with
        // the song, the lower one that it was not cut short.
        QVERIFY2(seconds > 3.8 && seconds < 4.3, qPrintable(QString::number(seconds)));
    }

    void inputKinds()
    {
        // The name ends in .png but the content is text, so the answer has to come from reading
        // the file.
        QVERIFY(!ReadInputKinds(FNotPicture).IsPicture);
        QVERIFY(ReadInputKinds(FStill).IsPicture);
        QVERIFY(!ReadInputKinds(FSong).HasVideo);
        QVERIFY(ReadInputKinds(FSong).HasAudio);
    }

    void imageAndAudioUnwritableFails()
    {
        const TOptionsSnapshot o = Options(FOut);
        // The folder does not exist and the run must not create it. FFmpeg cannot open its output
        // there, so the failure is reported through its exit code and not by the check of the
        // result.
        const QString output = FDir.filePath(QStringLiteral("no such folder/video.mp4"));
        TToolRun run;
        TToolResultCheck check;
        check.Output = output;
        check.ExpectedMs = 4000;
        const QString command = ImageAudioCommand(FStill, FSong, QStringLiteral("00:00:04.000"), output, o);
        QCOMPARE(Run(run, { Job(FFmpeg(), TProcessType::ffmpeg, command, output) }, check), 1);
        QVERIFY2(run.FailureText().contains(QStringLiteral("FFmpeg ended with exit code")), qPrintable(run.FailureText()));
        QVERIFY(!QFile::exists(output));
    }

    // While the tool runs nothing is under the final name; a stop deletes or keeps what it wrote.
    void stoppedRun_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("unfinished files deleted") << false;
        QTest::newRow("unfinished files kept") << true;
    }
    void stoppedRun()
    {
        QFETCH(bool, keep);
        const TOptionsSnapshot o = Options(FOut);
        const QString output = CreateFileName(QStringLiteral("long"), QStringLiteral(".mp4"), FOut);
        TToolRun run;
        run.SetDeleteUnfinished(!keep);
        TToolResultCheck check;
        check.Output = output;
        // A picture looped for an hour: long enough to be stopped on its way.
        const QString command = ImageAudioCommand(FStill, FSong, QStringLiteral("01:00:00.000"), output, o)
                                    .replace(QStringLiteral("-i \"") + FSong + QStringLiteral("\""),
                                             QStringLiteral("-f lavfi -i \"sine=duration=3600\""));
        // The test needs to act while the tool is working, so it starts the run itself; Run()
        // would return only at the end.
        QSignalSpy finished(&run, &TToolRun::Finished);
        run.Start({ Job(FFmpeg(), TProcessType::ffmpeg, command, output) }, check);
        // Waits until bytes are on disk under the unfinished name. A stop before that would leave
        // nothing to keep or delete, and the checks below would prove little.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(UnfinishedName(output)).size() > 0, 120000);
        QVERIFY(!QFile::exists(output));
        run.Stop();
        // wait() counts new signals only, so the end of the run has to be announced after Stop()
        // has returned.
        QVERIFY(finished.wait(30000));
        // A stop by the user is no failure: the count stays 0 and StoppedByUser() tells the two
        // endings apart.
        QCOMPARE(finished.first().first().toInt(), 0);
        QVERIFY(run.StoppedByUser());
        QVERIFY(!QFile::exists(output));
        QVERIFY(!QFile::exists(UnfinishedName(output)));
        QCOMPARE(QFile::exists(KeptUnfinishedName(output)), keep);
        // existingFileIsNeverReplaced() wants no unfinished file in this same folder, so the kept
        // one has to go.
        QFile::remove(KeptUnfinishedName(output));
    }

    // A file that appears under the final name while the tool runs is the user's: the output goes beside it.
    void existingFileIsNeverReplaced()
    {
        const TOptionsSnapshot o = Options(FOut);
        const QString output = CreateFileName(QStringLiteral("mine"), ToolOutputExtension(o, TToolMember::tmWatermark), FOut);
        // Written after the name was chosen and before the run starts, so the run meets a taken
        // name when it wants to put its result in place.
        QVERIFY(mediagen::WriteFile(output, "the user's own file\n"));
        TToolRun run;
        TToolResultCheck check;
        check.Output = output;
        check.ExpectedMs = 2000;
        check.NeedsVideo = true;
        const QString command = WatermarkCommand(FBlack, FLogo, 0, "30", "50", output, o);
        QVERIFY2(Run(run, { Job(FFmpeg(), TProcessType::ffmpeg, command, output) }, check) == 0,
                 qPrintable(run.FailureText()));
        QFile mine(output);
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("the user's own file\n"));
        const QFileInfo info(output);
        // Builds the expected neighbour: "mine.mp4" becomes "mine_1.mp4". Both the run and its
        // result must report this path and not the one that was asked for.
        const QString beside = info.path() + u'/' + info.completeBaseName() + QStringLiteral("_1.") + info.suffix();
        QCOMPARE(run.Output(), beside);
        QCOMPARE(run.Results().value(0).Output, beside);
        QVERIFY(Probe(beside, "format=duration").toDouble() > 1.5);
        QVERIFY(Unfinished(FOut).isEmpty());
    }

    void gifFrameCounter()
    {
        QTemporaryDir dir;
        const QString gif = dir.filePath(QStringLiteral("three.gif"));
        QVERIFY(mediagen::RunFFmpeg({ "-f", "lavfi", "-i", "testsrc=size=32x24:rate=3:duration=1", gif }));
        // Without a format identify prints one line of facts for each frame, which gives a second
        // count to compare with.
        QCOMPARE(CountGifFrames(gif), Output(QStringLiteral("identify"), { gif }).split('\n').size());
        // The delays and the screen as ImageMagick reads them.
        qint64 delays = 0;
        for (const QString& d : Output(QStringLiteral("identify"), { "-format", "%T\n", gif }).split('\n'))
            delays += d.toInt();
        const TGifFacts facts = ReadGifFacts(gif);
        QCOMPARE(facts.DelayCs, delays);
        QCOMPARE(QSize(facts.Width, facts.Height), QSize(32, 24));
        QFile f(gif);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Half a GIF still has a good header and perhaps whole frames. The counter must answer -1
        // and not the number it met before the end.
        QVERIFY(f.resize(f.size() / 2));
        f.close();
        QCOMPARE(CountGifFrames(gif), -1);
        QCOMPARE(CountGifFrames(FStill), -1);
    }
};

QTEST_GUILESS_MAIN(TMediaToolsRunTest)
#include "tst_mediatools_run.moc"
