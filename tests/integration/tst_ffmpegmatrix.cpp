// Lines of the FFmpeg builder run by the console runner with the real ffmpeg of the program folder,
// on 3-second generated sources; each output is checked with ffprobe and by decoding it.

#include "mediagen.h"

#include "core/media/probeparsers.h"
#include "core/options/ffmpegcommandline.h"
#include "core/options/ffmpegroutes.h"
#include "core/tools/consolerunner.h"

#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace durivo;

using TSetup = std::function<void(TOptionsSnapshot&, TFileInfoItem&)>;
// QtTest keeps row values as meta-type values, so addColumn<TSetup> and QFETCH(TSetup, ...) need
// this declaration. It has to stay at global scope, ahead of both uses.
Q_DECLARE_METATYPE(TSetup)

namespace {

// Source length, and also the basis of the expected durations and of EndPosition. At 25 frames per
// second a source has about 75 frames, which the distinct-frame limit in conversions() relies on.
constexpr int Seconds = 3;
// Milliseconds allowed for one process or one encode: 120000 is two minutes.
constexpr int Wait = 120000;

QString FFmpeg()
{
    return QStringLiteral(DURIVO_PROGRAM_DIR "/FFmpeg/ffmpeg");
}

QString FFprobe()
{
    // canonicalFilePath() follows symbolic links, so ffprobe is looked for beside the real ffmpeg
    // binary rather than beside the link. When none is executable there, the plain name leaves the
    // lookup to PATH.
    const QString beside = QFileInfo(QFileInfo(FFmpeg()).canonicalFilePath()).absolutePath() + "/ffprobe";
    return QFileInfo(beside).isExecutable() ? beside : QStringLiteral("ffprobe");
}

// Returns standard output alone. A failed start, an error exit or a timeout is not signalled here:
// callers get empty or partial output, which turns into an empty map, a zero or -1 and fails their
// checks.
QByteArray Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // With the null device as input, a child process cannot wait for keys or consume the test
    // runner's own input.
    process.setStandardInputFile(QProcess::nullDevice());
    // Messages on standard error must stay out of the result: AudioSeconds() counts raw bytes and
    // the other helpers parse lines.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    process.waitForFinished(Wait);
    return process.readAllStandardOutput();
}

