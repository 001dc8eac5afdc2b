// FFmpeg argument texts: the worked examples as exact lines, then one fragment per row.

#include "core/options/ffmpegcommandline.h"
#include "core/options/ffmpegroutes.h"
#include "argumentmatch.h"
#include "optionsfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace durivo;

using TSetup = std::function<void(TOptionsSnapshot&, TFileInfoItem&)>;
// Lets a test table carry a function as a column, so that a row can hold its own change to the
// options and the item.
Q_DECLARE_METATYPE(TSetup)


class TestFFmpegCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so files made
    // for one row never change the names chosen in the next.
    void init();
    void workedSinglePass();
    void twoPass();
    void fragments_data();
    void fragments();
    void outputNames_data();
    void outputNames();
    void timeText_data();
    void timeText();
    void refusals_data();
    void refusals();

private:
    // The worked example: H264 1024, AAC 128, MP4, video stream 0, audio stream 1, 95 s, one processor.
    TOptionsSnapshot Options() const;
    TFileInfoItem Item() const;
    // Builds the lines for the item as row 0. The chosen output file is handed back only if output
    // is not null.
    TFFMpegCommandLine Build(const TOptionsSnapshot& options, const TFileInfoItem& item, QString* output = nullptr) const;

    // A pointer, because init() has to replace the folder: assigning the new one destroys the old
    // object, which deletes its folder from disk.
    std::unique_ptr<QTemporaryDir> FDir;
    QString FSource; // <dir>/Video/clip.avi
    QString FOut;    // <dir>/Out
    TBuildEnvironment FEnv;
};

void TestFFmpegCommandLine::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("Video")));
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("Out")));
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("AppData")));
    FSource = FDir->filePath(QStringLiteral("Video/clip.avi"));
    FOut = FDir->filePath(QStringLiteral("Out"));
    // Opening for writing creates an empty file. That is enough here, as the lines are built and
    // compared but not run.
    QFile source(FSource);
    QVERIFY(source.open(QIODevice::WriteOnly));
    // The closing slash is part of the value: twoPass() expects the log path to be this text with
    // the file name put straight behind it.
    FEnv.AppDataFolder = FDir->filePath(QStringLiteral("AppData")) + QLatin1Char('/');
    // Fixed counts keep the lines the same on every machine; the expected lists for one processor
    // hold no -threads.
    FEnv.ProcessorCount = 1;
    FEnv.RowCount = 1;
}

// Returned by value, so each test can change its own copy and the next call starts from the
// fixture's values again.
TOptionsSnapshot TestFFmpegCommandLine::Options() const
{
    TOptionsSnapshot o = testing::BaseOptions();
    o.Main.Encoder = enFFmpeg;
    o.Main.OutputFolder = FOut;
    return o;
}

TFileInfoItem TestFFmpegCommandLine::Item() const
{
    return testing::BaseItem(FSource);
}

// Each call makes a new creator, so nothing is carried over from one build to the next.
TFFMpegCommandLine TestFFmpegCommandLine::Build(const TOptionsSnapshot& options, const TFileInfoItem& item,
                                                QString* output) const
{
    TFFMpegCommandLineCreator creator(item, 0, options, FEnv);
    const TFFMpegCommandLine lines = creator.FMpegCommandLine();
    if (output)
        *output = creator.OutputFile();
    return lines;
}

// Compares the whole argument list, so an extra, missing or moved word fails. The 95 s become -t
// 00:01:35, the video rate 1024 becomes 1024000 and the audio rate 128 becomes 128k. The output
// repeats the source's folder name, Video, below Out.
void TestFFmpegCommandLine::workedSinglePass()
{
    QString output;
    const TFFMpegCommandLine lines = Build(Options(), Item(), &output);
    const QStringList expected { "-y", "-itsoffset", "0", "-i", FSource, "-ss", "00:00:00", "-t", "00:01:35",
                                 "-c:v", "libx264", "-b:v", "1024000", "-map", "0:0", "-map", "0:1",
                                 "-strict", "experimental", "-c:a", "aac", "-ab", "128k", "-pix_fmt", "yuv420p",
                                 FOut + "/Video/clip.mp4" };
    QCOMPARE(argmatch::Planned("ffmpeg", lines.SinglePassCMD), expected);
    // A single-pass build leaves both pass lines empty, and twoPass() checks the reverse, so a
    // caller can tell the two cases apart by which text is filled.
    QVERIFY(lines.FirstPassCMD.isEmpty());
    QVERIFY(lines.SeconPassCMD.isEmpty());
    QCOMPARE(output, FOut + "/Video/clip.mp4");
}

