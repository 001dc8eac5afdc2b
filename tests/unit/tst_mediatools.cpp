// Media tool lines: the encode fragments, output naming, progress and the four tools' commands.

#include "core/mediatools/toolcommands.h"
#include "core/mediatools/toolfragments.h"
#include "core/mediatools/toolrun.h"
#include "core/mediatools/toolplans.h"
#include "core/tools/commandline.h"
#include "core/tools/ffmpegadapter.h"
#include "optionsfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace durivo;

using TSetup = std::function<void(TOptionsSnapshot&)>;
// Test table columns are stored as metatypes, so the function type and the enum must both be
// declared before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(TSetup)
Q_DECLARE_METATYPE(TToolMember)

namespace {

// Returned by value, so the changes a row makes stay in its own run. The expected texts lean on
// this base: a row that sets nothing still expects libx264 at 1024000, AAC at 128k and an MP4
// container, so a change there shows up in many rows here.
TOptionsSnapshot Options()
{
    return testing::BaseOptions();
}

// Runs of blanks as one, ends trimmed: the fragments' blanks are insignificant to FFmpeg.
QString Simple(const QString& text)
{
    return text.simplified();
}

// What FFmpeg really gets for a tool's argument text.
QStringList Argv(const QString& text)
{
    // Splitting first and adapting afterwards lets the tests compare argument lists, so a path's
    // quoting is judged by what it splits into and not by how it is spelled.
    return AdaptFFmpegArguments(SplitCommandLine(text)).Arguments;
}

} // namespace

// Qt Test runs the private slots in this order and takes a slot ending in _data as the row table
// of the slot with the same name. Renaming one of a pair without the other leaves the test without
// its rows.
class TestMediaTools : public QObject
{
    Q_OBJECT

private slots:
    void fragments_data();
    void fragments();
    void extensions_data();
    void extensions();
    void refusals_data();
    void refusals();
    void fileNames();
    void outputNames_data();
    void outputNames();
    void position_data();
    void position();
    void timeText_data();
    void timeText();
    void gifCommands();
    void gifRefusals_data();
    void gifRefusals();
    void gifFacts_data();
    void gifFacts();
    void overlays_data();
    void overlays();
    void watermarkCommand();
    void dubCommands_data();
    void dubCommands();
    void imageAudioCommand();
    void awkwardPaths_data();
    void awkwardPaths();
};

