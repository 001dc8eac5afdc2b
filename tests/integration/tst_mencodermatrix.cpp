// MEncoder lines built by the real builder, run through the console runner by the real mencoder, the
// route's FFmpeg job run where the route has one, and the results read back with ffprobe/ffmpeg.

#include "mediagen.h"

#include "core/options/mencodercommandline.h"
#include "core/options/mencoderroutes.h"
#include "core/tools/consolerunner.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace durivo;

using TSetup = std::function<void(TOptionsSnapshot&, TFileInfoItem&)>;
// Lets a row of the test table hold a function, as the table stores its values by meta type. It
// has to stand outside the namespaces and before the first use as a column.
Q_DECLARE_METATYPE(TSetup)

namespace {

const QString MEncoderPath = QStringLiteral(DURIVO_PROGRAM_DIR "/MEncoder/mencoder");
const QString FFmpegPath = QStringLiteral(DURIVO_PROGRAM_DIR "/FFmpeg/ffmpeg");

// The defaults describe a failure, so a run that never reports its end counts as crashed without
// further work.
struct TRun {
    int ExitCode = -1;
    bool Crashed = true;
    QString Log;
};

TRun RunTool(const QString& executable, const QString& commandLine)
{
    TConsoleRunner runner;
    runner.SetExecutable(executable);
    runner.SetCommandLine(commandLine);
    // Connected before Run(), so the end of a very short run is not missed.
    QSignalSpy done(&runner, &TConsoleRunner::Terminated);
    TRun run;
    runner.Run();
    // MATRIX_WAIT sets the limit in milliseconds; when it is unset, zero or no number, 180 s
    // apply.
    const bool finished = done.wait(qEnvironmentVariableIntValue("MATRIX_WAIT") > 0 ? qEnvironmentVariableIntValue("MATRIX_WAIT") : 180000);
    // Keeps the command and the last 15 lines: with 40 lines the text starts at index 25, and with
    // fewer than 15 qMax() holds the start at 0.
    run.Log = runner.CommandRunText() + "\n" + runner.GetConsoleOutput().mid(qMax(0, runner.GetConsoleOutput().size() - 15)).join('\n');
    if (!finished) {
        // The program is stopped and the defaults are returned, so the caller sees exit code -1
        // and a crash, with the log up to then.
        runner.Stop();
        return run;
    }
    run.ExitCode = done.at(0).at(0).toInt();
    run.Crashed = done.at(0).at(1).toBool();
    return run;
}

QByteArray Capture(const QString& program, const QStringList& arguments)
{
    QProcess p;
    // FFmpeg reads keys from its standard input while it works; the null device keeps it away from
    // the terminal of the test.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, arguments);
    p.waitForFinished(120000);
    // Only the standard output is returned and the exit code is ignored. A failed program gives
    // little or nothing, which shows up later as empty codec names or missing frames.
    return p.readAllStandardOutput();
}

struct TProbe {
    QString Video, Audio;
    int Width = 0, Height = 0;
    QString DisplayAspect;
    double Duration = 0;
};

TProbe Probe(const QString& path)
{
    const QJsonObject root = QJsonDocument::fromJson(Capture("ffprobe", { "-v", "error", "-print_format", "json", "-show_streams",
                                                                          "-show_format", path })).object();
    TProbe probe;
    for (const QJsonValue& s : root["streams"].toArray()) {
        const QJsonObject o = s.toObject();
        // Takes the first stream of each kind. A field without a matching stream stays empty,
        // which is what a row without audio expects.
        if (o["codec_type"] == "video" && probe.Video.isEmpty()) {
            probe.Video = o["codec_name"].toString();
            probe.Width = o["width"].toInt();
            probe.Height = o["height"].toInt();
            probe.DisplayAspect = o["display_aspect_ratio"].toString();
        } else if (o["codec_type"] == "audio" && probe.Audio.isEmpty()) {
            probe.Audio = o["codec_name"].toString();
        }
    }
    // ffprobe writes the duration as a JSON string, so it has to pass through toString(); reading
    // it directly as a number would give 0.
    probe.Duration = root["format"].toObject()["duration"].toString().toDouble();
    return probe;
}

// Hashes of the decoded video frames, in order.
QStringList FrameHashes(const QString& path)
{
    QStringList hashes;
    const QList<QByteArray> lines = Capture(FFmpegPath, { "-v", "error", "-i", path, "-an", "-f", "framemd5", "-" }).split('\n');
    for (const QByteArray& line : lines)
        if (!line.startsWith('#') && line.count(',') >= 5)
            hashes << QString::fromLatin1(line.split(',').last().trimmed());
    return hashes;
}

// Seconds of decoded audio (8 kHz mono).
double AudioSeconds(const QString& path)
{
    // 8000 samples a second of two bytes each are 16000 bytes, so 48000 bytes are 3 seconds. This
    // measures what can really be decoded and not what the container claims.
    return Capture(FFmpegPath, { "-v", "error", "-i", path, "-vn", "-ac", "1", "-ar", "8000", "-f", "s16le", "-" }).size() / 16000.0;
}

double MeanVolume(const QString& path)
{
    QProcess p;
    // volumedetect reports through FFmpeg's log on the error channel, so both channels are read as
    // one and the log level is left alone. Without a match the result is 0.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(FFmpegPath, { "-i", path, "-vn", "-af", "volumedetect", "-f", "null", "-" });
    p.waitForFinished(120000);
    const QString text = QString::fromUtf8(p.readAll());
    const QRegularExpressionMatch m = QRegularExpression("mean_volume: (-?[0-9.]+) dB").match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

} // namespace

// A row of matrix_data() names a source, a function that changes the options and the item, and
// what must come out. matrix() applies it, Convert() builds the lines and runs the tools, and the
// helpers above read the result back.
class TestMencoderMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void matrix_data();
    void matrix();

private:
    // Encodes and runs the route; returns the final file (empty on failure, with the reason logged).
    QString Convert(const TOptionsSnapshot& options, const TFileInfoItem& item, QString* failure);
    TFileInfoItem Item(const QString& key) const;