void TestFFmpegCommandLine::twoPass()
{
    TOptionsSnapshot options = Options();
    options.Main.TwoPass = true;
    // Neither expected list below contains this text, so the exact comparison proves that the
    // global text stays out of two-pass lines.
    options.Codec.FFmpegGlobal = QStringLiteral("-only-single");
    const TFFMpegCommandLine lines = Build(options, Item());
    // The log takes the source's base name. Both passes must name the same log, because the second
    // reads the statistics the first one wrote.
    const QString log = FEnv.AppDataFolder + "clip.log";
    const QStringList trim { "-ss", "00:00:00", "-t", "00:01:35", "-c:v", "libx264", "-b:v", "1024000" };
    const QString out = FOut + "/Video/clip.mp4";
    QVERIFY(lines.SinglePassCMD.isEmpty());
    // The first pass only gathers video statistics: it has -an and neither a delay nor a -map. It
    // names the same output as the second pass, which overwrites it thanks to -y.
    const QStringList first = QStringList({ "-y", "-i", FSource, "-pass", "1", "-passlogfile", log }) + trim
        + QStringList { "-an", "-pix_fmt", "yuv420p", out };
    QCOMPARE(argmatch::Planned("ffmpeg", lines.FirstPassCMD), first);
    const QStringList second = QStringList({ "-y", "-itsoffset", "0", "-i", FSource, "-pass", "2", "-passlogfile", log })
        + trim + QStringList { "-map", "0:0", "-map", "0:1", "-strict", "experimental", "-c:a", "aac", "-ab", "128k", "-pix_fmt", "yuv420p", out };
    QCOMPARE(argmatch::Planned("ffmpeg", lines.SeconPassCMD), second);
}

