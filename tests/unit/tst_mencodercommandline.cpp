// MEncoder lines from options and a source item, and the route each codec/container choice takes.

#include "core/options/mencodercommandline.h"
#include "core/options/mencoderroutes.h"
#include "argumentmatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace durivo;

using TSetup = std::function<void(TOptionsSnapshot&, TFileInfoItem&, const QString& dir)>;
// Registers the function type with Qt's meta-type system, so that a data row can carry a setup
// function in a column. The alias is needed because the commas in the full type would be read as
// separators between macro arguments.
Q_DECLARE_METATYPE(TSetup)

class TestMencoderCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row as well as before each plain test, so every one of
    // them starts from the same freshly made folders.
    void init();
    void lines_data();
    void lines();
    void outputNaming();
    void routes_data();
    void routes();
    void passCommand();

private:
    // QVERIFY returns from the function it stands in, so a failed open marks the test as failed
    // while the caller still goes on.
    void Touch(const QString& path) { QFile f(path); QVERIFY(f.open(QIODevice::WriteOnly)); }

    // One folder serves the whole test object, so its path stays the same from row to row. init()
    // empties it and its destructor removes it.
    QTemporaryDir FDir;
};

void TestMencoderCommandLine::init()
{
    QVERIFY(FDir.isValid());
    // This deletes the folder itself too; the mkpath calls below bring it back, since mkpath
    // creates missing parents. Without the clearing, clip_1.avi left behind by outputNaming()
    // could change the output names other tests expect.
    QDir(FDir.path()).removeRecursively();
    QDir().mkpath(FDir.filePath("Video"));
    QDir().mkpath(FDir.filePath("Out"));
    QDir().mkpath(FDir.filePath("app"));
    Touch(FDir.filePath("Video/clip.avi"));
}

