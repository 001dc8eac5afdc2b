// A DVD-Video folder made at test time, read through the DVD readers and ripped by the rip process with
// the real MPlayer, MEncoder, FFmpeg, MP4Box and dvdrenametool; the files are checked with ffprobe.
#include "dvdgen.h"

#include "core/dvd/dvdcommandline.h"
#include "core/dvd/dvdreader.h"
#include "core/dvd/dvdresume.h"
#include "core/dvd/dvdripprocess.h"
#include "core/engine/journalrecorder.h"
#include "core/engine/outputnames.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace durivo;

using TRipSetup = std::function<void(TOptionsSnapshot&, TDVDRipChoices&)>;
// Lets a QVariant hold the setup function, which QTest::addColumn and QFETCH need to carry it from
// a row of rip_data to rip.
Q_DECLARE_METATYPE(TRipSetup)

namespace {

// The macro must expand to a string literal, since QStringLiteral takes nothing else. The two
// paths below are built from this constant, so it has to stay above them: constants in one source
// file are initialised from top to bottom.
const QString ProgramDir = QStringLiteral(DURIVO_PROGRAM_DIR);
const QString MPlayerPath = ProgramDir + QStringLiteral("/MEncoder/mplayer");
const QString FFmpegPath = ProgramDir + QStringLiteral("/FFmpeg/ffmpeg");

// Runs a program to its end and returns what it wrote to standard output. The exit code and
// standard error are not passed on: a program that can't start gives an empty array, and one still
// running after two minutes gives what it wrote until then. Callers notice a failure by the
// missing or short data.
QByteArray Capture(const QString& program, const QStringList& arguments)
{
    QProcess p;
    // FFmpeg reads keys from its standard input while it works, so it gets the null device and
    // finds nothing there to read or wait for.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, arguments);
    p.waitForFinished(120000);
    return p.readAllStandardOutput();
}

// Runs ffprobe by its bare name, so it must be on the PATH, unlike the tools taken from the
// program folder. Output that is no JSON gives an empty object; the lookups made on it then give
// empty strings, which fail the comparisons in the tests.
QJsonObject Probe(const QString& path)
{
    return QJsonDocument::fromJson(Capture(QStringLiteral("ffprobe"), { "-v", "error", "-print_format", "json",
                                                                        "-show_format", "-show_streams", path }))
        .object();
}

QString StreamCodec(const QJsonObject& probe, const QString& type)
{
    // The first stream of the type decides. With none of that type the result is empty, which
    // matches no codec a test expects.
    for (const QJsonValue& s : probe.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == type)
            return s.toObject().value("codec_name").toString();
    return {};
}

// The tone of the first audio stream from its zero crossings over one second.
int ToneOf(const QString& path)
{
    // Skips the first second and decodes the next as mono 16-bit samples at 48000 per second, so a
    // full measurement has 48000 samples of two bytes.
    const QByteArray pcm = Capture(FFmpegPath, { "-v", "error", "-ss", "1", "-i", path, "-map", "0:a:0", "-t", "1",
                                                 "-ac", "1", "-ar", "48000", "-f", "s16le", "-" });
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    int crossings = 0;
    // Counts changes of sign between neighbouring samples, so it starts at the second one. A
    // sample of exactly zero counts as positive.
    for (qsizetype i = 1; i < n; ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    // A tone crosses zero twice per period: 880 crossings in 48000 samples give 880 * 48000 / 2 /
    // 48000 = 440 Hz. Dividing by the real sample count keeps the result right for less than a
    // second of sound, and the LL makes the product 64 bits wide. No sound at all gives 0.
    return n > 0 ? int(crossings * 48000LL / 2 / n) : 0;
}

// Where the first audio stream of a rip of title 1 from chapter `start` on does not sound the tone of the
// chapter it is at, away from a chapter's start by more than 0.15 s: "at 0.40 s 440 Hz, not 700 Hz"; empty
// when every 20 ms up to `seconds` does.
QString LateTone(const QString& path, int start, double seconds)
{
    // Decodes from the very start, unlike ToneOf, because the place of each sample in the file is
    // what gets checked here.
    const QByteArray pcm = Capture(FFmpegPath, { "-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-ar", "48000",
                                                 "-f", "s16le", "-" });
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    const auto& tones = dvdgen::TFacts::Title1ChapterTones;
    const int chapterSeconds = dvdgen::TFacts::Title1Seconds / 3;
    // 20 ms at 48000 samples per second. One crossing in so short a window is worth 48000 / 2 /
    // 960 = 25 Hz, so the pitch is too coarse to compare exactly and the nearest chapter tone is
    // looked for instead.
    const qsizetype window = 960;
    // Sound may end up to one window early. Anything shorter is reported by its length, which also
    // makes a file without sound fail instead of passing with nothing measured.
    if (n < qsizetype(seconds * 48000) - window)
        return QStringLiteral("%1 s of sound").arg(double(n) / 48000);
    for (qsizetype at = 0; at + window <= qsizetype(seconds * 48000); at += window) {
        // The time of the window's middle, so that a window is assigned to the chapter that holds
        // the greater part of it.
        const double t = (at + window / 2) / 48000.0;
        const double intoChapter = std::fmod(t, chapterSeconds);
        // Skips both edges of a chapter, where the tone may still be changing. The caller passes a
        // whole number of chapters as `seconds`, so the last window, which the length test above
        // lets be missing, falls into a skipped edge; another length would break that.
        if (intoChapter < 0.15 || intoChapter > chapterSeconds - 0.15)
            continue;
        // Counts from zero within the title, while `start` counts from one. With start 2 and t 2.5
        // s this is 2 - 1 + 1 = 2, the third chapter.
        const int chapter = start - 1 + int(t / chapterSeconds);
        // The title has three chapters and `tones` is read with this index below, so a time past
        // the last chapter ends the check.
        if (chapter >= 3)
            break;
        int crossings = 0;
        for (qsizetype i = at + 1; i < at + window; ++i)
            if ((samples[i - 1] < 0) != (samples[i] < 0))
                ++crossings;
        const int hz = int(crossings * 48000LL / 2 / window);
        // Picks the chapter tone closest to the measured pitch. On a tie the earlier one stays,
        // because a later one has to be strictly closer.
        int nearest = 0;
        for (int c = 1; c < 3; ++c)
            if (qAbs(tones[c] - hz) < qAbs(tones[nearest] - hz))
                nearest = c;
        if (nearest != chapter)
            return QStringLiteral("at %1 s %2 Hz, not %3 Hz").arg(t, 0, 'f', 2).arg(hz).arg(tones[chapter]);
    }
    return {};
}

// One byte per pixel at a fixed 352 by 288, 101376 bytes in all, so pictures of different sizes
// can be compared byte by byte. A file that ends before 2 s gives an empty array.
QByteArray GrayFrameAt2s(const QString& path)
{
    // Decoded from the start: a rip may hold a single key frame.
    return Capture(FFmpegPath, { "-v", "error", "-i", path, "-ss", "2", "-frames:v", "1", "-vf",
                                 "scale=352:288,format=gray", "-f", "rawvideo", "-" });
}

// Pixels at 2 s that differ clearly from the title's source without its subpicture: a few hundred from
// the encoding, thousands where the subtitle is burnt in.
int PixelsUnlikeSource(const QString& path, const QString& source)
{
    const QByteArray a = GrayFrameAt2s(path);
    const QByteArray b = GrayFrameAt2s(source);
    // -1 means there was nothing to compare. It must not look like a count of 0, which would stand
    // for a perfect match; rip() turns it down whether or not a subtitle is expected.
    if (a.size() != b.size() || a.isEmpty())
        return -1;
    int n = 0;
    // char may be signed, so each byte goes through quint8 first: gray 200 and 100 then differ by
    // 100, where signed values would give -56 and 100, a difference of 156.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (qAbs(int(quint8(a[i])) - int(quint8(b[i]))) > 60)
            ++n;
    return n;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and the tests depend on it: initTestCase
// makes the folders, readFolder fills FTitles, and the rip tests need those titles. A rip test
// started alone therefore stops at its FTitles check. The tests share one output folder, so those
// that rip empty it first.
class TestDvdRip : public QObject {
    Q_OBJECT
private:
    // Holds the DVD folder, the output, the temporary files and the journals; it is removed with
    // its contents when the test object goes.
    QTemporaryDir FDir;
    QString FDvd;    // the folder the tests read and rip
    QString FOut;    // output folder
    QString FTemp;   // temporary folder for list files
    QString FSource; // title 1 as it went into the folder, without its subpicture
    // Stays empty until the first row of readFolder has passed.
    QList<TTitle> FTitles;

    // Built anew for each call, since FTemp gets its value in initTestCase. Both folders end in a
    // slash.
    TDVDEnvironment Env() const
    {
        TDVDEnvironment env;
        env.AppDataFolder = FDir.path() + QStringLiteral("/appdata/");
        env.TempFolder = FTemp;
        // A fixed number, so that the commands built do not depend on the machine the test runs
        // on.
        env.ProcessorCount = 2;
        // The values are assigned by position, so their order must follow the members of the tools
        // type: FFmpeg, MEncoder, MP4Box, dvdrenametool.
        env.Tools = { FFmpegPath, ProgramDir + "/MEncoder/mencoder", ProgramDir + "/MP4Box", ProgramDir + "/dvdrenametool" };
        return env;
    }

    // Fills the choices for a plain rip of title 1; a test changes what it needs afterwards, so
    // its own settings must come after this call. The title index counts from zero, while
    // TitleCaption gets the number counted from one. SubtitleIndex already points at the first
    // subtitle, so clearing DisableSubtitle is enough to burn it in.
    void Defaults(TOptionsSnapshot& o, TDVDRipChoices& c) const
    {
        o.Main.Container = ctAVI;
        o.Main.VideoCodec = vcXvid;
        o.Main.AudioCodec = acMp3;
        o.Main.OutputFolder = FOut;
        o.Codec.VideoSize = vsOriginal;
        o.Codec.SampleRate = srSameAsSource;
        o.Codec.Channels = chStereo;
        o.Codec.AspectRatio = 0;
        c.DVDFolder = FDvd;
        c.TitleIndex = 0;
        c.Title = FTitles.value(0);
        c.TitleText = TitleCaption(1, c.Title);
        c.AudioIndex = 0;
        c.SubtitleIndex = 0;
        c.DisableSubtitle = true;
        // Quotes of both kinds, a comma, a space and a non-ASCII letter, so that a mistake in
        // quoting or encoding the name on the way to a tool shows up as a missing file.
        c.OutputName = QStringLiteral("rip 'ü' \"q\", -x");
    }

    // Runs the jobs to their end; false when Finished never came.
    bool Run(TDVDRipProcess& process, const QList<TDVDJob>& jobs)
    {
        // Resetting comes before the jobs are added, so that the list holds just the jobs of this
        // run.
        process.ResetValues();
        for (const TDVDJob& j : jobs)
            process.AddJob(j);
        QSignalSpy finished(&process, &TTaskRunner::Finished);
        process.Start();
        // The wait runs the event loop, through which the signals of the child processes arrive.
        // It counts a Finished that comes during the wait, up to five minutes.
        return finished.wait(300000);
    }

    // Hidden (unfinished) files too.
    QStringList OutputFolderFiles() const { return QDir(FOut).entryList(QDir::Files | QDir::Hidden); }

    // The tests compare the folder's whole listing, so a file left by an earlier test, hidden ones
    // included, would fail the next.
    void EmptyOutputFolder()
    {
        for (const QString& f : OutputFolderFiles())
            QFile::remove(FOut + u'/' + f);
    }

private slots:
    // Runs before all tests, and when it fails Qt Test does not run them. MakeDvdFolder makes both
    // the DVD folder and the work folder that holds the source of title 1, so the two paths are
    // set after it has succeeded.
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // Spaces, quotes, a comma, a leading "-" and non-ASCII in every path the tools get.
        const QString parent = FDir.path() + QStringLiteral("/my \"dvd\" ü, -a");
        QString errors;
        QVERIFY2(dvdgen::MakeDvdFolder(parent, &errors), qPrintable(errors));
        FDvd = parent + QStringLiteral("/DVD");
        FSource = parent + QStringLiteral("/work/t1.mpg");
        FOut = FDir.path() + QStringLiteral("/out 'ü'");
        FTemp = FDir.path() + QStringLiteral("/temp/");
        QVERIFY(QDir().mkpath(FOut));
        QVERIFY(QDir().mkpath(FTemp));
        QVERIFY(QDir().mkpath(FDir.path() + "/appdata"));
    }

    // The DVD's own folder and the VIDEO_TS inside it must give the same titles.
    void readFolder_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::newRow("the folder") << QString();
        QTest::newRow("its VIDEO_TS") << QStringLiteral("/VIDEO_TS");
    }
    void readFolder()
    {
        QFETCH(QString, sub);
        TDVDReader reader;
        QSignalSpy finished(&reader, &TDVDReader::Finished);
        QSignalSpy stages(&reader, &TDVDReader::Stage);
        reader.Read(FDvd + sub, MPlayerPath);
        QVERIFY(finished.wait(60000));
        QVERIFY2(reader.ErrorText().isEmpty(), qPrintable(reader.ErrorText()));
        // Once for the count, then each title in order.
        QCOMPARE(stages.size(), 4);
        // Index 3 is the last of the four messages: one for the count and one for each of the
        // three titles.
        QCOMPARE(stages.at(3).at(0).toString(), QStringLiteral("Reading title 3/3"));
        const QList<TTitle> titles = reader.Titles();
        QCOMPARE(titles.size(), dvdgen::TFacts::Titles);
        const TTitle& t1 = titles[0];
        QCOMPARE(t1.DurationInt(), dvdgen::TFacts::Title1Seconds);
        QCOMPARE(t1.DurationFormatedStr(), QStringLiteral("00:00:06.000"));
        QCOMPARE(t1.AudioStreams, (QList<TAudioStream> { { "AC3 (5.1), EN", "128" }, { "MPEG1 (STEREO), DE", "0" } }));
        QCOMPARE(t1.SubtitleStreams, (QList<TSubtitleStream> { { "EN", "0" } }));
        QCOMPARE(t1.Chapters, (QStringList { "00:00:00.000", "00:00:02.000", "00:00:04.000" }));
        QCOMPARE(t1.ChapterDurations, (QList<int> { 2, 2, 2 }));
        QCOMPARE(titles[1].DurationInt(), dvdgen::TFacts::Title2Seconds);
        QCOMPARE(titles[1].AudioStreams, (QList<TAudioStream> { { "AC3 (STEREO), UNKNOWN", "128" } }));
        QVERIFY(titles[1].SubtitleStreams.isEmpty());
        QCOMPARE(titles[1].Chapters, QStringList { "00:00:00.000" });
        QCOMPARE(titles[2].DurationInt(), dvdgen::TFacts::Title3Seconds);
        // Reached when the checks above have passed, as a failed one leaves the function. A faulty
        // reading thus leaves FTitles empty, and the rip tests stop at once instead of ripping
        // with wrong titles.
        if (sub.isEmpty())
            FTitles = titles;
    }

    void readNoDvd_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("missing") << QStringLiteral("/nothing here");
        QTest::newRow("empty folder") << QStringLiteral("empty");
        QTest::newRow("empty VIDEO_TS") << QStringLiteral("empty2/VIDEO_TS");
    }
    void readNoDvd()
    {
        QFETCH(QString, folder);
        // A name with a leading slash is used as it is and must not exist; the other rows are made
        // as folders under the test's own folder.
        if (!folder.startsWith(u'/')) {
            folder = FDir.path() + u'/' + folder;
            QVERIFY(QDir().mkpath(folder));
        }
        TDVDReader reader;
        QSignalSpy finished(&reader, &TDVDReader::Finished);
        reader.Read(folder, MPlayerPath);
        QVERIFY(finished.wait(60000));
        QVERIFY(reader.Titles().isEmpty());
        // The message must name the folder exactly as it was passed in, VIDEO_TS included. What
        // follows the full stop is left open.
        QVERIFY2(reader.ErrorText().startsWith("No DVD titles found in " + folder + "."), qPrintable(reader.ErrorText()));
    }