    QTemporaryDir FDir;
    QMap<QString, QString> FSources;
    QString FSrt;
    QString FSrtWithComma;
    // Numbers the output folders, so two conversions of the same source do not meet.
    int FRunIndex = 0;
};

void TestMencoderMatrix::initTestCase()
{
    QVERIFY(FDir.isValid());
    QVERIFY2(QFileInfo(MEncoderPath).isExecutable(), "no mencoder in the program folder");
    const QString src = FDir.filePath("src");
    QVERIFY(QDir().mkpath(src));
    QString log;

    // One recipe is changed step by step for the next sources, so the order counts: the subtitles
    // are gone from the second file on, and the third adds length and keyframes.
    mediagen::TMediaRecipe recipe;
    recipe.Seconds = 3;
    recipe.Audio = { { "libmp3lame", "eng", 440 } };
    recipe.Subtitles = { { "eng", "" } };
    FSources["mkv"] = src + "/clip.mkv";
    QVERIFY2(mediagen::Make(FSources["mkv"], recipe, &log), qPrintable(log));

    // FFmpeg's MPEG-4 in AVI: MEncoder's AVI demuxer shows it as one frozen frame.
    recipe.Subtitles.clear();
    FSources["avi"] = src + "/asp.avi";
    QVERIFY2(mediagen::Make(FSources["avi"], recipe, &log), qPrintable(log));

    // Keyframes every second, for trimming.
    recipe.Seconds = 6;
    recipe.ExtraOutputArguments = { "-g", "10" };
    FSources["long"] = src + "/long.mkv";
    QVERIFY2(mediagen::Make(FSources["long"], recipe, &log), qPrintable(log));

    // Audio first, video second.
    FSources["audiofirst"] = src + "/audiofirst.mkv";
    // Copies the streams and only swaps their order. The FFmpeg ids in Item() have to follow this
    // order.
    QVERIFY2(mediagen::RunFFmpeg({ "-i", FSources["mkv"], "-map", "0:a", "-map", "0:v", "-c", "copy", FSources["audiofirst"] }, &log),
             qPrintable(log));

    // A name with a double quote and a leading "-" in a folder with a blank.
    QVERIFY(QDir().mkpath(FDir.filePath("odd dir")));
    FSources["odd"] = FDir.filePath("odd dir/-clip \"x\".mkv");
    QVERIFY(QFile::copy(FSources["mkv"], FSources["odd"]));

    FSrt = src + "/clip.srt";
    QByteArray srt;
    // The cue covers nearly the whole three seconds, so almost all frames should differ from a
    // conversion without subtitles.
    srt += "1\n00:00:00,000 --> 00:00:02,900\nHELLO WORLD\n\n";
    QVERIFY(mediagen::WriteFile(FSrt, srt));
    // MPlayer's subtitle option separates several files by commas, so a comma inside a name would
    // split it in two unless the builder deals with it.
    FSrtWithComma = src + "/clip, part 1.srt";
    QVERIFY(mediagen::WriteFile(FSrtWithComma, srt));
    QVERIFY(QDir().mkpath(FDir.filePath("links")));
}