// The setup of a row edits a fresh base snapshot, and the member then decides which options apply:
// the same codec settings give different text for a watermark, a still with audio or a download.
void TestMediaTools::fragments_data()
{
    QTest::addColumn<TSetup>("setup");
    QTest::addColumn<TToolMember>("member");
    QTest::addColumn<QString>("expected");   // the whole line part, blanks simplified
    QTest::addColumn<QString>("absent");     // must not occur

    const auto wm = TToolMember::tmWatermark;
    const auto ia = TToolMember::tmImageAudio;
    const auto dl = TToolMember::tmDownload;
    QTest::newRow("h264 bitrate") << TSetup([](TOptionsSnapshot&) {}) << wm << "-c:v libx264 -b:v 1024000" << "-vf";
    // The hardware method is set on purpose: the software encoder must still be named, and the
    // preset number is passed on as it is.
    QTest::newRow("AV1 preset, never a hardware encoder")
        << TSetup([](TOptionsSnapshot& o) { o.Main.VideoCodec = vcAV1; o.Codec.Av1Preset = 12; o.Codec.HardwareMethod = hwVaapi; })
        << dl << "-c:v libsvtav1 -b:v 1024000 -preset 12" << "vaapi";
    // libvpx-vp9 reads -crf as a pure quality target only when the bitrate is 0, so "-b:v 0" has
    // to stand beside it. The base bitrate must not show up as well.
    QTest::newRow("VP9 quality")
        << TSetup([](TOptionsSnapshot& o) {
               o.Main.VideoCodec = vcVP9;
               o.Codec.Vp9RateControl = rcQuality;
               o.Codec.Vp9Quality = 31;
           })
        << wm << "-c:v libvpx-vp9 -crf 31 -b:v 0 -deadline good -cpu-used 4 -row-mt 1" << "1024000";
    // X264Crf and the profile count only once X264Enabled is on. With it off, the line falls back
    // to the plain bitrate.
    QTest::newRow("crf without advanced uses the bitrate")
        << TSetup([](TOptionsSnapshot& o) { o.Codec.X264Crf = true; o.Codec.X264Profile = 3; }) << wm
        << "-c:v libx264 -b:v 1024000" << "-profile";
    // The numbers are list positions, not FFmpeg values: profile 3 gives high, preset 7 slow, tune
    // 1 film and level 10 gives 31. The 23 comes from the base options, and -crf takes the place
    // of -b:v.
    QTest::newRow("crf and advanced")
        << TSetup([](TOptionsSnapshot& o) {
               o.Codec.X264Enabled = o.Codec.X264Crf = true;
               o.Codec.X264Profile = 3; o.Codec.X264Preset = 7; o.Codec.X264Tune = 1; o.Codec.X264Level = 10;
           })
        << wm << "-c:v libx264 -crf 23 -profile:v high -preset slow -tune film -level 31" << "-b:v";
    // Only the switch is turned on. The profile, preset, tune and level left at their base values
    // must add no option, so that the encoder picks its own.
    QTest::newRow("auto profile and level add nothing")
        << TSetup([](TOptionsSnapshot& o) { o.Codec.X264Enabled = true; }) << wm << "-c:v libx264 -b:v 1024000"
        << "-level";
    // Minimum and maximum rate equal the bitrate, while buffer and mux rate are twice that: 2 *
    // 1024000 = 2048000.
    QTest::newRow("cbr doubles buffer and mux rate")
        << TSetup([](TOptionsSnapshot& o) { o.Codec.VideoCBR = true; }) << wm
        << "-c:v libx264 -b:v 1024000 -minrate 1024000 -maxrate 1024000 -bufsize 2048000 -muxrate 2048000" << "";
    // Rotate is one above the transpose value, as 0 has to mean no rotation: 2 gives transpose=1,
    // and 1 gives transpose=0 in the next row.
    QTest::newRow("rotation alone") << TSetup([](TOptionsSnapshot& o) { o.Filters.Rotate = 2; }) << dl
                                    << "-c:v libx264 -b:v 1024000 -vf transpose=1" << "";
    // The filters share one -vf because FFmpeg uses just the last one given for a stream. The
    // order matters: the scale works on the cropped 100x80 picture, and the turn comes last, so
    // 320x240 is the size before turning and the result is 240x320.
    QTest::newRow("crop scale rotate in one chain")
        << TSetup([](TOptionsSnapshot& o) {
               o.Filters.CropEnabled = true; o.Filters.CropWidth = "100"; o.Filters.CropHeight = "80";
               o.Codec.VideoSize = 4; o.Codec.Width = "320"; o.Codec.Height = "240"; o.Filters.Rotate = 1;
           })
        << dl << "-c:v libx264 -b:v 1024000 -vf crop=100:80:0:0,scale=320:240,transpose=0" << "";
    // The watermark command places its picture work in -filter_complex, and FFmpeg does not accept
    // -vf on a stream that comes from such a graph. The video part therefore leaves crop and
    // rotation out for this member.
    QTest::newRow("watermark takes no filter")
        << TSetup([](TOptionsSnapshot& o) { o.Filters.CropEnabled = true; o.Filters.Rotate = 1; }) << wm
        << "-c:v libx264 -b:v 1024000" << "-vf";
    // 4:2:0 needs even sides, and a still can have any size. Halving, cutting and doubling drops
    // the odd pixel: 321x241 becomes 320x240.
    QTest::newRow("still gets even size and 4:2:0") << TSetup([](TOptionsSnapshot&) {}) << ia
        << "-c:v libx264 -b:v 1024000 -vf scale=trunc(iw/2)*2:trunc(ih/2)*2 -pix_fmt yuv420p" << "";
    // The chosen width replaces the even-size filter, and the height follows from the aspect,
    // again made even. For a 1000x333 image, 320 / (1000/333) is 106.56, which becomes 53 * 2 =
    // 106.
    QTest::newRow("still of a chosen size keeps it")
        << TSetup([](TOptionsSnapshot& o) { o.Codec.VideoSize = 4; o.Codec.Width = "320"; o.Codec.ForceAspect = true; })
        << ia << "-c:v libx264 -b:v 1024000 -vf scale=320:trunc(ow/a/2)*2 -pix_fmt yuv420p" << "iw/2";
    // The even size is kept for a still even with this codec; just the bitrate and the pixel
    // format are dropped.
    QTest::newRow("huffyuv has no bitrate nor 4:2:0")
        << TSetup([](TOptionsSnapshot& o) { o.Main.VideoCodec = vcHuffyuv; }) << ia
        << "-c:v huffyuv -vf scale=trunc(iw/2)*2:trunc(ih/2)*2" << "-b:v";
    // The profile is passed by its number, and a fixed quality value from the base options stands
    // where the bitrate would be.
    QTest::newRow("prores profile and quality")
        << TSetup([](TOptionsSnapshot& o) { o.Main.VideoCodec = vcProRes; o.Codec.ProresProfile = 2; }) << wm
        << "-c:v prores -profile:v 2 -qscale:v 13" << "-b:v";
    // FrameRate is a list position, here 7 for 25 frames. The rate stands before the codec and
    // again after the bitrate, and the comparison of the whole text pins both places.
    QTest::newRow("wmv repeats the rate")
        << TSetup([](TOptionsSnapshot& o) { o.Main.VideoCodec = vcWMV; o.Codec.FrameRate = 7; }) << wm
        << "-r 25 -c:v wmv2 -b:v 1024000 -r 25" << "";
    QTest::newRow("x265 preset in a download")
        << TSetup([](TOptionsSnapshot& o) { o.Main.VideoCodec = vcX265; o.Codec.X265Preset = 1; }) << dl
        << "-c:v libx265 -b:v 1024000 -preset ultrafast" << "";
    QTest::newRow("download copy") << TSetup([](TOptionsSnapshot& o) { o.Main.VideoCodec = vcDirectCopy; }) << dl
                                   << "-c:v copy" << "";
    // No codec at all is written as -vn. Without it FFmpeg would pick a default video encoder for
    // the output.
    QTest::newRow("download none") << TSetup([](TOptionsSnapshot& o) { o.Main.VideoCodec = vcNone; }) << dl << "-vn" << "";
    // The user's text goes last because FFmpeg lets a later option override an earlier one of the
    // same name.
    QTest::newRow("custom video options last")
        << TSetup([](TOptionsSnapshot& o) { o.Codec.FFmpegCustomVideo = true; o.Codec.FFmpegCustomVideoText = "-g 12"; })
        << wm << "-c:v libx264 -b:v 1024000 -g 12" << "";
}