    // The format column holds ffprobe's name for the container family, so Matroska and WebM share
    // "matroska,webm" and MP4 has a whole list. In the same way Xvid and the mpeg4 encoder both
    // show up as "mpeg4".
    void rip_data()
    {
        QTest::addColumn<TRipSetup>("setup");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<int>("tone");
        QTest::addColumn<bool>("burnt");
        QTest::newRow("avi xvid mp3") << TRipSetup([](TOptionsSnapshot&, TDVDRipChoices&) {})
                                      << "avi" << "mpeg4" << "mp3" << dvdgen::TFacts::Title1Tone << false;
        // The two audio streams carry different tones, so the expected tone proves that the second
        // one was taken. This is the row with the subtitle switched on.
        QTest::newRow("mkv h264 aac, second audio, subtitle") << TRipSetup([](TOptionsSnapshot& o, TDVDRipChoices& c) {
            o.Main.Container = ctMKV; o.Main.VideoCodec = vcH264; o.Main.AudioCodec = acAAC;
            c.AudioIndex = 1; c.DisableSubtitle = false; })
            << "matroska,webm" << "h264" << "aac" << dvdgen::TFacts::Title1SecondTone << true;
        QTest::newRow("mp4 mpeg4 mp3 two-pass") << TRipSetup([](TOptionsSnapshot& o, TDVDRipChoices&) {
            o.Main.Container = ctMP4; o.Main.VideoCodec = vcMpeg4; o.Main.TwoPass = true; })
            << "mov,mp4,m4a,3gp,3g2,mj2" << "mpeg4" << "mp3" << dvdgen::TFacts::Title1Tone << false;
        QTest::newRow("mkv xvid vorbis") << TRipSetup([](TOptionsSnapshot& o, TDVDRipChoices&) {
            o.Main.Container = ctMKV; o.Main.AudioCodec = acOggVorbis; })
            << "matroska,webm" << "mpeg4" << "vorbis" << dvdgen::TFacts::Title1Tone << false;
        QTest::newRow("webm vp8 vorbis") << TRipSetup([](TOptionsSnapshot& o, TDVDRipChoices&) {
            o.Main.Container = ctWEBM; o.Main.VideoCodec = vcVP8; o.Main.AudioCodec = acOggVorbis; })
            << "matroska,webm" << "vp8" << "vorbis" << dvdgen::TFacts::Title1Tone << false;
        QTest::newRow("mpeg mpeg2 mp2") << TRipSetup([](TOptionsSnapshot& o, TDVDRipChoices&) {
            o.Main.Container = ctMPEG; o.Main.VideoCodec = vcMpeg2; o.Main.AudioCodec = acMp2; o.Codec.VideoBitrate = "2000"; })
            << "mpeg" << "mpeg2video" << "mp2" << dvdgen::TFacts::Title1Tone << false;
    }
    // Goes the way of a real rip: check the choices, build the job, run it. The file is then
    // judged by its content as well as its headers: length, tone and picture.
    void rip()
    {
        QFETCH(TRipSetup, setup);
        QFETCH(QString, format);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QFETCH(int, tone);
        QFETCH(bool, burnt);
        QVERIFY(!FTitles.isEmpty());
        EmptyOutputFolder();
        TOptionsSnapshot o;
        TDVDRipChoices c;
        Defaults(o, c);
        setup(o, c);
        const TDVDRefusal refusal = CheckDVDRip(o, c);
        QVERIFY2(!refusal.Refused(), qPrintable(refusal.Message));
        const TDVDJob job = BuildDVDJob(o, c, Env(), {}, 1);

        TDVDRipProcess process;
        process.SetFFmpegPath(FFmpegPath);
        QStringList log;
        // Collected for the message of a failed run, where it is shown with the last 3000
        // characters of the console output.
        connect(&process, &TTaskRunner::LogLine, this, [&log](const QString& line) { log << line; });
        QVERIFY(Run(process, { job }));
        QVERIFY2(process.FailureCount() == 0, qPrintable(log.join('\n') + '\n' + process.GetConsoleOutput().join('\n').right(3000)));
        QCOMPARE(process.EncoderStatus(), TEncoderStatus::esDone);
        QCOMPARE(process.Progress(), 100);
        QCOMPARE(process.JobProgressText(0), QStringLiteral("100"));

        // Only the final file is left in the output folder; the list file is gone too.
        const QString file = job.FilesToCheck.first();
        QCOMPARE(OutputFolderFiles(), QStringList { QFileInfo(file).fileName() });
        QVERIFY(QDir(FTemp).entryList(QDir::Files).isEmpty());

        const QJsonObject probe = Probe(file);
        QCOMPARE(probe.value("format").toObject().value("format_name").toString(), format);
        QCOMPARE(StreamCodec(probe, "video"), video);
        QCOMPARE(StreamCodec(probe, "audio"), audio);
        const double seconds = probe.value("format").toObject().value("duration").toString().toDouble();
        QVERIFY2(qAbs(seconds - dvdgen::TFacts::Title1Seconds) < 1.0, qPrintable(QString::number(seconds)));
        const int measured = ToneOf(file);
        // Allows a tenth of the tone to either side: for 440 Hz, values from 397 to 483 pass.
        QVERIFY2(qAbs(measured - tone) < tone / 10, qPrintable(QString::number(measured)));
        const int unlike = PixelsUnlikeSource(file, FSource);
        // The two limits leave a gap from 1000 to 1500 that fails either way, so an unclear
        // picture is not taken for a subtitle or for the lack of one.
        QVERIFY2(burnt ? unlike > 1500 : (unlike >= 0 && unlike < 1000), qPrintable(QString::number(unlike)));
    }