// Each setup holds just what differs from the shared item and options that lines() fills in first.
// The functions are stored here and run later inside lines(), after init(), so the files they
// create land in the emptied folder and are still there when the line is built.
void TestMencoderCommandLine::lines_data()
{
    QTest::addColumn<TSetup>("setup");
    QTest::addColumn<QString>("which"); // single, first, second
    QTest::addColumn<bool>("whole");    // the whole line, else a part of it
    // Words in capitals such as SRC, OUT and LOG stand for paths that lines() fills in at run
    // time. A leading \x01 means that the line must begin with the text, where it could otherwise
    // stand at any place.
    QTest::addColumn<QString>("expected");

    const TSetup none = [](TOptionsSnapshot&, TFileInfoItem&, const QString&) {};
    // Nothing is changed here, so the line shows the option defaults together with the values set
    // in lines(). The item's end position of 95 gives -endpos 95. Its audio ID lists hold 1, yet
    // the line is expected to say -aid 0.
    QTest::newRow("Xvid Mp3 AVI, the whole line") << none << "single" << true
        << " -demuxer lavf -ss 0 -endpos 95 -mc 0 -aid 0 -vid 0 -vf-add scale=352:288 -ovc xvid -xvidencopts "
           "bitrate=512:aspect=4/3: -of avi -nosub -srate 44100 -oac mp3lame -lameopts cbr:br=128: -channels 2 "
           "-delay 0 -o \"OUT\" \"SRC\"";

    // An aspect index of 0 drops the aspect entry, so the pass suffix follows the bitrate directly
    // and the codec options end without a colon.
    const TSetup twoPassKeep = [](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
        o.Main.TwoPass = true;
        o.Codec.AspectRatio = 0;
    };
    // The first pass only gathers video statistics in the log file: there is no -aid, sound is off
    // and the picture goes to /dev/null.
    QTest::newRow("Xvid keep aspect: pass suffix right after V1") << twoPassKeep << "first" << true
        << " -demuxer lavf -ss 0 -endpos 95 -mc 0 -vid 0 -vf-add scale=352:288 -ovc xvid -xvidencopts "
           "bitrate=512:pass=1:turbo -of avi -passlogfile \"LOG\" -nosound -o /dev/null \"SRC\"";
    // This pass reads the same log file and writes the real output. Its -nosub comes after the
    // audio options, while in the single-pass line it comes before -srate, so the two orders have
    // to be kept apart.
    QTest::newRow("second pass: audio before subtitles") << twoPassKeep << "second" << true
        << " -demuxer lavf -ss 0 -endpos 95 -mc 0 -aid 0 -vid 0 -vf-add scale=352:288 -ovc xvid -xvidencopts "
           "bitrate=512:pass=2 -of avi -srate 44100 -oac mp3lame -lameopts cbr:br=128: -channels 2 -delay 0 -nosub "
           "-passlogfile \"LOG\" -o \"OUT\" \"SRC\"";

    // The TSetup wrapper is required: a bare lambda has a type of its own, which would not match
    // the type declared for the column. Aspect index 2 gives 16/9 where the rows with the default
    // give 4/3.
    QTest::newRow("Mpeg 2 16/9 ends in a colon") << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
        o.Main.VideoCodec = vcMpeg2;
        o.Main.Container = ctMPEG;
        o.Codec.AspectRatio = 2;
    }) << "single" << false
        << " -ovc lavc -lavcopts vcodec=mpeg2video:vbitrate=512:aspect=16/9:vrc_buf_size=1835:vstrict=0:vrc_maxrate=9800 "
           "-of lavf -lavfopts format=mpeg -nosub ";
    // With lavc the pass entry is called vpass and comes before the aspect, so the list still ends
    // in the aspect's colon. Xvid's own option list calls it pass.
    QTest::newRow("Mpeg 4 two-pass uses vpass") << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
        o.Main.VideoCodec = vcMpeg4;
        o.Main.TwoPass = true;
    }) << "first" << false << "vcodec=mpeg4:vbitrate=512:vpass=1:turbo:aspect=4/3: -of avi ";
    // Profile, preset and level are positions in lists: 2 gives main, 7 gives slow, and 10 gives
    // level 3.1, written without its point as 31. The custom text sits between the bitrate and
    // these entries, with a colon on either side.
    QTest::newRow("H264 custom text, a colon, then x264 extras, no aspect")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
               o.Main.VideoCodec = vcH264;
               o.Codec.X264Enabled = true;
               o.Codec.X264Profile = 2;
               o.Codec.X264Preset = 7;
               o.Codec.X264Level = 10; // "3.1"
               o.Codec.MEncoderCustomVideo = true;
               o.Codec.MEncoderCustomVideoText = "subme=5";
           })
        << "single" << false << " -ovc x264 -x264encopts bitrate=512:subme=5:profile=main:preset=slow:level=31 -of avi ";
    // The quality value replaces the bitrate entry, and a decimal comma as typed in some locales
    // becomes a point: "20,5" turns into crf=20.5.
    QTest::newRow("H264 CRF with a comma") << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
        o.Main.VideoCodec = vcH264;
        o.Codec.X264Enabled = true;
        o.Codec.X264Crf = true;
        o.Codec.X264CrfValue = "20,5";
    }) << "single" << false << " -ovc x264 -x264encopts crf=20.5: -of avi ";
    // The crop filter takes width, height, x and y in that order. It is added before the scale
    // filter, so scaling works on the picture already cropped. Forcing the aspect turns 352:288
    // into 352:-2, which leaves the height for MEncoder to work out.
    QTest::newRow("crop and scale") << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
        o.Filters.CropEnabled = true;
        o.Filters.CropWidth = "100";
        o.Filters.CropHeight = "80";
        o.Filters.CropX = "4";
        o.Filters.CropY = "2";
        o.Codec.ForceAspect = true;
    }) << "single" << false << " -vid 0  -vf-add crop=100:80:4:2 -vf-add scale=352:-2 -ovc xvid";
    // No offsets are set, and the line is expected to give both as 0. Keeping the original size
    // leaves out the scale filter, so -ovc follows the crop directly.
    QTest::newRow("crop without a size: a blank follows") << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
        o.Filters.CropEnabled = true;
        o.Filters.CropWidth = "100";
        o.Filters.CropHeight = "80";
        o.Codec.VideoSize = vsOriginal;
    }) << "single" << false << " -vf-add crop=100:80:0:0  -ovc xvid";
    // Filters act in the order they are added: scaling, then rotation, then deinterlacing. The
    // settings are list positions again: rotation 1 gives rotate=0, method 3 gives pp=lb and frame
    // rate 7 gives 25. ProcessNumber 1 means two processes, so four processors leave 4 / 2 = 2
    // threads for each.
    QTest::newRow("rotate, deinterlace, frame rate, threads")
        << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
               o.Filters.Rotate = 1;
               o.Filters.DeintEnabled = true;
               o.Filters.DeintMethod = 3;
               o.Codec.FrameRate = 7;
               o.Settings.ProcessNumber = 1; // 2 processes on 4 processors
           })
        << "single" << false << " -vf-add scale=352:288 -vf-add rotate=0 -vf-add pp=lb, -ofps 25 -ovc xvid -xvidencopts bitrate=512:threads=2:";
    // The video ID goes into the line unchanged, unlike the audio ID.
    QTest::newRow("video not stream 0") << TSetup([](TOptionsSnapshot&, TFileInfoItem& i, const QString&) {
        i.MEncoderVideoID = 2;
    }) << "single" << false << " -aid 0 -vid 2 -vf-add";
    // An audio index of -1 means that no track is chosen. The expected part therefore has -vid
    // directly after -mc 0, where other rows have -aid 0 between them.
    QTest::newRow("no audio track: no -aid") << TSetup([](TOptionsSnapshot&, TFileInfoItem& i, const QString&) {
        i.AudioIndex = -1;
    }) << "single" << false << " -mc 0 -vid 0 ";
    // A track is still chosen here, but the option suppresses its ID for this .vob source, so the
    // expected part is the same as without a track.
    QTest::newRow("vob with 'no audio id'") << TSetup([](TOptionsSnapshot& o, TFileInfoItem& i, const QString& dir) {
        i.FilePath = dir + "/Video/clip.vob";
        QFile(i.FilePath).open(QIODevice::WriteOnly);
        o.Codec.MpegNoAudioId = true;
    }) << "single" << false << " -mc 0 -vid 0 ";
    // MEncoder takes -endpos as a length when -ss is given, so an end at 90 with a start at 30
    // must become 90 - 30 = 60.
    QTest::newRow("trim 30 to 90") << TSetup([](TOptionsSnapshot&, TFileInfoItem& i, const QString&) {
        i.StartPosition = 30;
        i.EndPosition = 90;
    }) << "single" << false << "\x01 -demuxer lavf -ss 30 -endpos 60 -mc 0 ";
    // The end position stays at the 95 set in lines(). As the source's duration is also 95, no
    // -endpos is written and -mc follows the start at once.
    QTest::newRow("an end at the source's end stays open") << TSetup([](TOptionsSnapshot&, TFileInfoItem& i, const QString&) {
        i.StartPosition = 30;
        i.ConstDuration = 95;
    }) << "single" << false << "\x01 -demuxer lavf -ss 30 -mc 0 ";
    // Neither -ss nor -endpos may appear, although the item still has an end position of 95. The
    // check at the start of the line shows this, since -mc comes right after the demuxer.
    QTest::newRow("do not trim") << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
        o.Settings.DontTrim = true;
    }) << "single" << false << "\x01 -demuxer lavf -mc 0 -aid 0 ";
    // The delay keeps its sign and fraction, and the volume filter follows it as the last audio
    // option before -o.
    QTest::newRow("audio delay, volume, mono") << TSetup([](TOptionsSnapshot& o, TFileInfoItem& i, const QString&) {
        i.AudioDelay = -1.5;
        o.Filters.VolumeEnabled = true;
        o.Filters.VolumeMEncoder = "-5";
        o.Codec.Channels = chMono;
        o.Codec.SampleRate = srSameAsSource;
    }) << "single" << false << "  -oac  mp3lame -lameopts cbr:br=128: -channels 1  -delay -1.5  -af-add volume=-5:0 -o ";
    QTest::newRow("subtitles off") << none << "single" << false << " -nosub ";
    // The track index picks from the list of stream numbers: entry 1 of { 2, 3 } is 3, which gives
    // -sid 3.
    QTest::newRow("embedded subtitle track") << TSetup([](TOptionsSnapshot& o, TFileInfoItem& i, const QString&) {
        o.Main.EnableSubtitles = true;
        i.SubtitleTracks = { "a", "b" };
        i.SubtitleTrackIndexes = { 2, 3 };
        i.SubtitleTrackIndex = 1;
    }) << "single" << false << " -of avi  -sid 3 -srate";
    // The quotes in the font path must come out escaped, or the path would end early and its rest
    // would be read as further arguments. Language 2 gives the code page ISO-8859-1. The subtitle
    // file is created because a missing one is handled differently, as the row for a file that is
    // gone shows.
    QTest::newRow("subtitle file") << TSetup([](TOptionsSnapshot& o, TFileInfoItem& i, const QString& dir) {
        o.Main.EnableSubtitles = true;
        o.Settings.FontFilePath = "/f/Sans \"x\".ttf";
        o.Settings.LangID = 2;
        o.Settings.SubPos = 90;
        i.SelectedSubtitleType = TSubtitleType::subfile;
        i.SubtitleFiles = { dir + "/Video/clip.srt" };
        i.SubtitleIndex = 0;
        i.SubtitleDelay = 1.5;
        QFile(i.SubtitleFiles[0]).open(QIODevice::WriteOnly);
    }) << "single" << false
        << " -subfont-autoscale 3 -subfont-blur 2 -subfont-outline 2 -subfont \"/f/Sans \\\"x\\\".ttf\" -subcp ISO-8859-1 "
           "-subpos 90 -subfont-text-scale 15 -sub \"SUBFILE\" -subdelay 1.5 -srate";
    // Styles come from the file itself, so the font options give way to -ass and -ass-styles. A
    // delay of 1.5 is set, yet the expected part has no -subdelay before -srate.
    QTest::newRow("SSA file keeps its styles") << TSetup([](TOptionsSnapshot& o, TFileInfoItem& i, const QString& dir) {
        o.Main.EnableSubtitles = true;
        i.SelectedSubtitleType = TSubtitleType::subfile;
        i.SubtitleFiles = { dir + "/Video/clip.ssa" };
        i.SubtitleIndex = 0;
        i.SubtitleDelay = 1.5;
        QFile(i.SubtitleFiles[0]).open(QIODevice::WriteOnly);
    }) << "single" << false << " -of avi  -ass -sub \"SUBFILE\" -ass-styles \"SUBFILE\" -srate";
    // MEncoder reads the value of -sub as a list separated by commas, so quoting alone cannot
    // protect this name. The line has to use a link whose own name has no comma.
    QTest::newRow("subtitle file with a comma: by a link") << TSetup([](TOptionsSnapshot& o, TFileInfoItem& i, const QString& dir) {
        o.Main.EnableSubtitles = true;
        i.SelectedSubtitleType = TSubtitleType::subfile;
        i.SubtitleFiles = { dir + "/Video/clip, part 1.srt" };
        i.SubtitleIndex = 0;
        QFile(i.SubtitleFiles[0]).open(QIODevice::WriteOnly);
    }) << "single" << false << " -subfont-text-scale 15 -sub \"LINK\" -srate";
    // The file is deliberately not created. The line must then switch subtitles off instead of
    // naming a file that MEncoder could not open.
    QTest::newRow("subtitle file gone") << TSetup([](TOptionsSnapshot& o, TFileInfoItem& i, const QString& dir) {
        o.Main.EnableSubtitles = true;
        i.SelectedSubtitleType = TSubtitleType::subfile;
        i.SubtitleFiles = { dir + "/Video/gone.srt" };
        i.SubtitleIndex = 0;
    }) << "single" << false << " -of avi  -nosub  -srate";
    // The custom text here is a whole option, not an entry in a codec's option list, so it follows
    // -ovc copy as a separate argument.
    QTest::newRow("Direct Copy video") << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
        o.Main.VideoCodec = vcDirectCopy;
        o.Codec.MEncoderCustomVideo = true;
        o.Codec.MEncoderCustomVideoText = "-noskip";
    }) << "single" << false << " -aid 0 -vid 0 -ovc copy -noskip -of avi ";
    // Global options go in after -mc 0 and before the stream choice.
    QTest::newRow("MEncoder global options") << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
        o.Codec.MEncoderGlobal = "-noskip";
    }) << "single" << false << " -mc 0 -noskip -aid 0 ";
    // Routes reach the line.
    QTest::newRow("AAC: PCM with channels") << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
        // MEncoder writes plain PCM here and leaves the AAC encoding to FFmpeg afterwards;
        // routes_data() checks the same choice under "Xvid AAC AVI".
        o.Main.AudioCodec = acAAC;
    }) << "single" << false << " -of avi  -nosub  -srate 44100 -oac  pcm  -channels 2  -delay 0  -o \"OUT\"";
    // The content is AVI, but the file already has the final .mkv name, so its extension does not
    // tell what MEncoder wrote into it.
    QTest::newRow("Ogg Vorbis in MKV: AVI under the .mkv name") << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
        o.Main.AudioCodec = acOggVorbis;
        o.Main.Container = ctMKV;
    }) << "single" << false << " -of avi  -nosub  -srate 44100 -oac  pcm  -channels 2  -delay 0  -o \"OUTMKV\"";
    // Mp3 needs no detour through PCM, so MEncoder encodes it directly and just the container is
    // changed afterwards.
    QTest::newRow("H264 in MKV: MEncoder writes AVI") << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
        o.Main.VideoCodec = vcH264;
        o.Main.Container = ctMKV;
    }) << "single" << false << ": -of avi  -nosub  -srate 44100 -oac  mp3lame";
    // In contrast to H264, this video goes into Matroska directly, through the lavf muxer.
    QTest::newRow("Xvid in MKV: MEncoder's Matroska") << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
        o.Main.Container = ctMKV;
    }) << "single" << false << " -of lavf -lavfopts format=matroska   -nosub ";
    // The expected part has -nosub straight after the codec options, where other containers have
    // -of.
    QTest::newRow("WMV: no format option") << TSetup([](TOptionsSnapshot& o, TFileInfoItem&, const QString&) {
        o.Main.VideoCodec = vcWMV;
        o.Main.Container = ctWMV;
    }) << "single" << false << "vcodec=wmv2:vbitrate=512:aspect=4/3: -nosub ";
}

