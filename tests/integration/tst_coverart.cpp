// Music with cover art, as the real probe reads it and as a batch converts it with either engine:
// the picture is no video, so the file converts as audio. A film with a cover keeps its own video.

#include "mediagen.h"

#include "core/engine/batchplan.h"
#include "core/engine/myprocess.h"
#include "core/engine/outputcheck.h"
#include "core/media/fileinfoextractor.h"
#include "core/media/fileinfoitem.h"
#include "core/options/ffmpegroutes.h"
#include "core/options/mencoderroutes.h"
#include "core/tools/mediainfo.h"
#include "core/tools/toolpaths.h"

#include <QSignalSpy>
#include <QtTest>

using namespace durivo;

namespace {

// Length of the generated sources, and the yardstick for the results: the probed end must equal
// it, and a converted file may differ by 10%, so anything from 2.7 to 3.3 seconds passes.
constexpr int Seconds = 3;
// Milliseconds, so two minutes for each ffprobe call, probe or conversion.
constexpr int Wait = 120000;

// Recipe for one generated file. Name is at once the file name in FDir, whose extension picks
// FFmpeg's output format, the key into FItems, and the value that the rows of converts_data refer
// to.
struct TCoverSource {
    QString Name;
    QString AudioCodec; // ffmpeg encoder of the music
    QString PictureFile; // "cover.png" or "cover.jpg"
    QString PictureCodec; // how the picture is stored
    // The default lets the music entries leave it out. When true, each stream and input number
    // used in Make moves up by one.
    bool Film = false; // a video stream before the cover
};

// Returns ffprobe's bare values, one line per stream for stream entries. If ffprobe can't start,
// the text is empty, which fails each caller's check instead of passing unnoticed.
QString FFprobeFacts(const QString& file, const QString& entries, const QString& streams = QString())
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    QStringList arguments { "-v", "error" };
    if (!streams.isEmpty())
        arguments << "-select_streams" << streams;
    arguments << "-show_entries" << entries << "-of" << "csv=p=0" << file;
    process.start(QStringLiteral("ffprobe"), arguments);
    process.waitForFinished(Wait);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

// Qt Test runs initTestCase once before the other slots and skips them if it fails, so they can
// rely on FSources and FItems being filled.
class TestCoverArt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void probeSeesNoVideo();
    void converts_data();
    void converts();

private:
    bool Make(const TCoverSource& source, QString* log);

    QTemporaryDir FDir;
    TToolPaths FTools;
    QList<TCoverSource> FSources;
    QMap<QString, TFileInfoItem> FItems;
    // Counts the rows converted so far and numbers their output folders: out1, out2 and so on.
    // Without it, rows of the same source, such as png.mp3 to .mp3 with both engines, would share
    // a folder.
    int FRow = 0;
};

// Inputs are given in a fixed order: the film if there is one, then the tone, then the picture.
// The mappings further down depend on that order.
bool TestCoverArt::Make(const TCoverSource& source, QString* log)
{
    QStringList arguments;
    if (source.Film)
        arguments << "-f" << "lavfi" << "-i" << QStringLiteral("testsrc=size=160x120:rate=10:duration=%1").arg(Seconds);
    arguments << "-f" << "lavfi" << "-i" << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(Seconds)
              << "-i" << FDir.filePath(source.PictureFile);
    // Input number of the tone; the picture is always the next one. Music has tone 0 and picture
    // 1, a film has tone 1 and picture 2.
    const int audio = source.Film ? 1 : 0;
    if (source.Film)
        arguments << "-map" << "0:v" << "-c:v:0" << "mpeg4";
    // The order of the maps sets the stream order that probeSeesNoVideo expects: audio 0 and cover
    // 1 for music; video 0, audio 1 and cover 2 for the film. Among video streams alone the film's
    // cover is number 1, hence v:1 for its codec and disposition.
    arguments << "-map" << QStringLiteral("%1:a").arg(audio) << "-map" << QStringLiteral("%1:v").arg(audio + 1)
              << "-c:a" << source.AudioCodec << QStringLiteral("-c:v:%1").arg(source.Film ? 1 : 0) << source.PictureCodec
              << QStringLiteral("-disposition:v:%1").arg(source.Film ? 1 : 0) << "attached_pic";
    if (source.Name.endsWith(".mp3"))
        arguments << "-id3v2_version" << "3";
    arguments << FDir.filePath(source.Name);
    return mediagen::RunFFmpeg(arguments, log);
}