TFileInfoItem TestMencoderMatrix::Item(const QString& key) const
{
    TFileInfoItem item;
    item.FilePath = FSources[key];
    // MEncoder counts video streams on their own, so the id is 0 in the swapped file too, while
    // FFmpeg numbers all streams together and has the video at 1.
    item.MEncoderVideoID = 0;
    item.FFMmpegVideoID = key == "audiofirst" ? 1 : 0;
    item.AudioTracks = { "audio" };
    item.AudioIDs = { key == "audiofirst" ? 0 : 1 };
    // MPlayer ids: the AVI demuxer counts every stream, the others count audio streams.
    item.AudioMencoderIDs = { key == "avi" ? 1 : 0 };
    item.AudioIndex = 0;
    // In seconds, and equal to the length of the source, so nothing is trimmed unless a row
    // changes it.
    item.EndPosition = key == "long" ? 6 : 3;
    item.ConstDuration = item.EndPosition;
    item.SubtitleTracks = { "eng" };
    item.SubtitleTrackIndexes = { 0 };
    return item;
}

QString TestMencoderMatrix::Convert(const TOptionsSnapshot& input, const TFileInfoItem& item, QString* failure)
{
    // Works on a copy: the caller's options keep their output folder and can be used for a second
    // conversion.
    TOptionsSnapshot options = input;
    // The folder name holds a blank and double quotes, as in `out "0"`, so each conversion also
    // tries the quoting of the output path.
    options.Main.OutputFolder = FDir.filePath(QStringLiteral("out \"%1\"").arg(FRunIndex++));
    QDir().mkpath(options.Main.OutputFolder);
    TBuildEnvironment env;
    env.AppDataFolder = FDir.path() + "/";
    // A fixed count keeps the built lines independent of the machine that runs the test.
    env.ProcessorCount = 1;
    env.LinkFolder = FDir.filePath("links");

    TMencoderCommandLineCreator creator(item, 0, options, env);
    const TMencoderCommandLine lines = creator.CommandLines();
    const TMEncoderRoute route = creator.Route();
    // A refused route is reported with its message before any program is started.
    if (route.Refused) {
        *failure = "refused: " + route.Message;
        return {};
    }
    // The second pass uses the statistics that the first one writes, so the order is fixed, and a
    // failing pass ends the loop.
    const QStringList commands = options.Main.TwoPass ? QStringList { lines.FirstPassCMD, lines.SeconPassCMD }
                                                      : QStringList { lines.SinglePassCMD };
    for (const QString& command : commands) {
        const TRun run = RunTool(MEncoderPath, command);
        if (run.Crashed || run.ExitCode != 0) {
            *failure = QStringLiteral("mencoder exit %1:\n").arg(run.ExitCode) + run.Log;
            return {};
        }
    }
    const QString x = creator.OutputFile();
    if (route.NeedsFFmpegPass) {
        // FFmpeg cannot write the file it is reading, so it works into a temporary name.
        const QString t = FFmpegPassTempName(x);
        const TRun run = RunTool(FFmpegPath, FFmpegPassCommand(route, x, t));
        if (run.Crashed || run.ExitCode != 0) {
            *failure = QStringLiteral("ffmpeg exit %1:\n").arg(run.ExitCode) + run.Log;
            return {};
        }
        // QFile::rename() does not replace an existing file, so MEncoder's result must go before
        // the new one can take its name. The caller then finds the final file under the same path
        // on either route.
        QFile::remove(x);
        QFile::rename(t, x);
    }
    // The size is 0 for a missing file as well. The path is returned all the same here, so callers
    // have to look at the failure text.
    if (QFileInfo(x).size() == 0)
        *failure = "no output " + x;
    return x;
}