// Builds one item and one set of options, lets the row change them, and compares the chosen line
// with the expected text as argument lists. The shared values have to be set before the setup
// runs, or they would overwrite the row's changes.
void TestMencoderCommandLine::lines()
{
    QFETCH(TSetup, setup);
    QFETCH(QString, which);
    QFETCH(bool, whole);
    QFETCH(QString, expected);

    const QString dir = FDir.path();
    TFileInfoItem item;
    item.FilePath = dir + "/Video/clip.avi";
    item.MEncoderVideoID = 0;
    item.FFMmpegVideoID = 0;
    item.AudioTracks = { "mp3" };
    item.AudioIDs = { 1 };
    item.AudioMencoderIDs = { 1 };
    item.AudioIndex = 0;
    item.EndPosition = 95;
    TOptionsSnapshot options;
    options.Main.OutputFolder = dir + "/Out";
    options.Settings.ProcessNumber = 3; // as many processes as processors: no thread option
    TBuildEnvironment env;
    env.AppDataFolder = dir + "/app/";
    env.ProcessorCount = 4;
    env.RowCount = 4;
    env.LinkFolder = dir + "/app/";
    setup(options, item, dir);

    TMencoderCommandLineCreator creator(item, 0, options, env);
    const TMencoderCommandLine lines = creator.CommandLines();
    const QString line = which == "first" ? lines.FirstPassCMD : which == "second" ? lines.SeconPassCMD : lines.SinglePassCMD;
    // One-pass and two-pass lines exclude each other, so the fields of the mode not in use must
    // stay empty.
    if (options.Main.TwoPass)
        QVERIFY(lines.SinglePassCMD.isEmpty());
    else
        QVERIFY(lines.FirstPassCMD.isEmpty() && lines.SeconPassCMD.isEmpty());

    // The order matters: OUT is also the beginning of OUTMKV, so replacing it first would leave a
    // path with a stray MKV behind it.
    expected.replace("SRC", item.FilePath)
        .replace("OUTMKV", dir + "/Out/Video/clip.mkv")
        .replace("OUT", dir + "/Out/Video/clip.avi")
        .replace("LOG", dir + "/app/clip.log")
        .replace("SUBFILE", item.SelectedSubtitleFile())
        .replace("LINK", dir + "/app/subtitle0.srt");
    // After the replacements, this path is present only in a row whose text contained LINK. Such a
    // row needs a link that really points to the chosen subtitle file; in the other rows none may
    // be reported.
    if (expected.contains(dir + "/app/subtitle0.srt")) {
        QCOMPARE(creator.SubtitleLink(), dir + "/app/subtitle0.srt");
        QCOMPARE(QFileInfo(creator.SubtitleLink()).symLinkTarget(), item.SelectedSubtitleFile());
    } else {
        QVERIFY(creator.SubtitleLink().isEmpty());
    }
    // Compared as what runs: the argument list after MEncoder's rules.
    const QStringList run = argmatch::Planned(QStringLiteral("mencoder"), line);
    if (whole) {
        QCOMPARE(run, SplitCommandLine(expected));
    } else if (expected.startsWith(QChar(1))) { // the line starts with it
        // The marker character is cut off before splitting, as it would otherwise become part of
        // the first arguments. Comparing the same number of leading arguments leaves the rest of
        // the line open.
        const QStringList start = SplitCommandLine(expected.mid(1));
        QVERIFY2(run.mid(0, start.size()) == start, qPrintable(argmatch::Shown(run)));
    } else {
        QVERIFY2(argmatch::HasWords(run, expected), qPrintable(argmatch::Shown(run)));
    }
}