// The row's setup must run before ToolVideoPart reads the snapshot. The whole text is compared, so
// an extra option fails a row just as a missing one does.
void TestMediaTools::fragments()
{
    QFETCH(TSetup, setup);
    QFETCH(TToolMember, member);
    QFETCH(QString, expected);
    QFETCH(QString, absent);
    TOptionsSnapshot o = Options();
    setup(o);
    const QString part = Simple(ToolVideoPart(o, member));
    QCOMPARE(part, expected);
    // An empty text is contained in any string, so rows that forbid nothing have to skip this
    // check or they would fail.
    if (!absent.isEmpty())
        QVERIFY(!part.contains(absent));
}

// The extension column holds two answers split by a bar: the watermark's first, then the
// download's for an input named clip.webm. Both come from the same options but can differ.
void TestMediaTools::extensions_data()
{
    QTest::addColumn<TSetup>("setup");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("extension"); // of the watermark / download
    QTest::addColumn<QString>("audio");

    // FFmpeg has no muxer called wmv, so the format part stays empty and the muxer is chosen by
    // the output's extension.
    QTest::newRow("wmv has no -f") << TSetup([](TOptionsSnapshot& o) { o.Main.Container = ctWMV; }) << ""
                                   << ".wmv|.wmv" << "-strict experimental -c:a aac -ab 128k";
    QTest::newRow("mkv") << TSetup([](TOptionsSnapshot& o) { o.Main.Container = ctMKV; }) << "-f matroska"
                         << ".mkv|.mkv" << "-strict experimental -c:a aac -ab 128k";
    QTest::newRow("wav ignores the audio options")
        << TSetup([](TOptionsSnapshot& o) {
               o.Main.AudioCodec = acWAV; o.Codec.SampleRate = sr48000; o.Codec.Channels = chMono;
               o.Filters.VolumeEnabled = true; o.Codec.FFmpegCustomAudio = true; o.Codec.FFmpegCustomAudioText = "-x";
           })
        << "-f mp4" << ".mp4|.mp4" << "-c:a pcm_alaw";
    // The volume is typed as a percentage and FFmpeg wants a factor: 50 becomes 0.5.
    QTest::newRow("mp3 rate channels volume")
        << TSetup([](TOptionsSnapshot& o) {
               o.Main.AudioCodec = acMp3; o.Codec.SampleRate = sr44100; o.Codec.Channels = chStereo;
               o.Filters.VolumeEnabled = true; o.Filters.VolumeFFmpeg = "50";
           })
        << "-f mp4" << ".mp4|.mp4"
        << "-c:a libmp3lame -ab 128k -af aresample=resampler=soxr -ar 44100 -ac 2 -af volume=0.5";
    QTest::newRow("flac level") << TSetup([](TOptionsSnapshot& o) { o.Main.AudioCodec = acFlac; o.Codec.FlacCompression = 5; })
                                << "-f mp4" << ".mp4|.mp4" << "-c:a flac -compression_level 5";
    // A download without video is named after its audio codec and gets no -f, while the watermark,
    // which needs a picture, keeps the container's .mp4.
    QTest::newRow("video none: audio extension")
        << TSetup([](TOptionsSnapshot& o) { o.Main.VideoCodec = vcNone; o.Main.AudioCodec = acOpus; }) << ""
        << ".mp4|.opus" << "-c:a libopus -ab 128k";
    // With the video copied, the download keeps the .webm of its input although the container
    // option says MP4. The watermark has no input to follow and stays with .mp4.
    QTest::newRow("video copy: the input's extension")
        << TSetup([](TOptionsSnapshot& o) { o.Main.VideoCodec = vcDirectCopy; o.Main.AudioCodec = acDirectCopy; })
        << "-f mp4" << ".mp4|.webm" << "-c:a copy";
}

// One set of options goes through the format part, both extensions and a full download command, so
// the naming and the command line are checked against each other.
void TestMediaTools::extensions()
{
    QFETCH(TSetup, setup);
    QFETCH(QString, format);
    QFETCH(QString, extension);
    QFETCH(QString, audio);
    TOptionsSnapshot o = Options();
    setup(o);
    QCOMPARE(Simple(ToolFormatPart(o)), format);
    const QString input = QStringLiteral("/x/clip.webm");
    QCOMPARE(ToolOutputExtension(o, TToolMember::tmWatermark) + QLatin1Char('|')
                 + ToolOutputExtension(o, TToolMember::tmDownload, input),
             extension);
    // The part after the bar is the download's extension: ".mp4|.webm" gives "/o/clip.webm" as the
    // output.
    const QString line = DownloadConversionCommand(input, QStringLiteral("/o/clip") + extension.section('|', 1), o);
    // The audio part is looked for inside the full line, since the paths and the video part
    // surround it. The line is printed on failure to show what was built instead.
    QVERIFY2(Simple(line).contains(audio), qPrintable(line));
}