void TestCoverArt::initTestCase()
{
    QVERIFY(FDir.isValid());
    FTools = TToolPaths::ForProgramFolder(QStringLiteral(DURIVO_PROGRAM_DIR));
    QString log;
    QVERIFY2(TMediaInfoLibrary::Load(FTools.MediaInfoPath, &log), qPrintable(log));
    QVERIFY2(mediagen::RunFFmpeg({ "-f", "lavfi", "-i", "testsrc=size=64x64:rate=1", "-frames:v", "1",
                                   FDir.filePath("cover.png") }, &log), qPrintable(log));
    // Made from the PNG, so it has to come second.
    QVERIFY2(mediagen::RunFFmpeg({ "-i", FDir.filePath("cover.png"), FDir.filePath("cover.jpg") }, &log), qPrintable(log));

    // "copy" goes with cover.jpg, which is already JPEG and is stored without encoding it again.
    FSources = {
        { "png.mp3", "libmp3lame", "cover.png", "png" },
        { "jpeg.mp3", "libmp3lame", "cover.jpg", "mjpeg" },
        { "cover.m4a", "aac", "cover.jpg", "copy" },
        { "picture.flac", "flac", "cover.png", "png" },
        { "film.mp4", "aac", "cover.jpg", "copy", true },
    };
    for (const TCoverSource& source : std::as_const(FSources)) {
        QVERIFY2(Make(source, &log), qPrintable(source.Name + ": " + log));
        // The made file carries its picture as FFmpeg shows one.
        QVERIFY2(FFprobeFacts(FDir.filePath(source.Name), "stream_disposition=attached_pic").contains("1"),
                 qPrintable(source.Name));

        TFileInfoExtractor extractor(FTools.FFMpegPath, FTools.MPlayerPath);
        QSignalSpy finished(&extractor, &TFileInfoExtractor::Finished);
        QVERIFY2(extractor.Start(FDir.filePath(source.Name)), qPrintable(extractor.ErrorString()));
        // The wait only counts a signal that arrives while it runs, so Finished has to come
        // through the event loop after Start has returned.
        QVERIFY(finished.wait(Wait));
        const TAddOutcome outcome = MakeFileInfoItem(extractor.Result(), {});
        QVERIFY2(outcome.Added, qPrintable(outcome.LogLine + "\n" + extractor.FFmpegOutput().join('\n')));
        FItems.insert(source.Name, outcome.Item);
    }
}

void TestCoverArt::probeSeesNoVideo()
{
    for (const TCoverSource& source : std::as_const(FSources)) {
        const TFileInfoItem& item = FItems[source.Name];
        // -1 stands for no video. The cover must not be taken for one, although FFmpeg lists it as
        // a video stream.
        QCOMPARE(item.FFMmpegVideoID, source.Film ? 0 : -1);
        QCOMPARE(item.MEncoderVideoID, source.Film ? 0 : -1);
        // AudioIDs holds the stream number within the file, which is 1 behind the film's video,
        // while AudioIndex is 0 for music and film alike.
        QCOMPARE(item.AudioIDs, QList<int> { source.Film ? 1 : 0 });
        QCOMPARE(item.AudioIndex, 0);
        QCOMPARE(item.EndPosition, Seconds);
    }
}

// Four music files, two engines and two targets give 16 rows; the film adds one per engine.
void TestCoverArt::converts_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("encoder");
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("container");
    QTest::addColumn<QString>("extension"); // of the output
    QTest::addColumn<QString>("streams"); // ffprobe's codec names, "," between streams

    for (const char* name : { "png.mp3", "jpeg.mp3", "cover.m4a", "picture.flac" }) {
        for (const int encoder : { int(enFFmpeg), int(enMEncoder) }) {
            const QString engine = encoder == enFFmpeg ? "FFmpeg" : "MEncoder";
            QTest::addRow("%s, %s, audio format", name, qPrintable(engine))
                << name << encoder << int(vcNone) << int(acMp3) << int(ctAVI) << ".mp3" << "mp3";
            // Asks for H.264 in MP4, yet expects a lone AAC stream in .m4a: with no real video in
            // the source, the chosen video codec must have no effect.
            QTest::addRow("%s, %s, video container", name, qPrintable(engine))
                << name << encoder << int(vcH264) << int(acAAC) << int(ctMP4) << ".m4a" << "aac";
        }
    }
    QTest::newRow("film, FFmpeg") << "film.mp4" << int(enFFmpeg) << int(vcH264) << int(acAAC) << int(ctMKV) << ".mkv"
                                  << "h264,aac";
    QTest::newRow("film, MEncoder") << "film.mp4" << int(enMEncoder) << int(vcMpeg4) << int(acMp3) << int(ctAVI)
                                    << ".avi" << "mpeg4,mp3";
}