// Checks how a free output name is found, and that the name reported by the creator is the one in
// the line. The source's folder name, Video, is kept below the output folder.
void TestMencoderCommandLine::outputNaming()
{
    const QString dir = FDir.path();
    QDir().mkpath(dir + "/Out/Video");
    // With clip.avi and clip_1.avi both taken, the number has to go on to 2.
    Touch(dir + "/Out/Video/clip.avi");
    Touch(dir + "/Out/Video/clip_1.avi");
    TFileInfoItem item;
    item.FilePath = dir + "/Video/clip.avi";
    item.MEncoderVideoID = 0;
    TOptionsSnapshot options;
    options.Main.OutputFolder = dir + "/Out";
    TMencoderCommandLineCreator creator(item, 0, options, {});
    const QString line = creator.CommandLines().SinglePassCMD;
    QCOMPARE(creator.OutputFile(), dir + "/Out/Video/clip_2.avi");
    QVERIFY(argmatch::HasWords(argmatch::Planned("mencoder", line), " -o \"" + dir + "/Out/Video/clip_2.avi\" "));

    // 3GP with Direct Copy video names the output .avi.
    options.Main.Container = ct3GP;
    options.Main.VideoCodec = vcDirectCopy;
    options.Main.AudioCodec = acNone;
    TMencoderCommandLineCreator copy(item, 0, options, {});
    // The returned lines are not needed; as in the first case, the output name is read after they
    // have been built.
    copy.CommandLines();
    QCOMPARE(copy.OutputFile(), dir + "/Out/Video/clip_2.avi");
}