// The texts are compared letter by letter with what the user sees, so a change of wording has to
// be made here too. An empty caption and text mean that the codecs are accepted.
void TestMediaTools::refusals_data()
{
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("container");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stopsDub"); // the dub copies both streams: only a codec not chosen stops it

    QTest::newRow("copy") << int(vcDirectCopy) << int(acAAC) << int(ctMP4) << "Warning" << "Select an video encoder."
                          << true;
    QTest::newRow("none") << int(vcNone) << int(acAAC) << int(ctMP4) << "Warning" << "Select an video encoder." << true;
    // The codec check refuses x265 here even though ToolVideoPart can write it for a download, so
    // the two lists of codecs are not the same.
    QTest::newRow("x265") << int(vcX265) << int(acAAC) << int(ctMP4) << "Warning" << "Select an video encoder." << true;
    QTest::newRow("no audio") << int(vcH264) << int(acNone) << int(ctMP4) << "Warning" << "Select an audio encoder."
                              << true;
    // A pair of codec and container that does not fit is an error, not a warning, and lets the dub
    // go on, because the dub encodes neither stream.
    QTest::newRow("webm mp3") << int(vcVP8) << int(acMp3) << int(ctWEBM) << "Error"
                              << "WEBM container does not support audio with Mp3 codec! WEBM supports Ogg Vorbis and Opus audio."
                              << false;
    QTest::newRow("fine") << int(vcH264) << int(acAAC) << int(ctMP4) << "" << "" << false;
    QTest::newRow("AV1 in WEBM is fine") << int(vcAV1) << int(acOpus) << int(ctWEBM) << "" << "" << false;
    QTest::newRow("VP9 in AVI")
        << int(vcVP9) << int(acMp3) << int(ctAVI) << "Error"
        << "AVI container does not support video with VP9 codec! AVI supports Mpeg 1, Mpeg 2, Xvid, Mpeg 4, H264, FLV, WMV, "
           "VP8, Huffyuv and ProRes video."
        << false;
    // Copied audio is accepted without a look at the container, as the options alone do not tell
    // which codec the source holds.
    QTest::newRow("copy audio is fine") << int(vcMpeg4) << int(acDirectCopy) << int(ctAVI) << "" << "" << false;
}

void TestMediaTools::refusals()
{
    QFETCH(int, video);
    QFETCH(int, audio);
    QFETCH(int, container);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    TOptionsSnapshot o = Options();
    o.Main.VideoCodec = video;
    o.Main.AudioCodec = audio;
    o.Main.Container = container;
    QFETCH(bool, stopsDub);
    const TRefusal refusal = ToolCodecRefusal(o);
    // An empty refusal is turned into an empty caption first, so that Caption() is asked only when
    // there is something to refuse.
    QCOMPARE(refusal.IsEmpty() ? QString() : refusal.Caption(), caption);
    QCOMPARE(refusal.Text, text);
    // With false the gate must answer exactly as the codec check does. With true it answers for
    // the dub, where the container rules do not count.
    QCOMPARE(ToolCodecGate(o, false), refusal);
    QCOMPARE(!ToolCodecGate(o, true).IsEmpty(), stopsDub);
}