void TestMencoderMatrix::matrix_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<TSetup>("setup");
    QTest::addColumn<QString>("video");     // ffprobe codec name
    QTest::addColumn<QString>("audio");     // empty: no audio stream
    QTest::addColumn<double>("duration");
    QTest::addColumn<QString>("extra");     // a further check, see matrix()

    auto codecs = [](int v, int a, int c) {
        // The lambda copies its numbers, because the row is used after matrix_data() has returned.
        return TSetup([=](TOptionsSnapshot& o, TFileInfoItem&) {
            o.Main.VideoCodec = v;
            o.Main.AudioCodec = a;
            o.Main.Container = c;
        });
    };
    // Chains two setups in order, so the second sees and may override what the first has set.
    auto with = [](const TSetup& first, const TSetup& then) {
        return TSetup([=](TOptionsSnapshot& o, TFileInfoItem& i) { first(o, i); then(o, i); });
    };
    QTest::newRow("Mpeg1 Mp2 MPEG") << "mkv" << codecs(vcMpeg1, acMp2, ctMPEG) << "mpeg1video" << "mp2" << 3.0 << "";
    QTest::newRow("Mpeg2 AC3 MPEG") << "mkv" << codecs(vcMpeg2, acAC3, ctMPEG) << "mpeg2video" << "ac3" << 3.0 << "";
    QTest::newRow("Xvid Mp3 AVI from an ASP AVI") << "avi" << codecs(vcXvid, acMp3, ctAVI) << "mpeg4" << "mp3" << 3.0 << "";
    QTest::newRow("Mpeg4 WAV MOV") << "mkv" << codecs(vcMpeg4, acWAV, ctMOV) << "mpeg4" << "pcm_s16le" << 3.0 << "";
    QTest::newRow("H264 AAC MKV") << "mkv" << codecs(vcH264, acAAC, ctMKV) << "h264" << "aac" << 3.0 << "";
    QTest::newRow("FLV Mp3 FLV") << "mkv" << codecs(vcFLV, acMp3, ctFLV) << "flv1" << "mp3" << 3.0 << "";
    QTest::newRow("WMV Wmav2 WMV") << "mkv" << codecs(vcWMV, acWmav2, ctWMV) << "wmv2" << "wmav2" << 3.0 << "";
    QTest::newRow("VP8 Ogg WEBM") << "mkv" << codecs(vcVP8, acOggVorbis, ctWEBM) << "vp8" << "vorbis" << 3.0 << "";
    QTest::newRow("Huffyuv Flac MKV") << "mkv" << codecs(vcHuffyuv, acFlac, ctMKV) << "ffvhuff" << "flac" << 3.0 << "";
    QTest::newRow("H264 AAC 3GP") << "mkv" << codecs(vcH264, acAAC, ct3GP) << "h264" << "aac" << 3.0 << "";
    // The empty codec name asks for a file without an audio stream and also skips the check of the
    // audio's length.
    QTest::newRow("Mpeg4 None AVI") << "mkv" << codecs(vcMpeg4, acNone, ctAVI) << "mpeg4" << "" << 3.0 << "";

    auto twoPass = TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.TwoPass = true; });
    QTest::newRow("two-pass H264") << "mkv" << with(codecs(vcH264, acMp3, ctAVI), twoPass) << "h264" << "mp3" << 3.0 << "";
    QTest::newRow("two-pass Mpeg4 MKV") << "mkv" << with(codecs(vcMpeg4, acMp3, ctMKV), twoPass) << "mpeg4" << "mp3" << 3.0 << "";
    QTest::newRow("two-pass Xvid") << "mkv" << with(codecs(vcXvid, acMp3, ctAVI), twoPass) << "mpeg4" << "mp3" << 3.0 << "";
    QTest::newRow("two-pass Mpeg2 AC3 MPEG") << "mkv" << with(codecs(vcMpeg2, acAC3, ctMPEG), twoPass) << "mpeg2video" << "ac3" << 3.0 << "";

    // The source lasts six seconds. From 2 to 5 leaves three, so leaving out either end of the
    // trim, or both, gives a length beyond the tolerance.
    QTest::newRow("trim 2 to 5") << "long" << with(codecs(vcMpeg4, acMp3, ctAVI), [](TOptionsSnapshot&, TFileInfoItem& i) {
        i.StartPosition = 2;
        i.EndPosition = 5;
    }) << "mpeg4" << "mp3" << 3.0 << "";
    QTest::newRow("crop, scale, rotate, deinterlace")
        << "mkv" << with(codecs(vcMpeg4, acMp3, ctAVI), [](TOptionsSnapshot& o, TFileInfoItem&) {
               o.Filters.CropEnabled = true;
               o.Filters.CropWidth = "120";
               o.Filters.CropHeight = "100";
               o.Filters.CropX = "8";
               o.Filters.CropY = "4";
               o.Codec.VideoSize = 4; // 320x240
               // Width and height count here and not the listed size. The cropped picture is
               // scaled to 200x160, and the turn swaps the sides to the 160x200 that the row
               // expects.
               o.Codec.Width = "200";
               o.Codec.Height = "160";
               o.Filters.Rotate = 2;
               o.Filters.DeintEnabled = true;
               o.Filters.DeintMethod = 0;
           })
        << "mpeg4" << "mp3" << 3.0 << "size 160x200";
    QTest::newRow("volume -20 dB") << "mkv" << with(codecs(vcMpeg4, acMp3, ctAVI), [](TOptionsSnapshot& o, TFileInfoItem&) {
        o.Filters.VolumeEnabled = true;
        // Judged by the drop in mean volume between source and output, which may lie between 15
        // and 25 dB.
        o.Filters.VolumeMEncoder = "-20";
    }) << "mpeg4" << "mp3" << 3.0 << "quieter";
    QTest::newRow("aspect 16/9") << "mkv" << with(codecs(vcMpeg4, acMp3, ctAVI), [](TOptionsSnapshot& o, TFileInfoItem&) {
        o.Codec.AspectRatio = 2;
    }) << "mpeg4" << "mp3" << 3.0 << "aspect 16:9";
    // The lambda reads the path when matrix() calls it; the test object and initTestCase()'s
    // values are there by then. The row needs the DejaVu font at the path given below.
    QTest::newRow("subtitles from an .srt") << "mkv" << with(codecs(vcMpeg4, acMp3, ctAVI), [this](TOptionsSnapshot& o, TFileInfoItem& i) {
        o.Main.EnableSubtitles = true;
        o.Settings.FontFilePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        i.SelectedSubtitleType = TSubtitleType::subfile;
        i.SubtitleFiles = { FSrt };
        i.SubtitleIndex = 0;
    }) << "mpeg4" << "mp3" << 3.0 << "subtitles";
    QTest::newRow("subtitles from an .srt with a comma in its name") << "mkv" << with(codecs(vcMpeg4, acMp3, ctAVI), [this](TOptionsSnapshot& o, TFileInfoItem& i) {
        o.Main.EnableSubtitles = true;
        o.Settings.FontFilePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        i.SelectedSubtitleType = TSubtitleType::subfile;
        i.SubtitleFiles = { FSrtWithComma };
        i.SubtitleIndex = 0;
    }) << "mpeg4" << "mp3" << 3.0 << "subtitles";
    QTest::newRow("subtitles from the embedded track") << "mkv" << with(codecs(vcMpeg4, acMp3, ctAVI), [](TOptionsSnapshot& o, TFileInfoItem& i) {
        o.Main.EnableSubtitles = true;
        // Picks the first embedded track. No font is set here, unlike in the rows with a file.
        i.SubtitleTrackIndex = 0;
    }) << "mpeg4" << "mp3" << 3.0 << "subtitles";
    QTest::newRow("video not stream 0") << "audiofirst" << codecs(vcMpeg4, acMp3, ctAVI) << "mpeg4" << "mp3" << 3.0 << "";
    QTest::newRow("double quote and leading '-' in names") << "odd" << codecs(vcH264, acAAC, ctMKV) << "h264" << "aac" << 3.0 << "";
}

