// The program folder's MP4Box, fed the way a MEncoder MP4 conversion feeds it: MEncoder writes an
// AVI, MEncoder extracts the raw video, FFmpeg extracts the audio, MP4Box muxes both.

#include "mediagen.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Both paths are joined from string literals at compile time, so DURIVO_PROGRAM_DIR must be
// defined as a quoted string.
const QString MP4Box = QStringLiteral(DURIVO_PROGRAM_DIR "/MP4Box");
const QString MEncoder = QStringLiteral(DURIVO_PROGRAM_DIR "/MEncoder/mencoder");

// exitCode stays -1 when a program times out, cannot be started or crashes, so it matches none of
// the codes the tests expect (0, 1 and 2).
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until the program ends. With an empty folder the program inherits the test's working
// directory; otherwise relative names in arguments resolve against folder.
Run run(const QString& program, const QStringList& arguments, const QString& folder = QString())
{
    QProcess process;
    // A tool that reads standard input meets end of file at once instead of waiting for a key.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Run result;
    // Waits five minutes at most. The call also returns false when the program could not be
    // started, so that case ends with the same message.
    if (!process.waitForFinished(300000)) {
        process.kill();
        // Lets the killed process end before the QProcess object goes out of scope.
        process.waitForFinished();
        result.err = program + QStringLiteral(" did not finish");
        return result;
    }
    // exitCode() carries no meaning after a crash, hence the -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Output that is not JSON gives an empty object. Callers then find no video stream and a duration
// of 0, which fails their checks.
QJsonObject probe(const QString& file)
{
    const Run r = run(QStringLiteral("ffprobe"),
        { "-v", "error", "-show_streams", "-show_format", "-of", "json", file });
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// Keeps one entry per matching stream, repeats included, so comparing the list also checks how
// many streams there are.
QStringList codecs(const QJsonObject& info, const QString& type)
{
    QStringList result;
    for (const QJsonValue& stream : info.value("streams").toArray())
        if (stream.toObject().value("codec_type").toString() == type)
            result << stream.toObject().value("codec_name").toString();
    return result;
}

// Decoded pictures of the first video stream in presentation order, one hash each.
QStringList frameHashes(const QString& file)
{
    const Run r = run(mediagen::FFmpegPath(), { "-nostdin", "-v", "error", "-i", file, "-map", "0:v:0", "-f", "framemd5", "-" });
    QStringList hashes;
    // A data row has six fields: stream, dts, pts, duration, size and hash. "0, 3, 3, 1, 115200,
    // ab12" has five commas, and section 5 is "ab12". The times are left out, so files with
    // different time bases can still compare equal.
    for (const QString& line : r.out.split('\n'))
        if (!line.startsWith('#') && line.count(',') == 5)
            hashes << line.section(',', 5).trimmed();
    return hashes;
}

QList<double> framePresentationTimes(const QString& file)
{
    const Run r = run(QStringLiteral("ffprobe"),
        { "-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of", "csv=p=0", file });
    QList<double> times;
    for (const QString& line : r.out.split('\n')) {
        bool ok = false;
        // Takes the text before the first comma, if there is one. Empty lines and values that are
        // not numbers fail the conversion and are skipped.
        const double t = line.section(',', 0, 0).toDouble(&ok);
        if (ok)
            times << t;
    }
    return times;
}

// Hidden files are included so that a temporary file left under a dot name shows up too. Sorting
// by name lets two listings be compared directly.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test calls a slot once for each row its _data slot adds. Each call makes its own temporary
// folder, so no row sees the files of another.
class TestMp4Box : public QObject {
    Q_OBJECT

private slots:
    void muxesMEncoderOutput_data();
    void muxesMEncoderOutput();
    void failureLeavesNoOutput_data();
    void failureLeavesNoOutput();
    void remuxesInPlaceWithAwkwardName();
};

void TestMp4Box::muxesMEncoderOutput_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<QStringList>("encode");
    QTest::addColumn<QString>("rawSuffix");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<bool>("audio");

    const QStringList mp3 { "-oac", "mp3lame" };
    // The raw file is named clip_.h263 while the expected stream is mpeg4, so this row passes only
    // if the suffix does not decide the codec.
    QTest::newRow("xvid + mp3, 24 fps") << 24
        << (QStringList { "-ovc", "xvid", "-xvidencopts", "bitrate=600" } + mp3) << "_.h263" << "mpeg4" << true;
    QTest::newRow("lavc mpeg4 + pcm, 25 fps") << 25
        << QStringList { "-ovc", "lavc", "-lavcopts", "vcodec=mpeg4:vbitrate=600", "-oac", "pcm" } << "_.m4v"
        << "mpeg4" << true;
    // B-frames are stored in a different order from the one they are shown in, so this row
    // exercises the picture order and timing checks hardest.
    QTest::newRow("x264 with B-frames + mp3, 30 fps") << 30
        << (QStringList { "-ovc", "x264", "-x264encopts", "bitrate=600:bframes=3" } + mp3) << "_.h264" << "h264" << true;
    QTest::newRow("x264, no audio, 15 fps") << 15
        << QStringList { "-ovc", "x264", "-x264encopts", "bitrate=400", "-nosound" } << "_.h264" << "h264" << false;
}

void TestMp4Box::muxesMEncoderOutput()
{
    QFETCH(int, rate);
    QFETCH(QStringList, encode);
    QFETCH(QString, rawSuffix);
    QFETCH(QString, videoCodec);
    QFETCH(bool, audio);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("source.avi");
    mediagen::TMediaRecipe recipe;
    recipe.Seconds = 3;
    recipe.Width = 320;
    recipe.Height = 240;
    recipe.Rate = rate;
    recipe.Audio = { { QStringLiteral("libmp3lame"), QString(), 440 } };
    QString errors;
    QVERIFY2(mediagen::Make(source, recipe, &errors), qPrintable(errors));

    const QString encoded = dir.filePath("clip.avi");
    // The encode options go between source and -o. The check after it wants a non-empty file as
    // well as exit code 0.
    Run r = run(MEncoder, QStringList { "-really-quiet", "-demuxer", "lavf", source } + encode + QStringList { "-o", encoded });
    QVERIFY2(r.exitCode == 0 && QFileInfo(encoded).size() > 0, qPrintable(r.err));

    const QString raw = dir.filePath("clip" + rawSuffix);
    // Copies the encoded video without its AVI container, and so without the container's timing.
    // No frame rate is passed to MP4Box, yet the spacing checked at the end must still be right.
    r = run(MEncoder, { "-of", "rawvideo", "-ovc", "copy", "-nosound", encoded, "-o", raw });
    QVERIFY2(r.exitCode == 0 && QFileInfo(raw).size() > 0, qPrintable(r.err));
    QStringList box { "-add", raw };
    if (audio) {
        const QString extracted = dir.filePath("clip_.m4a");
        // No audio codec is named, so FFmpeg uses its default for MP4. That is why aac is expected
        // below for both the mp3 and the pcm rows.
        QVERIFY(mediagen::RunFFmpeg({ "-i", encoded, "-vn", "-f", "mp4", extracted }, &errors));
        box << "-add" << extracted;
    }
    const QString muxed = dir.filePath("clip.mp4");
    r = run(MP4Box, box + QStringList { "-new", muxed });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The finished progress bar must appear on standard output with exactly this text.
    QVERIFY2(r.out.contains("ISO File Writing: |====================| (100/100)"), qPrintable(r.out));

    const QJsonObject info = probe(muxed);
    QCOMPARE(codecs(info, "video"), QStringList { videoCodec });
    QCOMPARE(codecs(info, "audio"), audio ? QStringList { "aac" } : QStringList());
    // ffprobe writes the duration as a JSON string, hence the detour through toString(). A missing
    // value becomes 0 and fails the tolerance.
    const double duration = info.value("format").toObject().value("duration").toString().toDouble();
    QVERIFY2(qAbs(duration - 3.0) <= 0.3, qPrintable(QString::number(duration)));

    // Same pictures in the same order as the AVI, each shown 1/rate after the one before.
    const QStringList expected = frameHashes(encoded);
    // Allows two frames to be lost in encoding: at 24 fps at least 70 of 72 must be there. It also
    // keeps two empty lists from passing as equal.
    QVERIFY(expected.size() >= 3 * rate - 2);
    QCOMPARE(frameHashes(muxed), expected);
    const QList<double> times = framePresentationTimes(muxed);
    QCOMPARE(times.size(), expected.size());
    // Starts at 1 because each frame is measured against the one before. At 25 fps the step must
    // be 0.04 s, give or take 0.002; the first frame's own time is not checked.
    for (int i = 1; i < times.size(); ++i)
        QVERIFY2(qAbs(times[i] - times[i - 1] - 1.0 / rate) < 0.002,
            qPrintable(QStringLiteral("frame %1 at %2, previous at %3").arg(i).arg(times[i]).arg(times[i - 1])));
}

void TestMp4Box::failureLeavesNoOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");

    // File names are relative to the temporary folder the test runs in. Exit code 1 goes with
    // inputs or outputs that cannot be used, 2 with an incomplete command line.
    QTest::newRow("missing input") << QStringList { "-add", "missing.h264", "-new", "out.mp4" } << 1;
    QTest::newRow("input is not media") << QStringList { "-add", "text.h264", "-new", "out.mp4" } << 1;
    // The first input is good, so the failure comes from the second one.
    QTest::newRow("second input empty") << QStringList { "-add", "good.h264", "-add", "empty.m4a", "-new", "out.mp4" } << 1;
    QTest::newRow("output folder missing") << QStringList { "-add", "good.h264", "-new", "none/out.mp4" } << 1;
    QTest::newRow("no output named") << QStringList { "-add", "good.h264" } << 2;
    QTest::newRow("-new without a name") << QStringList { "-add", "good.h264", "-new" } << 2;
}