// The steps build on each other: the first call makes the folder, the files are then created in
// it, and the numbered names expected later depend on exactly those files.
void TestMediaTools::fileNames()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // This folder does not exist yet. The temporary folder above it does, which is why making one
    // level is enough.
    const QString out = dir.filePath(QStringLiteral("Out"));
    // The folder is made, one level.
    QCOMPARE(CreateFileName(QStringLiteral("clip"), QStringLiteral(".mp4"), out), out + QStringLiteral("/clip.mp4"));
    QVERIFY(QDir(out).exists());
    for (const char* name : { "clip.mp4", "clip_1.mp4", "logo test.mp4" }) {
        QFile f(out + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The counter takes the first free number: clip.mp4 and clip_1.mp4 exist, so the answer is
    // clip_2.mp4. The name with a blank has one file and gets _1.
    QCOMPARE(CreateFileName(QStringLiteral("clip"), QStringLiteral(".mp4"), out), out + QStringLiteral("/clip_2.mp4"));
    QCOMPARE(CreateFileName(QStringLiteral("logo test"), QStringLiteral(".mp4"), out),
             out + QStringLiteral("/logo test_1.mp4"));
    // Folder and extension of the typed name are replaced.
    QCOMPARE(CreateFileName(QStringLiteral("/elsewhere/movie.final.avi"), QStringLiteral(".mkv"), out),
             out + QStringLiteral("/movie.final.mkv"));
    // The folder part is cut off before the name is joined to the output folder, so a typed ".."
    // cannot lead out of it.
    QCOMPARE(CreateFileName(QStringLiteral("../up"), QStringLiteral(".mkv"), out), out + QStringLiteral("/up.mkv"));
    QCOMPARE(CreateFileName(QStringLiteral("-rf"), QStringLiteral(".mkv"), out), out + QStringLiteral("/-rf.mkv"));
    // When nothing is left as a base name (blanks, a bare folder or a bare extension), the result
    // is an empty string. Callers have to test for it before they build a command.
    QCOMPARE(CreateFileName(QStringLiteral("  "), QStringLiteral(".mkv"), out), QString());
    QCOMPARE(CreateFileName(QStringLiteral("dir/"), QStringLiteral(".mkv"), out), QString());
    QCOMPARE(CreateFileName(QStringLiteral(".mkv"), QStringLiteral(".mkv"), out), QString());
}

// The split must lose nothing the user typed: folder, base and extension are returned as written,
// and just the container lookup ignores upper and lower case.
void TestMediaTools::outputNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("container"); // of the extension; -1: none

    QTest::newRow("bare") << "clip" << "" << "clip" << "" << -1;
    QTest::newRow("bare with extension") << "clip.mkv" << "" << "clip" << ".mkv" << int(ctMKV);
    QTest::newRow("absolute") << "/some/folder/name.mkv" << "/some/folder" << "name" << ".mkv" << int(ctMKV);
    QTest::newRow("relative, no extension") << "sub dir/name" << "sub dir" << "name" << "" << -1;
    // The root stays "/" and does not become empty, because an empty folder stands for a name
    // typed without one.
    QTest::newRow("at the root") << "/x.avi" << "/" << "x" << ".avi" << int(ctAVI);
    QTest::newRow("upper case") << "x.MP4" << "" << "x" << ".MP4" << int(ctMP4);
    QTest::newRow("mpg is MPEG") << "x.mpg" << "" << "x" << ".mpg" << int(ctMPEG);
    QTest::newRow("3gp") << "x.3gp" << "" << "x" << ".3gp" << int(ct3GP);
    // An extension is recognised by its form and not by a list: ".v2" is split off although no
    // container belongs to it.
    QTest::newRow("unknown extension") << "x.v2" << "" << "x" << ".v2" << -1;
    // What follows this dot begins with a blank, so it is part of the name. Cutting there would
    // shorten the title to "Mr".
    QTest::newRow("dot in a sentence") << "Mr. Smith" << "" << "Mr. Smith" << "" << -1;
    // Only the last dot counts, so earlier ones stay in the base.
    QTest::newRow("dots in the name") << "movie.final.avi" << "" << "movie.final" << ".avi" << int(ctAVI);
    QTest::newRow("awkward characters") << "out/-a \"b\", c\nd.webm" << "out" << "-a \"b\", c\nd" << ".webm"
                                        << int(ctWEBM);
    QTest::newRow("only an extension") << ".mkv" << "" << "" << ".mkv" << int(ctMKV);
    QTest::newRow("only a folder") << "out/" << "out" << "" << "" << -1;
}

void TestMediaTools::outputNames()
{
    QFETCH(QString, text);
    QFETCH(QString, folder);
    QFETCH(QString, base);
    QFETCH(QString, extension);
    QFETCH(int, container);
    const TOutputName name = SplitOutputName(text);
    QCOMPARE(name.Folder, folder);
    QCOMPARE(name.Base, base);
    QCOMPARE(name.Extension, extension);
    QCOMPARE(ContainerOfExtension(extension), container);
}

// The duration is the length in seconds as text, and the answer is a whole percentage as text.
// Whatever cannot be worked out gives "0", so the progress display needs no error case.
void TestMediaTools::position_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("percent");

    const QString line = QStringLiteral("frame=  100 fps= 25 q=28.0 size=     512kB time=00:01:30.00 bitrate= 46.6kbits/s speed=1x");
    // The line says 00:01:30, which is 90 seconds, and 90 of 180 is 50 percent.
    QTest::newRow("half of three minutes") << line << "180" << "50";
    QTest::newRow("empty line") << "" << "180" << "0";
    QTest::newRow("unknown length") << line << "0" << "0";
    // The text has to be a number as a whole. Reading the leading 18 would report a false
    // position.
    QTest::newRow("length not a number") << line << "18a" << "0";
    // 90 seconds of 60 would be 150 percent, so the value is capped.
    QTest::newRow("past the end stays at 100") << line << "60" << "100";
    // One second of ten would be 10 percent, but a line without the bitrate field is not taken as
    // a progress line yet.
    QTest::newRow("no bitrate yet") << "frame=  1 time=00:00:01.00" << "10" << "0";
    QTest::newRow("negative start time") << "size=0kB time=-577014:32:22.77 bitrate=N/A" << "10" << "0";
}

void TestMediaTools::position()
{
    QFETCH(QString, line);
    QFETCH(QString, duration);
    QFETCH(QString, percent);
    QCOMPARE(FFMpegPosition(line, duration), percent);
}

void TestMediaTools::timeText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00.000";
    QTest::newRow("negative") << qint64(-5) << "00:00:00.000";
    // 3723004 is 1 * 3600000 + 2 * 60000 + 3 * 1000 + 4, so the four parts read 01, 02, 03 and
    // 004.
    QTest::newRow("worked") << qint64(3723004) << "01:02:03.004";
    QTest::newRow("three minutes") << qint64(180000) << "00:03:00.000";
    // The hours do not roll over into days; they grow to a third digit when needed.
    QTest::newRow("hundred hours") << qint64(360000000) << "100:00:00.000";
}