// Each setup changes the worked example. The words in expected must then occur in the resulting
// arguments and those in absent must not; an empty absent checks nothing.
void TestFFmpegCommandLine::fragments_data()
{
    QTest::addColumn<TSetup>("setup");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("absent");

    // Both values are list positions, not the numbers written: frame rate 7 gives 25 and rotation
    // 2 gives transpose=1, while rotation 1 gives transpose=0 further down.
    QTest::addRow("rotate after frame rate")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Codec.FrameRate = 7; o.Filters.Rotate = 2; })
        << " -r 25 -vf transpose=1 " << "";
    QTest::addRow("frame rate without selection is same as source")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Codec.FrameRate = -1; })
        << "-b:v 1024000    -map" << " -r ";
    // Cropping comes first, so its numbers count pixels of the source picture and not of the
    // 352x288 result.
    QTest::addRow("crop then scale in one chain")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) {
               o.Filters.CropEnabled = true;
               o.Filters.CropWidth = "100"; o.Filters.CropHeight = "80"; o.Filters.CropX = "10"; o.Filters.CropY = "20";
               o.Codec.VideoSize = 6;
           })
        << " -vf crop=100:80:10:20,scale=352:288 " << "";
    // The height follows from the source's aspect a and is rounded down to an even number, which
    // 4:2:0 video needs. For a = 2.35, 320 / 2.35 / 2 is about 68.09, which truncates to 68 and
    // gives 136.
    QTest::addRow("forced aspect scale, rotate, deinterlace")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) {
               o.Codec.VideoSize = 4; o.Codec.Width = "320"; o.Codec.ForceAspect = true;
               o.Filters.Rotate = 1; o.Filters.DeintEnabled = true; o.Filters.DeintMethod = 8;
           })
        << " -vf yadif,scale=320:trunc(ow/a/2)*2,transpose=0 " << "-deinterlace";
    // Constant rate means the lower and upper limits equal the target: 512 gives 512000 three
    // times. The buffer and the mux rate are twice that, 1024000.
    QTest::addRow("aspect and CBR")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) {
               o.Codec.VideoBitrate = "512"; o.Codec.VideoCBR = true; o.Codec.AspectRatio = 2;
           })
        << " -b:v 512000  -minrate 512000  -maxrate 512000  -bufsize 1024000 -muxrate 1024000 -aspect 16:9 " << "";
    // All four are list positions: profile 3 is high, preset 10 is placebo, tune 8 is zerolatency
    // and level 10 is 31.
    QTest::addRow("x264 advanced options")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) {
               o.Codec.X264Enabled = true; o.Codec.X264Profile = 3; o.Codec.X264Preset = 10; o.Codec.X264Tune = 8;
               o.Codec.X264Level = 10;
           })
        << " -profile:v high -preset placebo -tune zerolatency -level 31 " << "";
    // A decimal comma must become a point, since a comma would not be read as part of the number.
    // CRF sets the quality, so the line must carry no bit rate.
    QTest::addRow("x264 CRF with comma")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) {
               o.Codec.X264Enabled = true; o.Codec.X264Crf = true; o.Codec.X264CrfValue = "20,5"; o.Codec.X264Level = 2;
           })
        << " -c:v libx264  -crf 20.5   -level 1b " << "-b:v";
    QTest::addRow("x265 preset without advanced options")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.VideoCodec = vcX265; o.Codec.X265Preset = 1; })
        << " -c:v libx265  -b:v 1024000   -preset ultrafast " << "";
    // ProRes is driven by profile and a fixed qscale of 13, so the bit rate from the options is
    // left out. Unlike the x264 lists, the profile number is passed on as it is.
    QTest::addRow("ProRes")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.VideoCodec = vcProRes; o.Codec.ProresProfile = 2; })
        << " -c:v prores   -profile:v 2 -qscale:v 13 " << "-b:v";
    // The rate is written before and after the codec with the same value, so the repetition does
    // not change the result.
    QTest::addRow("WMV repeats the frame rate and has no format")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem& i) {
               o.Main.VideoCodec = vcWMV; o.Main.Container = ctWMV; o.Codec.FrameRate = 9; i.FFMmpegVideoID = 2;
           })
        << " -r 30 -c:v wmv2  -b:v 1024000  -r 30  -map 0:2 -map 0:1 " << " -f ";
    // The maps follow the stream numbers of the item, video first: video 1 and audio 0 give 0:1
    // and then 0:0.
    QTest::addRow("video not stream 0 names the format")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem& i) { o.Main.Container = ctMKV; i.FFMmpegVideoID = 1; i.AudioIDs = { 0 }; })
        << "   -f matroska  -map 0:1 -map 0:0 " << "";
    // outputNames() expects a name ending in .avi for this pair, so the explicit -f is what makes
    // ffmpeg write 3GP instead of going by the name.
    QTest::addRow("Direct Copy into 3GP")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem& i) {
               o.Main.VideoCodec = vcDirectCopy; o.Main.Container = ct3GP; i.FFMmpegVideoID = 2;
           })
        << " -c:v copy  -f 3gp  -map 0:2 -map 0:1 " << "";
    QTest::addRow("Direct Copy audio with custom text")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) {
               o.Main.AudioCodec = acDirectCopy; o.Codec.FFmpegCustomAudio = true; o.Codec.FFmpegCustomAudioText = "-b:a 1k";
           })
        << " -map 0:0 -map 0:1  -c:a copy -b:a 1k " << "";
    // The global text lands behind the source and before the trimming options.
    QTest::addRow("custom video and global text")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) {
               o.Codec.FFmpegCustomVideo = true; o.Codec.FFmpegCustomVideoText = "-g 5"; o.Codec.FFmpegGlobal = "-hide_banner";
           })
        << "clip.avi -hide_banner -ss " << "";
    // An audio index of -1 stands for no chosen track. The video map goes as well, which leaves
    // the choice of streams to ffmpeg.
    QTest::addRow("no audio track: no audio options, no map, no delay")
        << TSetup([](TOptionsSnapshot&, TFileInfoItem& i) { i.AudioIndex = -1; })
        << "-b:v 1024000     \"" << "-map";
    // The source appears a second time behind the offset, so that only the streams taken from that
    // second input are shifted.
    QTest::addRow("audio delay")
        << TSetup([](TOptionsSnapshot&, TFileInfoItem& i) { i.AudioDelay = -1.5; })
        << "clip.avi -itsoffset -1.5 -i " << "";
    // The volume is a percentage and ffmpeg wants a factor, so 50 becomes 0.5. It shares one -af
    // with the resampler, because a second -af would replace the first.
    QTest::addRow("resample, channels, volume")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) {
               o.Main.AudioCodec = acMp3; o.Codec.SampleRate = sr44100; o.Codec.Channels = chStereo;
               o.Filters.VolumeEnabled = true; o.Filters.VolumeFFmpeg = "50";
           })
        << " -c:a libmp3lame -ab 128k -af aresample=resampler=soxr,volume=0.5 -ar 44100 -ac 2 \"" << "";
    QTest::addRow("volume 100 is 1, channels without selection")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) {
               o.Main.AudioCodec = acAC3; o.Codec.Channels = -1; o.Filters.VolumeEnabled = true;
           })
        << " -c:a ac3 -ab 128k   -af volume=1  \"" << "";
    QTest::addRow("Mp2 two blanks")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.AudioCodec = acMp2; o.Codec.Channels = ch51; })
        << " -c:a mp2 -ab 128k    -ac 6  " << "";
    QTest::addRow("Speex")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.AudioCodec = acSpeex; o.Codec.SampleRate = sr16000; })
        << " -c:a libspeex -ab 128k -af aresample=resampler=soxr -ar 16000 " << " -f ";
    // The mono setting is ignored for WAV: no -ac may appear.
    QTest::addRow("WAV")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.AudioCodec = acWAV; o.Codec.Channels = chMono; })
        << " -map 0:0 -map 0:1  -c:a pcm_alaw \"" << "-ac";
    QTest::addRow("FLAC")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.AudioCodec = acFlac; o.Codec.FlacCompression = 5; })
        << " -c:a flac -compression_level 5     " << "";
    // The audio stream is still mapped when the codec is None; -an is what keeps it out of the
    // output.
    QTest::addRow("audio None")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.AudioCodec = acNone; })
        << " -map 0:0 -map 0:1  -an  \"" << "";
    QTest::addRow("video None maps the audio alone, no delay")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.VideoCodec = vcNone; o.Main.AudioCodec = acOpus; })
        << " -y    -i " << "-itsoffset";
    // A video ID of -1 marks a source without video. It yields -vn even though the options still
    // name a video codec.
    QTest::addRow("source without video")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem& i) { o.Main.AudioCodec = acMp3; i.FFMmpegVideoID = -1; i.AudioIDs = { 0 }; })
        << " -vn  -map 0:0  -c:a libmp3lame" << "-c:v";
    // -t is a length, not an end position. 3725 s is 1 h 2 min 5 s, and 7330 - 3725 = 3605 s is 1
    // h 0 min 5 s.
    QTest::addRow("trimmed")
        << TSetup([](TOptionsSnapshot&, TFileInfoItem& i) { i.StartPosition = 3725; i.EndPosition = 7330; })
        << "   -ss 01:02:05 -t 01:00:05 -c:v" << "";
    QTest::addRow("do not use trimming")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Settings.DontTrim = true; })
        << "clip.avi -c:v libx264 " << "-ss";
}