// Enumerators are cast to int because the type put into a row must match the type of its column.
// In the accepted rows an FFmpeg pass goes with PCM audio or a remux, except for "H264 AAC MP4",
// where extracting the audio already encodes it.
void TestMencoderCommandLine::routes_data()
{
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("container");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("viaPcm");
    QTest::addColumn<bool>("remux");
    QTest::addColumn<bool>("pass");
    QTest::addColumn<QString>("audioArgs");

    QTest::newRow("Xvid Mp3 AVI direct") << int(vcXvid) << int(acMp3) << int(ctAVI) << "" << false << false << false << " -c:a copy ";
    QTest::newRow("Xvid AAC AVI") << int(vcXvid) << int(acAAC) << int(ctAVI) << "" << true << false << true << " -c:a aac -ab 128k ";
    QTest::newRow("Xvid Ogg AVI") << int(vcXvid) << int(acOggVorbis) << int(ctAVI) << "" << true << false << true << " -c:a libvorbis -ab 128k ";
    QTest::newRow("Mpeg1 AC3 MPEG") << int(vcMpeg1) << int(acAC3) << int(ctMPEG) << "" << true << false << true << " -c:a ac3 -ab 128k ";
    QTest::newRow("Mpeg2 Mp2 MPEG") << int(vcMpeg2) << int(acMp2) << int(ctMPEG) << "" << true << false << true << " -c:a mp2 -ab 128k ";
    // PCM has no bitrate option, so -ab is left out here.
    QTest::newRow("Mpeg2 WAV MPEG: big-endian PCM") << int(vcMpeg2) << int(acWAV) << int(ctMPEG) << "" << true << false << true << " -c:a pcm_s16be ";
    QTest::newRow("WMV Wmav2 WMV") << int(vcWMV) << int(acWmav2) << int(ctWMV) << "" << true << false << true << " -c:a wmav2 -ab 128k ";
    QTest::newRow("H264 Mp3 MKV remux") << int(vcH264) << int(acMp3) << int(ctMKV) << "" << false << true << true << " -c:a copy ";
    QTest::newRow("H264 None MKV remux") << int(vcH264) << int(acNone) << int(ctMKV) << "" << false << true << true << " -an ";
    // Even a direct route has FFmpeg audio arguments, which then copy the stream.
    QTest::newRow("Xvid Flac MKV direct") << int(vcXvid) << int(acFlac) << int(ctMKV) << "" << false << false << false << " -c:a copy ";
    QTest::newRow("VP8 Ogg WEBM") << int(vcVP8) << int(acOggVorbis) << int(ctWEBM) << "" << true << true << true << " -c:a libvorbis -ab 128k ";
    QTest::newRow("H264 AAC 3GP") << int(vcH264) << int(acAAC) << int(ct3GP) << "" << true << true << true << " -c:a aac -ab 128k ";
    QTest::newRow("Mpeg4 None 3GP direct") << int(vcMpeg4) << int(acNone) << int(ct3GP) << "" << false << false << false << " -an ";
    QTest::newRow("H264 AAC MP4: the extraction encodes") << int(vcH264) << int(acAAC) << int(ctMP4) << "" << true << false << false << " -c:a aac -ab 128k ";
    // The audio is copied as it is, but Flac in MP4 needs the extra -strict option.
    QTest::newRow("Xvid Flac MP4") << int(vcXvid) << int(acFlac) << int(ctMP4) << "" << false << false << false << " -c:a copy -strict experimental ";
    QTest::newRow("FLV Mp3 FLV direct") << int(vcFLV) << int(acMp3) << int(ctFLV) << "" << false << false << false << " -c:a copy ";
    QTest::newRow("Huffyuv WAV MOV direct") << int(vcHuffyuv) << int(acWAV) << int(ctMOV) << "" << false << false << false << " -c:a copy ";

    // A refused row leaves the remaining columns at empty or false values, and routes() returns
    // before it would compare them.
    const QString none;
    // Speex and x265 are refused as codecs, with a message that names no container. The rows after
    // them pair a codec with a container that does not take it.
    QTest::newRow("Speex") << int(vcXvid) << int(acSpeex) << int(ctAVI) << "Mencoder does not support encoding audio with Speex codec!" << false << false << false << none;
    QTest::newRow("x265") << int(vcX265) << int(acMp3) << int(ctMP4) << "Mencoder does not support encoding video with x265 codec!" << false << false << false << none;
    QTest::newRow("Xvid in FLV") << int(vcXvid) << int(acMp3) << int(ctFLV) << "FLV container does not support Xvid video codec!" << false << false << false << none;
    QTest::newRow("VP8 in MOV") << int(vcVP8) << int(acMp3) << int(ctMOV) << "MOV container does not support VP8 video codec!" << false << false << false << none;
    QTest::newRow("WMV in MP4") << int(vcWMV) << int(acMp3) << int(ctMP4) << "MP4 container does not support WMV video codec!" << false << false << false << none;
    QTest::newRow("Xvid in WEBM") << int(vcXvid) << int(acOggVorbis) << int(ctWEBM) << "WEBM container does not support Xvid video codec!" << false << false << false << none;
    QTest::newRow("Mp3 in 3GP") << int(vcH264) << int(acMp3) << int(ct3GP) << "3GP container does not support Mp3 audio codec!" << false << false << false << none;
    QTest::newRow("AAC in MPEG") << int(vcMpeg2) << int(acAAC) << int(ctMPEG) << "MPEG container does not support AAC audio codec!" << false << false << false << none;
    QTest::newRow("Flac in MOV") << int(vcH264) << int(acFlac) << int(ctMOV) << "MOV container does not support Flac audio codec!" << false << false << false << none;
    QTest::newRow("WAV in MP4") << int(vcH264) << int(acWAV) << int(ctMP4) << "MP4 container does not support WAV audio codec!" << false << false << false << none;
    QTest::newRow("AC3 in FLV") << int(vcH264) << int(acAC3) << int(ctFLV) << "FLV container does not support AC3 audio codec!" << false << false << false << none;
}