void TestMediaTools::timeText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(MillisecondsToTimeText(ms), text);
}

// One request is changed step by step, so each check depends on the fields set above it. Size,
// frame rate and colours are not set here: the 320x240, 5 frames and 32 colours come from the
// request's own defaults.
void TestMediaTools::gifCommands()
{
    TGifRequest r;
    r.Source = QStringLiteral("/v/clip.mp4");
    r.Destination = QStringLiteral("/v/clip.gif");
    r.FramesFolder = QStringLiteral("/tmp/App/gif");
    r.StartMs = 1000;
    r.DurationMs = 2500;
    // The frame numbers are padded to five digits so that the *.png pattern of the convert step,
    // which sorts by name, keeps the frames in play order.
    QCOMPARE(GifExtractCommand(r), QStringLiteral(" -y -i \"/v/clip.mp4\" -vf scale=320:240 -f image2 -r 5 -ss "
                                                  "00:00:01.000 -t 00:00:02.500 \"/tmp/App/gif/%05d.png\""));
    // A height of -1 tells FFmpeg's scale to work it out from the width and the source's aspect.
    r.KeepAspect = true;
    QVERIFY(GifExtractCommand(r).contains(QStringLiteral("-vf scale=320:-1 ")));
    // The delay is typed in milliseconds; convert counts hundredths of a second.
    r.DelayMs = QStringLiteral("120");
    QCOMPARE(GifConvertCommand(r), QStringLiteral(" -monitor -limit memory 1024MB -delay 12 +dither -layers "
                                                  "optimizeplus -colors 32 \"/tmp/App/gif/*.png\" \"/v/clip.gif\""));
    // 4 ms is less than a hundredth and would end up as 0, so the delay is held at a minimum of 1.
    r.DelayMs = QStringLiteral("4");
    QVERIFY(GifConvertCommand(r).contains(QStringLiteral("-delay 1 ")));
    // 2.5 seconds at 5 frames a second make 12.5 frames, and the started one counts: 13.
    QCOMPARE(GifFrameCount(r), 13);
    // The GIF is judged by its size and play time: 13 frames at 200 ms, the height free with the aspect kept.
    r.DelayMs = QStringLiteral("200");
    TToolResultCheck check = GifResultCheck(r);
    QCOMPARE(check.Output, r.Destination);
    QCOMPARE(QSize(check.Gif.Width, check.Gif.Height), QSize(320, 0));
    // 200 ms are 20 hundredths, and 13 frames of 20 give 260. The height of 0 above stands for one
    // that is not known beforehand.
    QCOMPARE(check.Gif.PlayCs, qint64(260));
    QCOMPARE(check.Gif.FrameCs, qint64(20));
    r.KeepAspect = false;
    QCOMPARE(GifResultCheck(r).Gif.Height, 240);
}

// The source is 10 seconds long in these rows. The message column holds just the beginning of a
// text, so the rest of the wording can change freely.
void TestMediaTools::gifRefusals_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("fps");
    QTest::addColumn<QString>("message"); // start of it; empty: runs

    const qint64 source = 10000;
    Q_UNUSED(source);
    // A part that ends exactly at the end of the source is accepted; 9000 + 2000 = 11000 in a
    // later row is past it.
    QTest::newRow("fine") << qint64(0) << qint64(10000) << "320" << "5" << "";
    QTest::newRow("empty stretch") << qint64(3000) << qint64(0) << "320" << "5" << "The end of the selected part";
    QTest::newRow("past the end") << qint64(9000) << qint64(2000) << "320" << "5" << "The selected part reaches past";
    QTest::newRow("no width") << qint64(0) << qint64(1000) << "abc" << "5" << "Enter a width";
    QTest::newRow("no rate") << qint64(0) << qint64(1000) << "320" << "0" << "Enter a number of frames";
    // The limit depends on length, rate and picture size together: 100 frames of 1920x1080 are
    // refused, while 20 frames of the same size pass in the next row.
    QTest::newRow("long at full HD") << qint64(0) << qint64(10000) << "1920" << "10" << "The selected part is too long";
    QTest::newRow("short at full HD") << qint64(0) << qint64(2000) << "1920" << "10" << "";
}

void TestMediaTools::gifRefusals()
{
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(QString, width);
    QFETCH(QString, fps);
    QFETCH(QString, message);
    TGifRequest r;
    r.StartMs = start;
    r.DurationMs = length;
    r.Width = width;
    // The height follows the width so that the full HD rows have a true full HD area, without a
    // further column in the table.
    r.Height = width == QLatin1String("1920") ? QStringLiteral("1080") : QStringLiteral("240");
    r.Fps = fps;
    const QString refusal = GifRequestRefusal(r, 10000);
    if (message.isEmpty())
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    else
        QVERIFY2(refusal.startsWith(message), qPrintable(refusal));
}