    // The chosen chapters and nothing else: the output starts where the first chosen chapter starts in
    // the source and lasts as long as the chapters, also in two passes and through the MP4 steps.
    void ripChapters_data()
    {
        // Chapters count from one and the end is included, so 1 to 1 is a single chapter of 2 s
        // and 2 to 3 lasts 4 s.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("twoPass");
        QTest::addColumn<int>("container");
        QTest::newRow("first") << 1 << 1 << false << int(ctAVI);
        QTest::newRow("middle") << 2 << 2 << false << int(ctAVI);
        QTest::newRow("last") << 3 << 3 << false << int(ctAVI);
        QTest::newRow("first two, two passes") << 1 << 2 << true << int(ctAVI);
        QTest::newRow("last two into mp4") << 2 << 3 << false << int(ctMP4);
        QTest::newRow("all") << 1 << 3 << false << int(ctAVI);
    }
    // Checks a rip of part of title 1 in four ways: file name, length, one picture and the order
    // of the tones. A wrong start shows in the picture, a wrong end in the length.
    void ripChapters()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, twoPass);
        QFETCH(int, container);
        QVERIFY(!FTitles.isEmpty());
        EmptyOutputFolder();
        TOptionsSnapshot o;
        TDVDRipChoices c;
        Defaults(o, c);
        o.Main.TwoPass = twoPass;
        o.Main.Container = container;
        c.Chapters = { start, end };
        c.OutputName = DVDOutputName(FDvd, 1, start, end);
        QVERIFY(!CheckDVDRip(o, c).Refused());
        const TDVDJob job = BuildDVDJob(o, c, Env(), {}, 1);
        TDVDRipProcess process;
        process.SetFFmpegPath(FFmpegPath);
        QVERIFY(Run(process, { job }));
        QVERIFY2(process.FailureCount() == 0, qPrintable(process.JobError(0)));
        QCOMPARE(process.Progress(), 100);
        const QString file = job.FilesToCheck.first();
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("DVD_title1_chapters%1-%2.%3").arg(start).arg(end).arg(container == ctMP4 ? "mp4" : "avi"));

        const int chapterSeconds = dvdgen::TFacts::Title1Seconds / 3; // chapters at 0, 2 and 4 s
        const double expected = (end - start + 1) * chapterSeconds;
        // The picture's length: MEncoder also takes the sound muxed before the first chapter's first frame.
        double seconds = -1;
        // Stays at -1 without a video stream, which fails the check below. The length of a single
        // stream is there for AVI and MP4; Matroska files commonly give one for the whole file
        // instead, so an MKV row would need another way to measure.
        for (const QJsonValue& stream : Probe(file).value("streams").toArray())
            if (stream.toObject().value("codec_type").toString() == "video")
                seconds = stream.toObject().value("duration").toString().toDouble();
        QVERIFY2(qAbs(seconds - expected) < 0.25, qPrintable(QString::number(seconds)));
        // Half a second in, the picture is the source's half a second after the chapter's start.
        const double offset = (start - 1) * chapterSeconds + 0.5;
        // Like GrayFrameAt2s, but at a time of the caller's choosing, since the rip and the source
        // are read at different places.
        const auto frame = [](const QString& path, double at) {
            return Capture(FFmpegPath, { "-v", "error", "-i", path, "-ss", QString::number(at), "-frames:v", "1", "-vf",
                                         "scale=352:288,format=gray", "-f", "rawvideo", "-" });
        };
        // For a rip that starts with chapter 3, its picture at 0.5 s is compared with the source
        // at (3 - 1) * 2 + 0.5 = 4.5 s.
        const QByteArray ripped = frame(file, 0.5);
        const QByteArray source = frame(FSource, offset);
        QVERIFY(!ripped.isEmpty() && ripped.size() == source.size());
        int unlike = 0;
        for (qsizetype i = 0; i < ripped.size(); ++i)
            if (qAbs(int(quint8(ripped[i])) - int(quint8(source[i]))) > 60)
                ++unlike;
        QVERIFY2(unlike < 1000, qPrintable(QString::number(unlike)));

        // The sound is the chosen chapters' tones, each changing within 0.15 s of where its chapter starts.
        if (start > 1)
            QEXPECT_FAIL("", "MEncoder starts a later chapter with about 0.5 s of the chapter before's sound", Continue);
        // QEXPECT_FAIL applies to the next check that runs, so no other QVERIFY or QCOMPARE may
        // come between it and the one on `late`. Should that check pass where a failure is
        // expected, Qt Test reports this as a failure too.
        const QString late = LateTone(file, start, expected);
        QVERIFY2(late.isEmpty(), qPrintable(late));
    }

    // Queues a bad job, a good one, a bad one and a good one, so both a failure at the start and
    // one in the middle must let the list go on.
    void failures()
    {
        QVERIFY(!FTitles.isEmpty());
        EmptyOutputFolder();
        TOptionsSnapshot o;
        TDVDRipChoices c;
        Defaults(o, c);
        // A title the folder does not have (MEncoder exits 0 and writes nothing).
        TDVDRipChoices missing = c;
        // Counts from zero, so the error message below speaks of title 9.
        missing.TitleIndex = 8;
        missing.OutputName = "missing";
        // A folder that is no DVD.
        TDVDRipChoices noDvd = c;
        noDvd.DVDFolder = FDir.path() + "/empty";
        QDir().mkpath(noDvd.DVDFolder);
        noDvd.OutputName = "nodvd";
        // The same title queued twice: two files.
        c.TitleIndex = 1;
        c.Title = FTitles[1];
        c.TitleText = TitleCaption(2, c.Title);
        // Copied after `c` was turned to title 2, while `missing` and `noDvd` were copied before
        // and keep the details of title 1. It has the same output name as `c`, which forces the
        // builder to find a second one.
        const TDVDRipChoices twice = c;
        QSet<QString> taken;
        QList<TDVDJob> jobs;
        // The names of the jobs already built go into `taken`, and the next call gets them.
        // Without this the two equal jobs would both be planned for the same file, as neither
        // exists yet.
        for (const TDVDRipChoices& choice : { missing, c, noDvd, twice }) {
            jobs << BuildDVDJob(o, choice, Env(), taken, int(jobs.size()));
            for (const QString& f : jobs.last().OutputFiles)
                taken.insert(f);
        }
        TDVDRipProcess process;
        process.SetFFmpegPath(FFmpegPath);
        QSignalSpy changes(&process, &TDVDRipProcess::JobChanged);
        QVERIFY(Run(process, jobs));
        QCOMPARE(process.FailureCount(), 2);
        // Failed jobs do not change the end state of the run; they show in the failure count and
        // in their own texts. The progress reaches 100 with them as well.
        QCOMPARE(process.EncoderStatus(), TEncoderStatus::esDone);
        QCOMPARE(process.JobProgressText(0), QStringLiteral("Failed"));
        QVERIFY2(process.JobError(0).startsWith("Title 9 could not be read from " + FDvd), qPrintable(process.JobError(0)));
        QCOMPARE(process.JobProgressText(1), QStringLiteral("100"));
        QCOMPARE(process.JobProgressText(2), QStringLiteral("Failed"));
        QVERIFY2(process.JobError(2).contains("could not be read"), qPrintable(process.JobError(2)));
        QCOMPARE(process.JobProgressText(3), QStringLiteral("100"));
        QCOMPARE(process.Progress(), 100);
        QVERIFY(!changes.isEmpty());
        // No file of the failed jobs is left; the two good ones have their own names.
        QStringList expected { QFileInfo(jobs[1].FilesToCheck.first()).fileName(), QFileInfo(jobs[3].FilesToCheck.first()).fileName() };
        // QDir lists files by name, so the expected names must be sorted too before the lists are
        // compared.
        expected.sort();
        QCOMPARE(OutputFolderFiles(), expected);
        QVERIFY(expected[0] != expected[1]);
        // Counts the console lines that consist of exactly 45 equals signs: one per job, the
        // failed ones included.
        QCOMPARE(process.GetConsoleOutput().count(QString(45, u'=')), 4);
        // A result per job, in job order here, a failure with the job's own reason.
        const QList<TItemResult> results {
            { 0, jobs[0].Caption, TItemStatus::isFailed, process.JobError(0), QString() },
            { 1, jobs[1].Caption, TItemStatus::isDone, QString(), jobs[1].FilesToCheck.first() },
            { 2, jobs[2].Caption, TItemStatus::isFailed, process.JobError(2), QString() },
            { 3, jobs[3].Caption, TItemStatus::isDone, QString(), jobs[3].FilesToCheck.first() },
        };
        QCOMPARE(process.Results(), results);
    }

    // Stops the first of two jobs midway. The stopped job must count as stopped, not failed, and
    // the second must still be waiting.
    void stopDuringTwoPass()
    {
        QVERIFY(!FTitles.isEmpty());
        EmptyOutputFolder();
        TOptionsSnapshot o;
        TDVDRipChoices c;
        Defaults(o, c);
        o.Main.TwoPass = true;
        o.Main.AudioCodec = acOggVorbis;
        o.Main.Container = ctMKV;
        const TDVDJob first = BuildDVDJob(o, c, Env(), {}, 1);
        // Both jobs are built with an empty set of taken names, so they need different output
        // names of their own.
        c.OutputName = "later";
        const TDVDJob later = BuildDVDJob(o, c, Env(), {}, 2);
        TDVDRipProcess process;
        process.SetDeleteUnfinished(false); // the stopped job's output is kept beside its final name
        process.ResetValues();
        process.AddJob(first);
        process.AddJob(later);
        QSignalSpy finished(&process, &TTaskRunner::Finished);
        process.Start();
        // Stop in the second pass, once it has written some of its file.
        const QString final = first.FilesToCheck.first();
        // FilesDone reaches 1 when the first pass is through. The macro runs the event loop
        // between its tries, so the rip goes on meanwhile, and a new QFileInfo in each try reads
        // the size afresh.
        QTRY_VERIFY_WITH_TIMEOUT(process.FilesDone() >= 1 && QFileInfo(UnfinishedName(final)).size() > 0, 120000);
        QVERIFY(!QFile::exists(final)); // nothing under the final name while the rip runs
        process.Stop();
        // Stop does not end the run on the spot: Finished arrives later, through the event loop,
        // and the states below are settled by then.
        QVERIFY(finished.wait(30000));
        QCOMPARE(process.EncoderStatus(), TEncoderStatus::esStopped);
        QCOMPARE(process.JobProgressText(0), QStringLiteral("Stopped"));
        QCOMPARE(process.JobProgressText(1), QStringLiteral("Waiting..."));
        // A job that did not start has no result. The stopped one has no output either, although
        // its unfinished file is kept.
        QCOMPARE(process.Results(), (QList<TItemResult> { { 0, first.Caption, TItemStatus::isStopped, QString(), QString() } }));
        QCOMPARE(process.ProcessID(), 0);
        QCOMPARE(OutputFolderFiles(), QStringList { QFileInfo(KeptUnfinishedName(final)).fileName() });
    }

    // A rip whose check fails keeps nothing under the final name: its file is kept beside it when
    // unfinished files are kept, deleted otherwise.
    void failedCheck_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("deleted") << false;
        QTest::newRow("kept") << true;
    }
    void failedCheck()
    {
        QFETCH(bool, keep);
        QVERIFY(!FTitles.isEmpty());
        EmptyOutputFolder();
        TOptionsSnapshot o;
        TDVDRipChoices c;
        Defaults(o, c);
        c.OutputName = "too short";
        TDVDJob job = BuildDVDJob(o, c, Env(), {}, 1);
        // Changed after the job is built, so the rip itself runs as usual and produces a sound
        // file; just the length check at the end finds 6 s where it expects 60.
        job.TitleSeconds = 60; // the rip lasts 6 s
        TDVDRipProcess process;
        process.SetFFmpegPath(FFmpegPath);
        process.SetDeleteUnfinished(!keep);
        QVERIFY(Run(process, { job }));
        QCOMPARE(process.FailureCount(), 1);
        // The result names no output even when the file is kept, since what lies there is not a
        // finished rip.
        QCOMPARE(process.Results().value(0).Output, QString());
        const QString kept = QFileInfo(KeptUnfinishedName(job.FilesToCheck.first())).fileName();
        QCOMPARE(OutputFolderFiles(), keep ? QStringList { kept } : QStringList());
    }

    // A file that appears under the final name while the rip runs is the user's: the rip goes beside it.
    void existingFileIsNeverReplaced()
    {
        QVERIFY(!FTitles.isEmpty());
        EmptyOutputFolder();
        TOptionsSnapshot o;
        TDVDRipChoices c;
        Defaults(o, c);
        c.OutputName = "mine";
        // At this moment "mine.avi" is free, so the job is planned with it. The name is taken
        // later, which leaves the choice of another one to the end of the rip.
        const TDVDJob job = BuildDVDJob(o, c, Env(), {}, 1);
        const QString final = job.FilesToCheck.first();
        TDVDRipProcess process;
        process.SetFFmpegPath(FFmpegPath);
        QSignalSpy started(&process, &TTaskRunner::ItemStarted);
        process.ResetValues();
        process.AddJob(job);
        QSignalSpy finished(&process, &TTaskRunner::Finished);
        process.Start();
        // ItemStarted has arrived by the time Start returns. No event loop runs before the file
        // below is written, so the run can't reach its renaming first.
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().first().toInt(), 0);
        QFile mine(final);
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("the user's own file\n");
        mine.close();
        QVERIFY(finished.wait(300000));
        QVERIFY2(process.FailureCount() == 0, qPrintable(process.JobError(0)));
        const QString beside = FOut + QStringLiteral("/mine_1.avi");
        // The job keeps its planned name; the name really used has to be asked from the process,
        // which reports it here and in the results.
        QCOMPARE(process.JobOutputs(0), QStringList { beside });
        QCOMPARE(process.Results().value(0).Output, beside);
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("the user's own file\n"));
        QCOMPARE(OutputFolderFiles(), (QStringList { "mine.avi", "mine_1.avi" }));
    }

    // An interrupted job list goes on with what is not done: an output that got its name just before
    // the end stands, the job that was waiting runs, recorded in the same journal until it ends.
    void resumeRunsWhatIsNotDone()
    {
        QVERIFY(!FTitles.isEmpty());
        EmptyOutputFolder();
        TOptionsSnapshot o;
        TDVDRipChoices c;
        Defaults(o, c);
        QList<TDVDJob> jobs;
        // Titles 2 and 3 count from one here, so one is taken off for the index and the list.
        for (const int title : { 2, 3 }) {
            c.TitleIndex = title - 1;
            c.Title = FTitles[title - 1];
            c.TitleText = TitleCaption(title, c.Title);
            c.OutputName = QStringLiteral("title %1").arg(title);
            jobs << BuildDVDJob(o, c, Env(), {}, title);
        }
        TDVDRipProcess first;
        first.SetFFmpegPath(FFmpegPath);
        QVERIFY(Run(first, { jobs[0] }));
        QCOMPARE(first.FailureCount(), 0);
        const QString done = jobs[0].FilesToCheck.first();
        // Kept to prove at the end that the finished file was not written again.
        const QDateTime doneTime = QFileInfo(done).lastModified();

        // The run was cut off after the first job's file got its name, before its journal line.
        const QString folder = FDir.path() + QStringLiteral("/journals");
        const QString settings = DVDJournalSettings(jobs);
        {
            // Builds the journal as an interruption would leave it: item 0 marked as running, item
            // 1 untouched. The block ends before the journal is claimed, so this object is gone by
            // then.
            TBatchJournal journal;
            QVERIFY(journal.Create(folder, TJournalKind::DVD, settings, DVDJournalItems(jobs, settings)));
            QVERIFY(journal.SetState(0, TJournalItemState::Running));
            journal.Release();
        }
        // On the heap because the recorder takes ownership of it further down.
        auto journal = std::make_unique<TBatchJournal>();
        TJournalRecord record;
        QVERIFY(ClaimNewestInterrupted(folder, journal.get(), &record));
        const TDVDResume resume = PlanDVDResume(record, TOptionsSnapshot(), Env(), FFmpegPath);
        // Item 0 is settled by the file found on disk, although the journal calls it running.
        // ItemMap leads from the new run's job numbers to the journal's items: job 0 of this run
        // is item 1.
        QCOMPARE(resume.Done, (QList<QPair<int, QString>> { { 0, done } }));
        QCOMPARE(resume.ItemMap, QList<int> { 1 });
        // Writes the settled item into the journal before the run starts, so another interruption
        // would not lose it.
        QVERIFY(RecordSettledItems(journal.get(), resume));

        TDVDRipProcess process;
        process.SetFFmpegPath(FFmpegPath);
        TJournalRecorder recorder;
        // Read before the move, which leaves `journal` empty.
        const QString path = journal->Path();
        // The recorder must be attached before Start, or it would miss the start of the job. It
        // uses the map to write the state of job 0 to item 1.
        recorder.Resume(&process, std::move(journal), resume.ItemMap);
        process.ResetValues();
        process.AddJob(resume.Jobs[0]);
        QSignalSpy finished(&process, &TTaskRunner::Finished);
        process.Start();
        // While it runs the journal holds the first job done and the second running.
        TJournalRecord running;
        // Read straight after Start, with no event loop in between, so the running state must be
        // in the file by the time Start returns.
        QVERIFY(ReadJournal(path, &running));
        QCOMPARE(running.Items[0].State, TJournalItemState::Done);
        QCOMPARE(running.Items[1].State, TJournalItemState::Running);
        QVERIFY(finished.wait(300000));
        QCOMPARE(process.FailureCount(), 0);
        QCOMPARE(process.Results().value(0).Output, jobs[1].FilesToCheck.first());
        QCOMPARE(QFileInfo(done).lastModified(), doneTime);
        // Already in name order, as "title 2" comes before "title 3", so no sorting is needed.
        QStringList expected { QFileInfo(done).fileName(), QFileInfo(jobs[1].FilesToCheck.first()).fileName() };
        QCOMPARE(OutputFolderFiles(), expected);
        // Once the run has ended, its journal must no longer be offered for resuming.
        QVERIFY(InterruptedJournals(folder).isEmpty());
    }
};

// Runs the tests with a QCoreApplication, which gives processes and signal spies their event loop
// and needs no display. The moc output is included below because a class with Q_OBJECT that is
// defined in a .cpp file must be complete before that code.
QTEST_GUILESS_MAIN(TestDvdRip)
#include "tst_dvdrip.moc"