void TestMp4Box::failureLeavesNoOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString errors;
    QVERIFY2(mediagen::RunFFmpeg({ "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-c:v", "libx264",
                 "-f", "h264", dir.filePath("good.h264") }, &errors),
        qPrintable(errors));
    QVERIFY(writeFile(dir.filePath("text.h264"), "this is not a video\n"));
    QVERIFY(writeFile(dir.filePath("empty.m4a"), QByteArray()));
    // An output from an earlier run is already in place, and a failed run must leave its content
    // alone.
    QVERIFY(writeFile(dir.filePath("out.mp4"), "earlier output"));
    // Taken after all the fixtures exist, so any difference later comes from MP4Box.
    const QStringList before = entries(dir.path());

    const Run r = run(MP4Box, arguments, dir.path());
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains("Error: "), qPrintable(r.err));
    // Catches partial or temporary files left behind; the next check catches an overwritten
    // out.mp4, which a list of names would miss.
    QCOMPARE(entries(dir.path()), before);
    QCOMPARE(readFile(dir.filePath("out.mp4")), QByteArray("earlier output"));
}

// The downloader remuxes an audio-only file onto itself; site titles bring quotes and colons.
void TestMp4Box::remuxesInPlaceWithAwkwardName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Holds spaces, double quotes, a colon and a non-ASCII letter. The arguments go to the process
    // as a list, so no shell quoting is involved.
    const QString name = QStringLiteral("Uploader - \"Live\": part 2 ä.m4a");
    mediagen::TMediaRecipe recipe;
    recipe.Seconds = 2;
    recipe.Video = false;
    recipe.Audio = { { QStringLiteral("aac"), QString(), 440 } };
    QString errors;
    QVERIFY2(mediagen::Make(dir.filePath("source.mp4"), recipe, &errors), qPrintable(errors));
    // The clip is made under a plain name first, so only MP4Box has to cope with the awkward one.
    QVERIFY(QFile::rename(dir.filePath("source.mp4"), dir.filePath(name)));

    // Input and output are the same file, so the input must be read before it is replaced.
    const Run r = run(MP4Box, { "-add", name, "-new", name }, dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(entries(dir.path()), QStringList { name });
    const QJsonObject info = probe(dir.filePath(name));
    QCOMPARE(codecs(info, "audio"), QStringList { "aac" });
    QVERIFY(qAbs(info.value("format").toObject().value("duration").toString().toDouble() - 2.0) < 0.2);
}

// The tests need no window, so a QCoreApplication is enough. The .moc include is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMp4Box)
#include "tst_mp4box.moc"