namespace {

// A GIF laid out by hand: a 4x3 screen, then each frame as a graphic control extension with its delay
// and a one-block picture (the picture data is not decoded).
QByteArray HandMadeGif(const QList<int>& delays)
{
    QByteArray gif("GIF89a");
    gif += QByteArray::fromHex("0400" "0300" "00" "00" "00");
    gif += QByteArray::fromHex("21FF0B") + "NETSCAPE2.0" + QByteArray::fromHex("03010000" "00");
    for (int delay : delays) {
        gif += QByteArray::fromHex("21F904" "04");
        // The delay is stored low byte first. 300 becomes 44 and then 1, so a reader that looks at
        // one byte alone would find 44.
        gif += char(delay & 0xFF);
        gif += char(delay >> 8);
        gif += QByteArray::fromHex("00" "00");
        gif += QByteArray::fromHex("2C" "0000" "0000" "0400" "0300" "00" "02" "02" "4C01" "00");
    }
    return gif + ';';
}

} // namespace

void TestMediaTools::gifFacts_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("delay"); // hundredths of a second in all

    // The damaged rows are cut from this file, so they differ from the good one just by the
    // missing end.
    const QByteArray two = HandMadeGif({ 20, 180 });
    QTest::newRow("two frames") << two << true << 2 << 200;
    // 3 * 300 = 900. Delays above 255 need the second byte, which the row before does not use.
    QTest::newRow("long delay") << HandMadeGif({ 300, 300, 300 }) << true << 3 << 900;
    // Both pictures are present and just the closing byte is gone, yet the file counts as
    // incomplete and reports no frames. This is how a GIF whose writing was stopped is told from a
    // finished one.
    QTest::newRow("no trailer") << two.chopped(1) << false << 0 << 0;
    QTest::newRow("cut in a picture") << two.left(two.size() - 4) << false << 0 << 0;
    QTest::newRow("cut in the header") << two.left(10) << false << 0 << 0;
    QTest::newRow("a PNG") << QByteArray::fromHex("89504E470D0A1A0A0000000D49484452") << false << 0 << 0;
}

void TestMediaTools::gifFacts()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, complete);
    QFETCH(int, frames);
    QFETCH(int, delay);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.gif"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    // Closed before reading, because the written bytes may still sit in the buffer and the file
    // would look cut off.
    file.close();
    const TGifFacts facts = ReadGifFacts(path);
    QCOMPARE(facts.Complete, complete);
    QCOMPARE(facts.Frames, frames);
    QCOMPARE(facts.DelayCs, qint64(delay));
    if (complete)
        QCOMPARE(QSize(facts.Width, facts.Height), QSize(4, 3));
    // The two readers report a broken file differently: the facts give 0 frames, the counter gives
    // -1. Code that tests one of them cannot use the other's value.
    QCOMPARE(CountGifFrames(path), complete ? frames : -1);
}

// The position numbers run along the rows of a three by three grid, from 0 at the top left to 8 at
// the bottom right, and 9 uses the typed coordinates.
void TestMediaTools::overlays_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("overlay");
    // The typed 7 must be ignored here, as a fixed position does not use the coordinates.
    QTest::newRow("top left") << 0 << "7" << "overlay=0:0";
    QTest::newRow("top centre") << 1 << "" << "overlay=main_w/2-overlay_w/2:0";
    QTest::newRow("centre") << 4 << "" << "overlay=main_w/2-overlay_w/2:main_h/2-overlay_h/2";
    QTest::newRow("bottom right") << 8 << "" << "overlay=main_w-overlay_w:main_h-overlay_h";
    QTest::newRow("custom") << 9 << "10" << "overlay=10:20";
    // Text that is not a plain number becomes 0. A comma passed through would begin another filter
    // in the graph.
    QTest::newRow("custom takes numbers only") << 9 << "10,scale=9:9" << "overlay=0:20";
}

void TestMediaTools::overlays()
{
    QFETCH(int, position);
    QFETCH(QString, x);
    QFETCH(QString, overlay);
    QCOMPARE(WatermarkOverlay(position, x, QStringLiteral("20")), overlay);
}

void TestMediaTools::watermarkCommand()
{
    TOptionsSnapshot o = Options();
    QStringList argv = Argv(WatermarkCommand("/v/a.avi", "/v/logo.png", 8, "0", "0", "/o/a.mp4", o));
    QCOMPARE(argv.mid(0, 6), QStringList({ "-y", "-threads", "0", "-i", "/v/a.avi", "-i" }));
    // The filter text is looked up by the option before it, so options added elsewhere in the
    // command do not disturb this check.
    QCOMPARE(argv.at(argv.indexOf("-filter_complex") + 1), QStringLiteral("overlay=main_w-overlay_w:main_h-overlay_h"));
    QCOMPARE(argv.last(), QStringLiteral("/o/a.mp4"));
    o.Codec.VideoSize = 4;
    o.Codec.Width = "640";
    o.Codec.ForceAspect = true;
    argv = Argv(WatermarkCommand("/v/a.avi", "/v/logo.png", 0, "0", "0", "/o/a.mp4", o));
    // The scale comes first in the graph, so the logo is laid on the picture in its final size and
    // is not scaled with it.
    QCOMPARE(argv.at(argv.indexOf("-filter_complex") + 1), QStringLiteral("scale=640:trunc(ow/a/2)*2,overlay=0:0"));
    QCOMPARE(argv.count("-vf"), 0);
}