void TestFFmpegCommandLine::fragments()
{
    QFETCH(TSetup, setup);
    QFETCH(QString, expected);
    QFETCH(QString, absent);
    TOptionsSnapshot options = Options();
    TFileInfoItem item = Item();
    // The row's change comes last, so it wins over the values of the fixture.
    setup(options, item);
    // Compared as what runs: the argument list after FFmpeg's rules.
    const QStringList run = argmatch::Planned("ffmpeg", Build(options, item).SinglePassCMD);
    QVERIFY2(argmatch::HasWords(run, expected), qPrintable(argmatch::Shown(run)));
    if (!absent.isEmpty())
        QVERIFY2(!argmatch::HasWords(run, absent), qPrintable(argmatch::Shown(run)));
}

void TestFFmpegCommandLine::outputNames_data()
{
    QTest::addColumn<TSetup>("setup");
    QTest::addColumn<QStringList>("existing"); // files made in Out/Video first
    QTest::addColumn<QString>("expected");     // relative to the temporary folder

    // The plain name is tried before any index: clip.mp4 and clip_1.mp4 are taken, so the first
    // free name is clip_2.mp4.
    QTest::addRow("index past existing names")
        << TSetup([](TOptionsSnapshot&, TFileInfoItem&) {}) << QStringList { "clip.mp4", "clip_1.mp4" }
        << "Out/Video/clip_2.mp4";
    QTest::addRow("same as source")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.SameAsSource = true; o.Main.Container = ctMKV; })
        << QStringList() << "Video/clip.mkv";
    QTest::addRow("no folder structure")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Settings.NoFolderStructure = true; })
        << QStringList() << "Out//clip.mp4"; // the line carries the clean name
    QTest::addRow("Direct Copy into 3GP is named .avi")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.VideoCodec = vcDirectCopy; o.Main.Container = ct3GP; })
        << QStringList() << "Out/Video/clip.avi";
    QTest::addRow("WMV container")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.Container = ctWMV; })
        << QStringList() << "Out/Video/clip.wmv";
    // Without video the container plays no part in the name: the extension comes from the audio
    // codec.
    QTest::addRow("video None names by audio codec")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.VideoCodec = vcNone; o.Main.AudioCodec = acWmav2; })
        << QStringList() << "Out/Video/clip.wma";
    QTest::addRow("video None, audio Direct Copy keeps the track's extension")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&) { o.Main.VideoCodec = vcNone; o.Main.AudioCodec = acDirectCopy; })
        << QStringList() << "Out/Video/clip.m4a";
    QTest::addRow("source without video, Speex")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem& i) { o.Main.AudioCodec = acSpeex; i.FFMmpegVideoID = -1; })
        << QStringList() << "Out/Video/clip.spx";
    // Differs from the video None row above: with the same audio copy, a source that has no video
    // still gets the container's extension.
    QTest::addRow("source without video, Direct Copy keeps the container's")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem& i) { o.Main.AudioCodec = acDirectCopy; i.FFMmpegVideoID = -1; })
        << QStringList() << "Out/Video/clip.mp4";
}