void TestMencoderMatrix::matrix()
{
    QFETCH(QString, source);
    QFETCH(TSetup, setup);
    QFETCH(QString, video);
    QFETCH(QString, audio);
    QFETCH(double, duration);
    QFETCH(QString, extra);

    // Size, aspect, sample rate and channels start at neutral values, so a row changes just what
    // it is about. The setup runs last and may override them as well as the item.
    TOptionsSnapshot options;
    options.Codec.VideoSize = vsOriginal;
    options.Codec.AspectRatio = 0;
    options.Codec.SampleRate = srSameAsSource;
    options.Codec.Channels = chSameAsSource;
    TFileInfoItem item = Item(source);
    setup(options, item);

    QString failure;
    const QString out = Convert(options, item, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const TProbe probe = Probe(out);
    QCOMPARE(probe.Video, video);
    QCOMPARE(probe.Audio, audio);
    // A tenth either way: for 3 seconds the container may state 2.7 to 3.3.
    QVERIFY2(qAbs(probe.Duration - duration) <= duration * 0.1, qPrintable(QString::number(probe.Duration)));
    const QStringList frames = FrameHashes(out);
    // A frozen picture still has the right codec and length, but its frames share one hash. More
    // than half must differ, and at 10 frames a second three seconds must give at least 27 of
    // them.
    const int distinct = QSet<QString>(frames.begin(), frames.end()).size();
    QVERIFY2(distinct > frames.size() / 2 && frames.size() >= duration * 10 * 0.9,
             qPrintable(QStringLiteral("%1 distinct of %2 frames").arg(distinct).arg(frames.size())));
    if (!audio.isEmpty()) {
        // The container's length may come from the video alone, so the audio is decoded and
        // measured by itself.
        const double seconds = AudioSeconds(out);
        QVERIFY2(qAbs(seconds - duration) <= duration * 0.1, qPrintable(QString::number(seconds)));
    }

    if (extra.startsWith("size ")) {
        QCOMPARE(QStringLiteral("size %1x%2").arg(probe.Width).arg(probe.Height), extra);
    } else if (extra == "quieter") {
        const double drop = MeanVolume(item.FilePath) - MeanVolume(out);
        QVERIFY2(drop > 15 && drop < 25, qPrintable(QString::number(drop)));
    } else if (extra.startsWith("aspect ")) {
        QCOMPARE("aspect " + probe.DisplayAspect, extra);
    } else if (extra == "subtitles") {
        // The same conversion without subtitles differs in the frames a cue covers.
        options.Main.EnableSubtitles = false;
        const QString plain = Convert(options, item, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QStringList plainFrames = FrameHashes(plain);
        // The loop pairs the frames by index, so equal counts are needed both for a fair
        // comparison and to stay within the second list.
        QCOMPARE(plainFrames.size(), frames.size());
        int differing = 0;
        for (int i = 0; i < frames.size(); ++i)
            differing += frames[i] != plainFrames[i];
        // About 29 of the 30 frames lie under the cue; ten are enough to show that the text was
        // drawn and that more than a stray frame changed.
        QVERIFY2(differing >= 10, qPrintable(QString::number(differing)));
    }
}

// No display is needed, but the event loop is: the console runner's signal and the spy's wait()
// depend on it.
QTEST_GUILESS_MAIN(TestMencoderMatrix)
#include "tst_mencodermatrix.moc"