void TestMencoderCommandLine::routes()
{
    QFETCH(int, video);
    QFETCH(int, audio);
    QFETCH(int, container);
    QFETCH(QString, refusal);
    QFETCH(bool, viaPcm);
    QFETCH(bool, remux);
    QFETCH(bool, pass);
    QFETCH(QString, audioArgs);

    TOptionsSnapshot options;
    options.Main.VideoCodec = video;
    options.Main.AudioCodec = audio;
    options.Main.Container = container;
    const TMEncoderRoute route = MEncoderRouteFor(options);
    // The flag and the message are checked against each other: a route is refused exactly when the
    // row has a message.
    QCOMPARE(route.Refused, !refusal.isEmpty());
    QCOMPARE(route.Message, refusal);
    if (route.Refused)
        return;
    QCOMPARE(route.AudioViaPcm, viaPcm);
    QCOMPARE(route.RemuxViaFFmpeg, remux);
    QCOMPARE(route.NeedsFFmpegPass, pass);
    QCOMPARE(route.FFmpegAudioArgs, audioArgs);
}

// Checks the FFmpeg command that follows MEncoder, using a file name with a leading dash, a blank
// and quotes.
void TestMencoderCommandLine::passCommand()
{
    TOptionsSnapshot options;
    options.Main.AudioCodec = acOggVorbis;
    options.Codec.AudioBitrate = "96";
    const TMEncoderRoute route = MEncoderRouteFor(options);
    const QString x = "/o/-a \"b\".avi";
    // The suffix goes in before the extension, so FFmpeg can still tell the output format from the
    // name.
    QCOMPARE(FFmpegPassTempName(x), QString("/o/-a \"b\"_temp.avi"));
    // Input and output must differ, as FFmpeg cannot rewrite a file in place. The quotes in both
    // paths come out escaped, the video is copied, and the bitrate "96" becomes 96k.
    QCOMPARE(FFmpegPassCommand(route, x, FFmpegPassTempName(x)),
             QString(" -y -fflags +genpts -i \"/o/-a \\\"b\\\".avi\" -c:v copy -c:a libvorbis -ab 96k \"/o/-a \\\"b\\\"_temp.avi\""));
}

// Supplies main() with a QCoreApplication, so the test runs without a display. The include below
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMencoderCommandLine)
#include "tst_mencodercommandline.moc"