void TestFFmpegCommandLine::outputNames()
{
    QFETCH(TSetup, setup);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    // init() makes only Out, so the subfolder has to exist before files can be put into it.
    QVERIFY(QDir(FOut).mkpath(QStringLiteral("Video")));
    for (const QString& name : existing) {
        QFile file(FOut + "/Video/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    TOptionsSnapshot options = Options();
    TFileInfoItem item = Item();
    setup(options, item);
    QString output;
    const QString line = Build(options, item, &output).SinglePassCMD;
    // The creator's own name is compared unchanged, double slash included, while the argument in
    // the line must equal its cleaned form.
    QCOMPARE(output, FDir->filePath(expected));
    QCOMPARE(argmatch::Planned("ffmpeg", line).last(), QDir::cleanPath(output));
}

// Negative times are held at zero. Hours are neither wrapped at 24 nor cut to two digits: 360061 s
// is 100 h 1 min 1 s.
void TestFFmpegCommandLine::timeText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << qint64(-5) << "00:00:00";
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("95 s") << qint64(95) << "00:01:35";
    QTest::newRow("100 h") << qint64(360000 + 61) << "100:01:01";
}

void TestFFmpegCommandLine::timeText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(FFmpegTimeText(seconds), text);
}

// An empty message means the combination is accepted. The other texts are compared in full, so the
// order in which a container lists its codecs matters too.
void TestFFmpegCommandLine::refusals_data()
{
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("container");
    QTest::addColumn<QString>("message");
    QTest::newRow("3GP with Mp3") << int(vcH264) << int(acMp3) << int(ct3GP)
                                  << "3GP container does not support audio with Mp3 codec! 3GP supports AAC audio.";
    QTest::newRow("FLAC in MOV") << int(vcH264) << int(acFlac) << int(ctMOV)
                                 << "MOV container does not support audio with Flac codec! MOV supports Mp3, AAC, "
                                    "Ogg Vorbis, WAV, AC3, Mp2 and Speex audio.";
    QTest::newRow("x265 in FLV") << int(vcX265) << int(acMp3) << int(ctFLV)
                                 << "FLV container does not support video with x265 codec! FLV supports H264 and FLV video.";
    // WEBM takes neither Huffyuv nor Mp3, yet only the video is named: the first refusal ends the
    // check.
    QTest::newRow("video checked before audio") << int(vcHuffyuv) << int(acMp3) << int(ctWEBM)
                                                << "WEBM container does not support video with Huffyuv codec! WEBM supports VP8, AV1 and VP9 video.";
    QTest::newRow("AV1 in MOV") << int(vcAV1) << int(acAAC) << int(ctMOV)
                                << "MOV container does not support video with AV1 codec! MOV supports Mpeg 1, Mpeg 2, "
                                   "Xvid, Mpeg 4, H264, FLV, WMV, Huffyuv, ProRes and x265 video.";
    QTest::newRow("VP9 in MPEG") << int(vcVP9) << int(acMp2) << int(ctMPEG)
                                 << "MPEG container does not support video with VP9 codec! MPEG supports Mpeg 1, Mpeg 2, "
                                    "Xvid, Mpeg 4, H264 and x265 video.";
    QTest::newRow("AV1 in WEBM with AAC") << int(vcAV1) << int(acAAC) << int(ctWEBM)
                                          << "WEBM container does not support audio with AAC codec! WEBM supports Ogg "
                                             "Vorbis and Opus audio.";
    QTest::newRow("VP9 and Opus in MP4") << int(vcVP9) << int(acOpus) << int(ctMP4) << "";
    QTest::newRow("MKV takes all") << int(vcProRes) << int(acSpeex) << int(ctMKV) << "";
    // 3GP would refuse FLAC, but with no video the container is not used and so not checked.
    QTest::newRow("video None makes an audio file") << int(vcNone) << int(acFlac) << int(ct3GP) << "";
    QTest::newRow("copies are not judged") << int(vcDirectCopy) << int(acDirectCopy) << int(ctWEBM) << "";
    // Each stream is judged by itself: copying the video does not excuse an audio codec the
    // container cannot hold.
    QTest::newRow("copied video, audio still judged") << int(vcDirectCopy) << int(acOpus) << int(ctAVI)
                                                      << "AVI container does not support audio with Opus codec! AVI "
                                                         "supports Mp3, AAC, Ogg Vorbis, WAV, AC3, Mp2, Wmav2 and Speex audio.";
}

void TestFFmpegCommandLine::refusals()
{
    QFETCH(int, video);
    QFETCH(int, audio);
    QFETCH(int, container);
    QFETCH(QString, message);
    // Starts from a default snapshot instead of the fixture, so the message must follow from the
    // three fields set below.
    TOptionsSnapshot options;
    options.Main.VideoCodec = video;
    options.Main.AudioCodec = audio;
    options.Main.Container = container;
    QCOMPARE(FFmpegRefusal(options), message);
}

QTEST_GUILESS_MAIN(TestFFmpegCommandLine)
#include "tst_ffmpegcommandline.moc"