// "key=value" lines of ffprobe for the first stream of a kind ("v" or "a").
QMap<QString, QString> StreamFacts(const QString& file, const QString& kind)
{
    // nw=1 drops the section wrappers, leaving bare key=value lines. A stream that does not exist
    // yields no lines and so an empty map, whose value("codec_name") equals the empty string a row
    // uses for "no such stream".
    const QByteArray text = Run(FFprobe(), { "-v", "error", "-select_streams", kind + ":0", "-show_entries",
                                             "stream=codec_name,width,height,sample_rate,display_aspect_ratio,start_time,pix_fmt,"
                                             "color_transfer",
                                             "-of", "default=nw=1", file });
    QMap<QString, QString> facts;
    for (const QByteArray& line : text.split('\n')) {
        const int eq = line.indexOf('=');
        // Cuts at the first '=', so a value may contain more of them; blank lines have no '=' and
        // are skipped.
        if (eq > 0)
            facts.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return facts;
}

// Asks for the container's duration, not that of a single stream. Text that is not a number
// becomes 0, which fails the tolerance check in conversions().
double Duration(const QString& file)
{
    return QString::fromUtf8(Run(FFprobe(), { "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file }))
        .trimmed()
        .toDouble();
}

// Counts different pictures rather than frames. framemd5 prints one comma-separated line per
// decoded frame with the hash last, after '#' header lines; the set merges equal hashes, so a
// frozen picture counts as 1 however long it lasts.
int DistinctFrames(const QString& file)
{
    const QByteArray text = Run(FFmpeg(), { "-nostdin", "-v", "error", "-i", file, "-map", "0:v:0", "-f", "framemd5", "-" });
    QSet<QByteArray> hashes;
    for (const QByteArray& line : text.split('\n'))
        if (!line.startsWith('#') && line.contains(','))
            hashes.insert(line.split(',').last().trimmed());
    return hashes.size();
}

// Seconds of decoded audio (mono 8000 Hz samples / 8000).
double AudioSeconds(const QString& file)
{
    // Decoding to raw 16-bit samples measures sound that can really be played, whatever the header
    // claims. Two bytes make a sample: 48000 bytes are 24000 samples, or 3.0 s.
    const QByteArray pcm = Run(FFmpeg(), { "-nostdin", "-v", "error", "-i", file, "-map", "0:a:0", "-ac", "1", "-ar",
                                           "8000", "-f", "s16le", "-" });
    return pcm.size() / 2 / 8000.0;
}

// Mean and 10th-percentile luma of the first video stream decoded as 8-bit BT.709 video levels, over
// every frame: how bright the picture looks and where its blacks sit.
std::pair<double, double> Brightness(const QString& file)
{
    // The conversion to yuv420p comes before signalstats so that 8-bit and 10-bit files are
    // measured on the same 0 to 255 scale. metadata=print sends the figures to standard output,
    // while the null muxer discards the picture.
    const QByteArray text = Run(FFmpeg(), { "-nostdin", "-v", "error", "-i", file, "-map", "0:v:0", "-vf",
                                            "format=yuv420p,signalstats,metadata=print:file=-", "-f", "null", "-" });
    double average = 0, low = 0;
    int frames = 0;
    for (const QByteArray& line : text.split('\n')) {
        // Frames are counted on the YAVG lines alone; signalstats gives one YAVG and one YLOW per
        // frame, so the same count divides both sums.
        if (line.contains("signalstats.YAVG=")) {
            average += line.split('=').last().toDouble();
            ++frames;
        } else if (line.contains("signalstats.YLOW=")) {
            low += line.split('=').last().toDouble();
        }
    }
    // A pair of -1 means that no frame was measured, and it avoids a division by zero.
    return frames ? std::pair{ average / frames, low / frames } : std::pair{ -1.0, -1.0 };
}

// The source turned into 10-bit video with an HDR transfer (PQ or HLG, an SDR white at 100 cd/m2), tagged
// so; FFV1 keeps the picture exact. An empty transfer gives plain 10-bit video without colour tags.
bool MakeTenBit(const QString& from, const QString& to, const QString& transfer, QString* log)
{
    // Used as it stands when no transfer is given: the samples become 10-bit and no colour tags
    // are added.
    QString filter = QStringLiteral("format=yuv420p10le");
    QStringList tags;
    if (!transfer.isEmpty()) {
        // zscale really converts the samples from BT.709 to the HDR transfer and BT.2020, so a
        // later tone-mapping has something to undo. setparams then marks the frames to match; tags
        // alone would describe a picture that was never converted.
        filter = "zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t=" + transfer
            + ":m=bt2020nc:p=bt2020:r=tv:npl=100,format=yuv420p10le,setparams=color_primaries=bt2020:color_trc="
            + transfer + ":colorspace=bt2020nc";
        tags = QStringList{ "-color_primaries", "bt2020", "-color_trc", transfer, "-colorspace", "bt2020nc" };
    }
    // Mapping all of input 0 keeps the stream order, so the stream numbers of the "av" item stay
    // valid for these files. The audio is copied unchanged.
    return mediagen::RunFFmpeg(QStringList{ "-i", from, "-map", "0", "-vf", filter } + tags
                                   + QStringList{ "-c:v", "ffv1", "-c:a", "copy", to },
                               log);
}

} // namespace

// Data-driven test: QtTest runs initTestCase() once to build the sources, then conversions_data()
// to fill the table, then conversions() once per row. The _data suffix ties the table to its test,
// so the two must be renamed together.
class TestFFmpegMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void conversions_data();
    void conversions();

private:
    // Runs one line; false with the console output in log when ffmpeg fails.
    bool Encode(const QString& line, QString* log);

    // Holds sources, outputs and the application data folder; its destructor removes them all.
    QTemporaryDir FDir;
    // Source descriptions by the name used in the "source" column. The "sdr" fact also looks up
    // its reference picture here.
    QMap<QString, TFileInfoItem> FSources;
    // Numbers the output folders out1, out2 and so on. Many rows share a source and so a base
    // name, and separate folders keep their outputs apart.
    int FRow = 0;
};

void TestFFmpegMatrix::initTestCase()
{
    QVERIFY(FDir.isValid());
    QString log;
    const QString av = FDir.filePath("src/clip.mkv");
    QVERIFY(QDir().mkpath(FDir.filePath("src")));
    mediagen::TMediaRecipe recipe;
    recipe.Seconds = Seconds;
    recipe.Rate = 25; // MPEG-1 takes only the standard rates
    recipe.Audio = { { "aac", QString(), 440 } };
    QVERIFY2(mediagen::Make(av, recipe, &log), qPrintable(log));

    // Describes clip.mkv, with video as stream 0 and audio as stream 1. The same variable is
    // changed and stored again for later sources, so fields not reassigned carry over.
    TFileInfoItem item;
    item.FFMmpegVideoID = 0;
    item.AudioTracks = { "Audio: aac" };
    item.AudioIDs = { 1 };
    item.AudioExtensions = { ".m4a" };
    item.AudioIndex = 0;
    item.EndPosition = Seconds;
    item.ConstDuration = Seconds;
    item.FilePath = av;
    FSources.insert("av", item);

    // Audio first, video second.
    const QString swapped = FDir.filePath("src/swapped.mkv");
    // Mapping audio before video makes audio stream 0 and video stream 1. A line that assumed the
    // usual order would pick the wrong streams for this file.
    QVERIFY2(mediagen::RunFFmpeg({ "-i", av, "-map", "0:a", "-map", "0:v", "-c", "copy", swapped }, &log), qPrintable(log));
    item.FilePath = swapped;
    item.FFMmpegVideoID = 1;
    item.AudioIDs = { 0 };
    FSources.insert("video second", item);

    // HDR and 10-bit sources, read by the probe's parser from ffmpeg's own report.
    for (const auto& [name, transfer] : { std::pair{ QStringLiteral("pq"), QStringLiteral("smpte2084") },
                                          std::pair{ QStringLiteral("hlg"), QStringLiteral("arib-std-b67") },
                                          std::pair{ QStringLiteral("10-bit"), QString() } }) {
        const QString path = FDir.filePath("src/" + name + ".mkv");
        QVERIFY2(MakeTenBit(av, path, transfer, &log), qPrintable(log));
        TProbeResult probed;
        QProcess probe;
        // Without an output file ffmpeg prints its report on standard error and exits with an
        // error, so the exit code is not checked and that channel is read.
        probe.start(FFmpeg(), { "-hide_banner", "-i", path });
        probe.waitForFinished(Wait);
        QVERIFY(ParseFFmpegOutput(QString::fromUtf8(probe.readAllStandardError()).split('\n'), probed));
        // The parsed values are checked before they go into the item, so a parser error shows up
        // here and not as a wrong picture in a later row. The plain 10-bit source must give an
        // empty transfer.
        QCOMPARE(probed.VideoTransfer, transfer);
        QCOMPARE(probed.VideoBitDepth, 10);
        TFileInfoItem tenBit = FSources["av"];
        tenBit.FilePath = path;
        tenBit.VideoTransfer = probed.VideoTransfer;
        tenBit.VideoBitDepth = probed.VideoBitDepth;
        FSources.insert(name, tenBit);
    }

    const QString mp3 = FDir.filePath("src/song.mp3");
    QVERIFY2(mediagen::MakeMp3(mp3, Seconds, &log), qPrintable(log));
    // The item still has AudioIDs = { 0 } from the swapped source, which suits an MP3 whose audio
    // is stream 0. The video ID of -1 stands for no video.
    item.FilePath = mp3;
    item.FFMmpegVideoID = -1;
    item.AudioExtensions = { ".mp3" };
    FSources.insert("audio only", item);

    // Names that break careless quoting: an embedded double quote, a backslash just before the
    // extension, and a leading dash that could be read as an option. The first two need a file
    // system that allows such characters.
    for (const QString& name : { QStringLiteral("say \"hi\".mkv"), QStringLiteral("back\\slash\\.mkv"),
                                 QStringLiteral("-dash.mkv") }) {
        const QString path = FDir.filePath("src/" + name);
        QVERIFY(QFile::copy(av, path));
        TFileInfoItem named = FSources["av"];
        named.FilePath = path;
        FSources.insert(name, named);
    }
}

bool TestFFmpegMatrix::Encode(const QString& line, QString* log)
{
    TConsoleRunner runner;
    runner.SetExecutable(FFmpeg());
    runner.SetCommandLine(line);
    // The spy has to exist before Run(), or a Terminated signal emitted during the start would be
    // lost.
    QSignalSpy terminated(&runner, &TConsoleRunner::Terminated);
    const bool started = runner.Run();
    // wait() reports only a signal that arrives while it waits. The isEmpty() test covers one that
    // came earlier, so a very short run is not taken for a timeout.
    if (!terminated.wait(Wait) && terminated.isEmpty()) {
        *log = "no end: " + runner.ErrorString();
        return false;
    }
    *log = runner.CommandRunText() + "\n" + runner.GetConsoleOutput().mid(qMax(0, runner.GetConsoleOutput().size() - 15)).join('\n');
    // Success needs all three: Run() returned true, the signal's first argument is 0 and its
    // second is false.
    return started && terminated.first().at(0).toInt() == 0 && !terminated.first().at(1).toBool();
}

// Values in a row must follow the column order and types exactly. Besides ffprobe keys, "facts"
// accepts two keys that conversions() measures itself: "sdr" names a source to compare brightness
// with, and "delay" gives the audio offset in seconds.
void TestFFmpegMatrix::conversions_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<TSetup>("setup");
    QTest::addColumn<QString>("video"); // ffprobe codec name; empty: no video stream
    QTest::addColumn<QString>("audio"); // empty: no audio stream
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("facts"); // "key=value" pairs of the video, then audio stream, ";"-separated

    // Returns a setup to be run later, when the row is executed; the capture by value keeps the
    // three numbers alive until then.
    const auto codecs = [](int v, int a, int c) {
        return TSetup([=](TOptionsSnapshot& o, TFileInfoItem&) {
            o.Main.VideoCodec = v;
            o.Main.AudioCodec = a;
            o.Main.Container = c;
        });
    };
    // Chains two setups. The second runs last and wins where both write the same field, so calls
    // can be nested: with(with(codecs, fastest), quality).
    const auto with = [](TSetup first, TSetup then) {
        return TSetup([=](TOptionsSnapshot& o, TFileInfoItem& i) { first(o, i); then(o, i); });
    };
    // The column is a double and QtTest does not convert row values, so streaming the int constant
    // directly would abort the test.
    const double s = Seconds;

    // Every video codec, audio codec and container once.
    QTest::newRow("Mpeg 1 / Mp2 / MPEG") << "av" << codecs(vcMpeg1, acMp2, ctMPEG) << "mpeg1video" << "mp2" << s << "";
    QTest::newRow("Mpeg 2 CBR / AC3 / MPEG")
        << "av" << with(codecs(vcMpeg2, acAC3, ctMPEG), [](TOptionsSnapshot& o, TFileInfoItem&) { o.Codec.VideoCBR = true; })
        << "mpeg2video" << "ac3" << s << "";
    QTest::newRow("Xvid / Mp3 / AVI") << "av" << codecs(vcXvid, acMp3, ctAVI) << "mpeg4" << "mp3" << s << "";
    QTest::newRow("Mpeg 4 16:9 / AAC / MP4")
        << "av" << with(codecs(vcMpeg4, acAAC, ctMP4), [](TOptionsSnapshot& o, TFileInfoItem&) { o.Codec.AspectRatio = 2; })
        << "mpeg4" << "aac" << s << "display_aspect_ratio=16:9";
    QTest::newRow("H264 / Flac / MKV") << "av" << codecs(vcH264, acFlac, ctMKV) << "h264" << "flac" << s << "";
    // The setup asks for no sample rate, yet 44100 is expected: FLV cannot carry MP3 at 48000 Hz.
    QTest::newRow("FLV / Mp3 at 48000 / FLV") << "av" << codecs(vcFLV, acMp3, ctFLV) << "flv1" << "mp3" << s << "sample_rate=44100";
    QTest::newRow("WMV / Wmav2 / WMV") << "av" << codecs(vcWMV, acWmav2, ctWMV) << "wmv2" << "wmav2" << s << "";
    QTest::newRow("VP8 / Ogg Vorbis / WEBM") << "av" << codecs(vcVP8, acOggVorbis, ctWEBM) << "vp8" << "vorbis" << s << "";
    // The WAV choice is expected to give A-law samples, not linear PCM.
    QTest::newRow("Huffyuv / WAV / AVI") << "av" << codecs(vcHuffyuv, acWAV, ctAVI) << "huffyuv" << "pcm_alaw" << s << "";
    QTest::newRow("ProRes HQ / AAC / MOV")
        << "av" << with(codecs(vcProRes, acAAC, ctMOV), [](TOptionsSnapshot& o, TFileInfoItem&) { o.Codec.ProresProfile = 3; })
        << "prores" << "aac" << s << "";
    // Opus works at 48000 Hz and has no 44100 mode, so the requested rate must come out as 48000.
    QTest::newRow("x265 / Opus 44100 / MKV")
        << "av" << with(codecs(vcX265, acOpus, ctMKV), [](TOptionsSnapshot& o, TFileInfoItem&) {
               o.Codec.X265Preset = 1;
               o.Codec.SampleRate = sr44100;
           })
        << "hevc" << "opus" << s << "sample_rate=48000";
    QTest::newRow("H264 / AAC / 3GP") << "av" << codecs(vcH264, acAAC, ct3GP) << "h264" << "aac" << s << "";
    // With both streams copied, the expected codecs are simply those of the source clip.
    QTest::newRow("Direct Copy / Direct Copy / 3GP named .avi")
        << "av" << codecs(vcDirectCopy, acDirectCopy, ct3GP) << "mpeg4" << "aac" << s << "";
    QTest::newRow("None / Speex 16000")
        << "av" << with(codecs(vcNone, acSpeex, ctAVI), [](TOptionsSnapshot& o, TFileInfoItem&) { o.Codec.SampleRate = sr16000; })
        << "" << "speex" << s << "sample_rate=16000";
    QTest::newRow("Speex beside video / MKV") << "av" << codecs(vcMpeg4, acSpeex, ctMKV) << "mpeg4" << "speex" << s << "";
    QTest::newRow("Mpeg 4 / None / AVI") << "av" << codecs(vcMpeg4, acNone, ctAVI) << "mpeg4" << "" << s << "";
    // A video codec is chosen although the source has no video; the output must then have no video
    // stream.
    QTest::newRow("audio-only source / Mp3") << "audio only" << codecs(vcH264, acMp3, ctMP4) << "" << "mp3" << s << "";

    // AV1 and VP9: SVT-AV1 at its fastest preset, libvpx-vp9 at its fastest speed.
    const TSetup fastest = [](TOptionsSnapshot& o, TFileInfoItem&) {
        o.Codec.Av1Preset = 13;
        o.Codec.Vp9Speed = 8;
    };
    const TSetup quality = [](TOptionsSnapshot& o, TFileInfoItem&) {
        o.Codec.Av1RateControl = o.Codec.Vp9RateControl = rcQuality;
        o.Codec.Av1Quality = o.Codec.Vp9Quality = 40;
    };
    QTest::newRow("AV1 / Opus / WEBM") << "av" << with(codecs(vcAV1, acOpus, ctWEBM), fastest) << "av1" << "opus" << s << "";
    QTest::newRow("AV1 quality / AAC / MP4")
        << "av" << with(with(codecs(vcAV1, acAAC, ctMP4), fastest), quality) << "av1" << "aac" << s << "";
    QTest::newRow("AV1 / Flac / MKV") << "av" << with(codecs(vcAV1, acFlac, ctMKV), fastest) << "av1" << "flac" << s << "";
    QTest::newRow("VP9 / Ogg Vorbis / WEBM") << "av" << with(codecs(vcVP9, acOggVorbis, ctWEBM), fastest) << "vp9" << "vorbis" << s << "";
    QTest::newRow("VP9 quality / Opus / MP4")
        << "av" << with(with(codecs(vcVP9, acOpus, ctMP4), fastest), quality) << "vp9" << "opus" << s << "";
    QTest::newRow("VP9 / AAC / MKV") << "av" << with(codecs(vcVP9, acAAC, ctMKV), fastest) << "vp9" << "aac" << s << "";

    // HDR and 10-bit sources: tone-mapped to 8-bit SDR (as bright as the SDR source, blacks black), or
    // kept as 10-bit HDR where codec and container carry it; H264 always 8-bit 4:2:0.
    QTest::newRow("PQ source / H264 / MP4 tone-mapped")
        << "pq" << codecs(vcH264, acAAC, ctMP4) << "h264" << "aac" << s << "pix_fmt=yuv420p;color_transfer=bt709;sdr=av";
    QTest::newRow("HLG source / Mpeg 4 / AVI tone-mapped")
        << "hlg" << codecs(vcMpeg4, acMp3, ctAVI) << "mpeg4" << "mp3" << s << "pix_fmt=yuv420p;sdr=av";
    QTest::newRow("PQ source / VP9 / MKV: HDR kept")
        << "pq" << with(codecs(vcVP9, acOpus, ctMKV), fastest) << "vp9" << "opus" << s
        << "pix_fmt=yuv420p10le;color_transfer=smpte2084";
    QTest::newRow("HLG source / AV1 / WEBM: HDR kept")
        << "hlg" << with(codecs(vcAV1, acOpus, ctWEBM), fastest) << "av1" << "opus" << s
        << "pix_fmt=yuv420p10le;color_transfer=arib-std-b67";
    QTest::newRow("10-bit source / H264 is 8-bit") << "10-bit" << codecs(vcH264, acAAC, ctMKV) << "h264" << "aac" << s
                                                   << "pix_fmt=yuv420p";

    // Two passes.
    const TSetup twoPass = [](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.TwoPass = true; };
    QTest::newRow("two-pass H264") << "av" << with(codecs(vcH264, acAAC, ctMP4), twoPass) << "h264" << "aac" << s << "";
    QTest::newRow("two-pass Mpeg 4") << "av" << with(codecs(vcMpeg4, acMp3, ctAVI), twoPass) << "mpeg4" << "mp3" << s << "";
    QTest::newRow("two-pass VP9") << "av" << with(with(codecs(vcVP9, acOpus, ctWEBM), fastest), twoPass) << "vp9" << "opus" << s << "";
    QTest::newRow("two-pass Xvid") << "av" << with(codecs(vcXvid, acMp3, ctAVI), twoPass) << "mpeg4" << "mp3" << s << "";

    // Trimming, filters, audio filters.
    QTest::newRow("trimmed 1..3")
        << "av" << with(codecs(vcMpeg4, acMp3, ctMKV), [](TOptionsSnapshot&, TFileInfoItem& i) {
               i.StartPosition = 1;
               i.EndPosition = 3;
           })
        << "mpeg4" << "mp3" << 2.0 << "";
    // The expected size shows the order of the steps: the 120x100 crop is scaled to 96x80, and the
    // quarter turn then swaps the sides to 80x96. Rotating before scaling would end at 96x80.
    QTest::newRow("crop, scale, rotate, deinterlace")
        << "av" << with(codecs(vcH264, acAAC, ctMKV), [](TOptionsSnapshot& o, TFileInfoItem&) {
               o.Filters.CropEnabled = true;
               o.Filters.CropWidth = "120"; o.Filters.CropHeight = "100"; o.Filters.CropX = "10"; o.Filters.CropY = "10";
               o.Codec.VideoSize = 1; o.Codec.Width = "96"; o.Codec.Height = "80";
               o.Filters.Rotate = 2;
               o.Filters.DeintEnabled = true;
           })
        << "h264" << "aac" << s << "width=80;height=96";
    QTest::newRow("volume and sample rate")
        << "av" << with(codecs(vcMpeg4, acMp3, ctAVI), [](TOptionsSnapshot& o, TFileInfoItem&) {
               o.Filters.VolumeEnabled = true; o.Filters.VolumeFFmpeg = "50";
               o.Codec.SampleRate = sr22050; o.Codec.Channels = chMono;
           })
        << "mpeg4" << "mp3" << s << "sample_rate=22050";
    QTest::newRow("audio delay 0.5 s")
        << "av" << with(codecs(vcMpeg4, acMp3, ctMKV), [](TOptionsSnapshot&, TFileInfoItem& i) { i.AudioDelay = 0.5; })
        << "mpeg4" << "mp3" << s << "delay=0.5";
    // The 7 is a list choice, not a rate: 3 s at 7 frames per second would be 21 frames, under the
    // 25 distinct frames demanded below.
    QTest::newRow("frame rate 25") << "av" << with(codecs(vcMpeg4, acMp3, ctAVI), [](TOptionsSnapshot& o, TFileInfoItem&) {
        o.Codec.FrameRate = 7;
    }) << "mpeg4" << "mp3" << s << "";

    // Sources.
    QTest::newRow("video is stream 1 / MOV") << "video second" << codecs(vcH264, acAC3, ctMOV) << "h264" << "ac3" << s << "";
    QTest::newRow("double quote in the name") << "say \"hi\".mkv" << codecs(vcMpeg4, acMp3, ctMKV) << "mpeg4" << "mp3" << s << "";
    QTest::newRow("backslashes in the name") << "back\\slash\\.mkv" << codecs(vcMpeg4, acMp3, ctMKV) << "mpeg4" << "mp3" << s << "";
    QTest::newRow("leading dash") << "-dash.mkv" << codecs(vcMpeg4, acMp3, ctMKV) << "mpeg4" << "mp3" << s << "";
}

// Runs one row: defaults, then the row's setup, then the builder's line or lines through Encode(),
// and last the checks on the written file. The log goes into the early failure messages so a
// broken encode can be understood from the report.
void TestFFmpegMatrix::conversions()
{
    QFETCH(QString, source);
    QFETCH(TSetup, setup);
    QFETCH(QString, video);
    QFETCH(QString, audio);
    QFETCH(double, seconds);
    QFETCH(QString, facts);

    TOptionsSnapshot options;
    options.Main.Encoder = enFFmpeg;
    options.Main.OutputFolder = FDir.filePath(QStringLiteral("out%1").arg(++FRow));
    QVERIFY(QDir().mkpath(options.Main.OutputFolder));
    options.Codec.VideoBitrate = "256";
    options.Codec.AudioBitrate = "64";
    options.Codec.VideoSize = vsOriginal;
    options.Codec.AspectRatio = arKeep;
    options.Codec.SampleRate = srSameAsSource;
    options.Codec.Channels = chSameAsSource;
    TFileInfoItem item = FSources.value(source);
    // An unknown source name yields a default item with an empty path, so a misspelt row stops
    // here.
    QVERIFY(!item.FilePath.isEmpty());
    // Runs after the defaults so a row can override them, and works on local copies, so no change
    // reaches FSources or the next row.
    setup(options, item);
    // The table holds accepted combinations only; a refusal fails the row before anything is
    // encoded.
    QCOMPARE(FFmpegRefusal(options), QString());

    TBuildEnvironment env;
    env.AppDataFolder = FDir.filePath("appdata") + "/";
    QVERIFY(QDir().mkpath(env.AppDataFolder));
    env.ProcessorCount = 2;
    env.RowCount = 1;

    QString output;
    QString log;
    if (options.Main.TwoPass) {
        // Both lines are built before either runs, as the batch does: each build decides the name again.
        TFFMpegCommandLineCreator first(item, 0, options, env);
        const QString firstLine = first.FMpegCommandLine().FirstPassCMD;
        TFFMpegCommandLineCreator second(item, 0, options, env);
        const QString secondLine = second.FMpegCommandLine().SeconPassCMD;
        // The order matters: the second pass reads the statistics that the first one writes.
        QVERIFY2(Encode(firstLine, &log), qPrintable(log));
        QVERIFY2(Encode(secondLine, &log), qPrintable(log));
        output = second.OutputFile();
        // Both builds must settle on the same file name, which holds only if building a line does
        // not itself take the name.
        QCOMPARE(output, first.OutputFile());
    } else {
        TFFMpegCommandLineCreator creator(item, 0, options, env);
        QVERIFY2(Encode(creator.FMpegCommandLine().SinglePassCMD, &log), qPrintable(log));
        // Read after the line has been built, since the build decides the name.
        output = creator.OutputFile();
    }
    // size() is 0 for a missing file as well as an empty one, so this covers both.
    QVERIFY2(QFileInfo(output).size() > 0, qPrintable(output + "\n" + log));
    // Only the extension may differ from the source name; this is what checks the quote, backslash
    // and dash rows.
    QCOMPARE(QFileInfo(output).completeBaseName(), QFileInfo(item.FilePath).completeBaseName());

    const QMap<QString, QString> v = StreamFacts(output, "v");
    const QMap<QString, QString> a = StreamFacts(output, "a");
    QCOMPARE(v.value("codec_name"), video);
    QCOMPARE(a.value("codec_name"), audio);
    const double duration = Duration(output);
    // Allows 10 percent for codec padding and frame rounding: 2.7 to 3.3 s for a full clip, 1.8 to
    // 2.2 s for the trimmed one.
    QVERIFY2(qAbs(duration - seconds) <= seconds * 0.1, qPrintable(QString::number(duration) + "\n" + log));
    if (!video.isEmpty()) {
        const int distinct = DistinctFrames(output);
        // A full clip has about 75 frames and the trimmed one about 50, so 25 leaves room for
        // dropped or merged frames but catches a frozen picture.
        QVERIFY2(distinct >= 25, qPrintable(QStringLiteral("%1 distinct frames").arg(distinct)));
    }
    if (!audio.isEmpty()) {
        const double heard = AudioSeconds(output);
        // At least 80 percent must decode: 2.4 s of a 3 s clip, 1.6 s of the trimmed one.
        QVERIFY2(heard >= seconds * 0.8, qPrintable(QStringLiteral("%1 s of audio").arg(heard)));
    }
    // Skipping empty parts means that a row with no facts does not enter the loop.
    for (const QString& fact : facts.split(';', Qt::SkipEmptyParts)) {
        const QString key = fact.section('=', 0, 0);
        const QString value = fact.section('=', 1);
        if (key == QLatin1String("sdr")) {
            const auto [average, low] = Brightness(output);
            const auto [sdrAverage, sdrLow] = Brightness(FSources.value(value).FilePath);
            // Lossy coding and tone-mapping never match exactly, so the mean may differ by 8
            // levels and the dark end by 6. The second limit catches raised blacks that a correct
            // mean would hide.
            QVERIFY2(qAbs(average - sdrAverage) <= 8 && qAbs(low - sdrLow) <= 6,
                     qPrintable(QStringLiteral("mean luma %1 (SDR %2), 10th percentile %3 (SDR %4)")
                                    .arg(average).arg(sdrAverage).arg(low).arg(sdrLow)));
            continue;
        }
        if (key == QLatin1String("delay")) {
            // Compares the two start times with each other, so an offset common to both streams
            // cancels out.
            const double shift = a.value("start_time").toDouble() - v.value("start_time").toDouble();
            QVERIFY2(qAbs(shift - value.toDouble()) < 0.1, qPrintable(QStringLiteral("audio starts %1 s after video").arg(shift)));
            continue;
        }
        // The video stream is asked first and the audio stream only when the key is absent there.
        // That suits sample_rate, which ffprobe gives for audio; a key that both streams have is
        // read from the video.
        QCOMPARE(v.contains(key) ? v.value(key) : a.value(key), value);
    }
}

// Needs no display, but still creates the core application whose event loop QSignalSpy::wait()
// depends on.
QTEST_GUILESS_MAIN(TestFFmpegMatrix)
#include "tst_ffmpegmatrix.moc"