void TestCoverArt::converts()
{
    QFETCH(QString, source);
    QFETCH(int, encoder);
    QFETCH(int, video);
    QFETCH(int, audio);
    QFETCH(int, container);
    QFETCH(QString, extension);
    QFETCH(QString, streams);

    TBatchInputs inputs;
    TOptionsSnapshot& options = inputs.Options;
    options.Main.Encoder = encoder;
    options.Main.VideoCodec = video;
    options.Main.AudioCodec = audio;
    options.Main.Container = container;
    options.Main.OutputFolder = FDir.filePath(QStringLiteral("out%1").arg(++FRow));
    QVERIFY(QDir().mkpath(options.Main.OutputFolder));
    options.Codec.VideoSize = vsOriginal; // the film's own width tells its video from the cover
    // The window's start checks pass.
    QCOMPARE(encoder == enMEncoder ? MEncoderRouteFor(options).Message : FFmpegRefusal(options), QString());
    // This folder and the temp folder are shared by all rows, unlike the output folder.
    inputs.Env.AppDataFolder = FDir.filePath("appdata") + "/";
    inputs.Env.ProcessorCount = 2;
    QVERIFY(QDir().mkpath(inputs.Env.AppDataFolder));
    inputs.Tools = { FTools.FFMpegPath, FTools.MencoderPath, FTools.Mp4BoxPath, FTools.DVDRenamePath };
    inputs.TempFolder = FDir.filePath("temp") + "/";
    QVERIFY(QDir().mkpath(inputs.TempFolder));

    QSet<QString> planned;
    // The source has to be a name that initTestCase prepared, because operator[] would insert a
    // default item for an unknown one.
    const TFileJobs jobs = JobsOfFile(FItems[source], 0, inputs, &planned);
    QVERIFY2(jobs.Error.isEmpty(), qPrintable(jobs.Error));
    TMyProcess process;
    process.EncodeJobs() = jobs.Jobs;
    QSignalSpy finished(&process, &TMyProcess::RunFinished);
    process.Start();
    QVERIFY(finished.wait(Wait));
    QStringList lines;
    for (const TEncodeJob& job : jobs.Jobs)
        lines << JobShellCommand(job);
    const QStringList console = process.GetConsoleOutput();
    // Failure text: the commands and the last 12 console lines. With 40 lines it starts at 28;
    // with 5, qMax keeps the start at 0.
    const QString log = lines.join('\n') + "\n" + console.mid(qMax(0, int(console.size()) - 12)).join('\n');
    QVERIFY2(process.FailedFileIndexes().isEmpty(), qPrintable(log));
    for (const int code : process.ExitCodes())
        QVERIFY2(code == 0, qPrintable(log));

    const QString output = jobs.Check.Unfinished; // the batch names it once checked
    QVERIFY2(output.endsWith(extension), qPrintable(output));
    const TOutputCheckResult check = CheckOutputFiles(
        { { output, jobs.Check.ExpectedSeconds } },
        [this](const QString& path) { return ReadMediaDuration(path, FTools.FFMpegPath); });
    QVERIFY2(!check.AnyFailed(), qPrintable(check.LogLines.join('\n') + "\n" + log));
    // ffprobe's lines are joined to match the row, so "h264" and "aac" become "h264,aac". A cover
    // carried over as an extra stream would add a name and fail here.
    QCOMPARE(FFprobeFacts(output, "stream=codec_name").split('\n').join(','), streams);
    // Unreadable text converts to 0, which is outside the tolerance and fails.
    const double seconds = FFprobeFacts(output, "format=duration").toDouble();
    QVERIFY2(qAbs(seconds - Seconds) <= Seconds * 0.1, qPrintable(QString::number(seconds)));
    // Only the film rows expect two streams. The film is 160 wide and the cover 64, so the width
    // shows which picture was encoded.
    if (streams.contains(','))
        QCOMPARE(FFprobeFacts(output, "stream=width", "v:0"), QStringLiteral("160")); // the film, not its cover
}

// Sets up a core application without a GUI, whose event loop the signal waits need.
QTEST_GUILESS_MAIN(TestCoverArt)
#include "tst_coverart.moc"