// The format column is what remains after the FFmpeg adapter has run, which need not be the text
// the command composes.
void TestMediaTools::dubCommands_data()
{
    QTest::addColumn<int>("container");
    QTest::addColumn<QString>("format"); // what FFmpeg gets
    QTest::addColumn<QString>("extension");
    QTest::newRow("mkv") << 4 << "matroska" << ".mkv";
    QTest::newRow("3gp") << 8 << "3gp" << ".3gp";
    QTest::newRow("wmv through the asf muxer") << 6 << "asf" << ".wmv";
    QTest::newRow("avi") << 0 << "avi" << ".avi";
}

// The dub takes two runs: the first writes the video without its sound to a temporary file, and
// the second joins that file with the new sound.
void TestMediaTools::dubCommands()
{
    QFETCH(int, container);
    QFETCH(QString, format);
    QFETCH(QString, extension);
    QCOMPARE(DubExtension(container), extension);
    QCOMPARE(Argv(DubStripCommand("/v/a.mp4", "/t/dub-1.mkv")),
             QStringList({ "-y", "-i", "/v/a.mp4", "-an", "-c:v", "copy", "/t/dub-1.mkv" }));
    // The new sound is input 0 and the stripped video input 1, so the maps read 1:v:0 and 0:a:0.
    // Swapping the inputs without the maps would pick the wrong streams.
    const QStringList mux = Argv(DubMuxCommand("/v/new.mp3", "/t/dub-1.mkv", container, "/o/a" + extension));
    QCOMPARE(mux, QStringList({ "-y", "-i", "/v/new.mp3", "-i", "/t/dub-1.mkv", "-map", "1:v:0", "-map", "0:a:0",
                                "-c:v", "copy", "-c:a", "copy", "-f", format, "/o/a" + extension }));
}

void TestMediaTools::imageAudioCommand()
{
    TOptionsSnapshot o = Options();
    o.Codec.FFmpegGlobal = QStringLiteral("-metadata title=x");
    const QStringList argv = Argv(ImageAudioCommand("/p/still.png", "/a/song.mp3", "00:03:00.000", "/o/song.mp4", o));
    // The options before the first -i belong to the still: it is read as an image and repeated
    // without end. The user's global options come after both inputs, where FFmpeg applies them to
    // the output.
    QCOMPARE(argv.mid(0, 12), QStringList({ "-y", "-threads", "0", "-f", "image2", "-loop", "1", "-i", "/p/still.png",
                                            "-i", "/a/song.mp3", "-metadata" }));
    // The looped image has no end of its own, so the length has to be given or the run would not
    // stop by itself.
    QCOMPARE(argv.at(argv.indexOf("-t") + 1), QStringLiteral("00:03:00.000"));
    QCOMPARE(argv.at(argv.indexOf("-pix_fmt") + 1), QStringLiteral("yuv420p"));
    // Picture from the first input, sound from the second. Without the maps FFmpeg could choose a
    // cover picture stored in the sound file.
    QCOMPARE(argv.mid(argv.indexOf("-map"), 4), QStringList({ "-map", "0:v:0", "-map", "1:a:0" }));
    QCOMPARE(argv.last(), QStringLiteral("/o/song.mp4"));
}

// These are legal file names on Linux that break careless quoting. The last one holds two
// backslashes and then a quote, where the backslashes must not be read as escaping it.
void TestMediaTools::awkwardPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("quote") << "/m/say \"hi\".mp4";
    QTest::newRow("leading dash") << "/m/-i evil.mp4";
    QTest::newRow("unicode and comma") << "/m/café, été.mp4";
    QTest::newRow("newline") << "/m/two\nlines.mp4";
    QTest::newRow("backslashes before quote") << "/m/a\\\\\".mp4";
}

// One path fills every file argument of a command, so the index or last() decides which place is
// checked. A path split at a blank or quote would shift the places or leave just a piece at the
// end.
void TestMediaTools::awkwardPaths()
{
    QFETCH(QString, path);
    const TOptionsSnapshot o = Options();
    // Every path comes back as one argument, in its place.
    QCOMPARE(Argv(DubStripCommand(path, path)).at(2), path);
    QCOMPARE(Argv(DubMuxCommand(path, path, 4, path)).last(), path);
    QCOMPARE(Argv(WatermarkCommand(path, path, 0, "0", "0", path, o)).at(4), path);
    QCOMPARE(Argv(ImageAudioCommand(path, path, "00:00:01.000", path, o)).last(), path);
    TGifRequest r;
    r.Source = path;
    r.Destination = path;
    r.FramesFolder = path;
    r.DurationMs = 1000;
    // The GIF commands are split without the FFmpeg adapter, so this checks the quoting alone.
    QCOMPARE(SplitCommandLine(GifExtractCommand(r)).at(2), path);
    QCOMPARE(SplitCommandLine(GifConvertCommand(r)).last(), path);
}

// The tests need no window system, so the main function sets up just a core application. The moc
// file is included below because the class is declared in this source file.
QTEST_GUILESS_MAIN(TestMediaTools)
#include "tst_mediatools.moc"
