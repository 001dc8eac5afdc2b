// DVD reading parsers over MPlayer's real output, the rip command lines and the steps of a rip.
#include "core/dvd/dvdcommandline.h"
#include "core/dvd/dvdjobjson.h"
#include "core/dvd/dvdresume.h"
#include "core/engine/outputnames.h"
#include "core/dvd/dvdreader.h"
#include "core/dvd/dvdtitle.h"
#include "core/tools/commandline.h"
#include "core/tools/mencoderadapter.h"

#include "argumentmatch.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace durivo;

using TOptionsSetup = std::function<void(TOptionsSnapshot&, TDVDRipChoices&)>;
// Lets a table column hold a callable. The _data slots store lambdas under this type; the matching
// test applies the fetched one to the options and choices that ExampleSetup filled in, so a row
// states just where it departs from the worked example.
Q_DECLARE_METATYPE(TOptionsSetup)

namespace {

// stdout of `mplayer -msglevel identify=6 -frames 0 -vo null -quiet dvd://1 -dvd-device DVD` on a
// dvdauthor-made folder (MPlayer 1.5, Debian 12).
const QStringList Title1Run = QStringLiteral(R"(MPlayer UNKNOWN-12 (C) 2000-2023 MPlayer Team

Playing dvd://1.
libdvdread: Encrypted DVD support unavailable.************************************************
**                                            **
**  No css library available. See             **
**  /usr/share/doc/libdvdread4/README.css     **
**  for more information.                     **
**                                            **
************************************************

ID_DVD_TITLES=3
ID_DVD_TITLE_1_CHAPTERS=4
ID_DVD_TITLE_1_ANGLES=1
ID_DVD_TITLE_2_CHAPTERS=1
ID_DVD_TITLE_2_ANGLES=1
ID_DVD_TITLE_3_CHAPTERS=1
ID_DVD_TITLE_3_ANGLES=1
ID_DVD_TITLE_1_LENGTH=8.000
ID_DVD_TITLE_2_LENGTH=5.000
ID_DVD_TITLE_3_LENGTH=3.000
ID_DVD_DISC_ID=445503A2204BBDF2EB5EDD80A4E39D03
There are 3 titles on this DVD.

ID_DVD_CURRENT_TITLE=1
There are 1 angles in this DVD title.
audio stream: 0 format: ac3 (5.1) language: en aid: 128.

ID_AUDIO_ID=128
ID_AID_128_LANG=en
audio stream: 1 format: mpeg1 (stereo) language: de aid: 0.

ID_AUDIO_ID=0
ID_AID_0_LANG=de
number of audio channels on disk: 2.
subtitle ( sid ): 0 language: en

ID_SUBTITLE_ID=0
ID_SID_0_LANG=en
number of subtitles on disk: 1

CHAPTERS: 00:00:00.000,00:00:02.000,00:00:04.000,00:00:06.000,
ID_VIDEO_ID=0
ID_AUDIO_ID=128
MPEG-PS file format detected.
VIDEO:  MPEG2  720x576  (aspect 2)  25.000 fps  9000.0 kbps (1125.0 kbyte/s)
ID_LENGTH=8.00
ID_CHAPTERS=4
Starting playback...


Exiting... (End of file)
ID_EXIT=EOF)").split(u'\n');

// dvd://2 of the same folder: one chapter (no CHAPTERS: line), one audio stream without a language.
const QStringList Title2Run = QStringLiteral(R"(Playing dvd://2.
ID_DVD_TITLES=3
ID_DVD_TITLE_1_CHAPTERS=4
ID_DVD_TITLE_2_CHAPTERS=1
ID_DVD_TITLE_3_CHAPTERS=1
ID_DVD_TITLE_1_LENGTH=8.000
ID_DVD_TITLE_2_LENGTH=5.000
ID_DVD_TITLE_3_LENGTH=3.000
There are 3 titles on this DVD.

ID_DVD_CURRENT_TITLE=2
There are 1 angles in this DVD title.
audio stream: 0 format: ac3 (stereo) language: unknown aid: 128.

ID_AUDIO_ID=128
number of audio channels on disk: 1.
number of subtitles on disk: 0

ID_VIDEO_ID=0
ID_EXIT=EOF)").split(u'\n');

// dvd://4 (no such title), stdout and stderr merged.
const QStringList MissingTitleRun = QStringLiteral(R"(MPlayer UNKNOWN-12 (C) 2000-2023 MPlayer Team
do_connect: could not connect to socket
libdvdread: Couldn't find device name.
Playing dvd://4.
ID_DVD_TITLES=3
ID_DVD_TITLE_1_LENGTH=8.000
ID_DVD_TITLE_2_LENGTH=5.000
ID_DVD_TITLE_3_LENGTH=3.000
There are 3 titles on this DVD.

Invalid DVD title number: 4
No stream found to handle url dvd://4

Exiting... (End of file)
ID_EXIT=EOF)").split(u'\n');

// A folder that does not exist, stdout and stderr merged.
const QStringList NoFolderRun = QStringLiteral(R"(MPlayer UNKNOWN-12 (C) 2000-2023 MPlayer Team
Playing dvd://.
libdvdread: Can't stat dvdfix/nonexistent
No such file or directory
libdvdread: Could not open dvdfix/nonexistent
Couldn't open DVD device: dvdfix/nonexistent (No such file or directory)
No stream found to handle url dvd://

Exiting... (End of file)
ID_EXIT=EOF)").split(u'\n');

// Parsed anew on every call from the captured text, so the rip tests run on what the parser really
// yields. A break in ParseTitleInfo therefore shows up in the command line and job tests too.
TTitle Title1()
{
    return ParseTitleInfo(Title1Run, 1);
}

// The worked example: AVI, Xvid at 512, 352x288 not forced, Mp3 at 128 with rate and channels kept,
// audio 128, subtitles disabled, title 1, four processors.
void ExampleSetup(TOptionsSnapshot& o, TDVDRipChoices& c)
{
    o.Main.Container = ctAVI;
    o.Main.VideoCodec = vcXvid;
    o.Main.AudioCodec = acMp3;
    o.Main.OutputFolder = QStringLiteral("/out/");
    o.Codec.VideoBitrate = QStringLiteral("512");
    o.Codec.VideoSize = 6;
    o.Codec.Width = QStringLiteral("352");
    o.Codec.Height = QStringLiteral("288");
    o.Codec.AspectRatio = 0;
    o.Codec.FrameRate = fpsSameAsSource;
    o.Codec.AudioBitrate = QStringLiteral("128");
    o.Codec.SampleRate = srSameAsSource;
    o.Codec.Channels = chSameAsSource;
    c.DVDFolder = QStringLiteral("/rips/MOVIE");
    c.TitleIndex = 0;
    c.Title = Title1();
    c.TitleText = TitleCaption(1, c.Title);
    // A position in Title.AudioStreams, not MPlayer's id: position 0 has aid 128 and position 1
    // has aid 0.
    c.AudioIndex = 0;
    // Has no effect on the line while DisableSubtitle is true, which gives -nosub. Once that is
    // false, position 0 gives -sid 0.
    c.SubtitleIndex = 0;
    c.DisableSubtitle = true;
    // Plain text as far as the rip is concerned. Title 1 has four chapters, and the "1-12" in the
    // name does not select any.
    c.OutputName = QStringLiteral("MOVIE_title1_chapters1-12");
}

// Fixed values that can be found again in the expected results: the processor count as threads=4,
// the data folder in /data/dvd.log, the temporary folder in the rename tool's list file. This
// keeps the expected lines the same on every machine.
TDVDEnvironment ExampleEnv()
{
    TDVDEnvironment env;
    env.AppDataFolder = QStringLiteral("/data/");
    env.TempFolder = QStringLiteral("/tmp/durivo/");
    env.ProcessorCount = 4;
    // Filled by position, so the order must follow the fields of the tools type. The step tests
    // expect /p/mencoder and /p/dvdrenametool to arrive in the right places.
    env.Tools = { QStringLiteral("/p/ffmpeg"), QStringLiteral("/p/mencoder"), QStringLiteral("/p/MP4Box"),
                  QStringLiteral("/p/dvdrenametool") };
    return env;
}

// Reduces a job to the labels of its steps, so that one list comparison checks the number, the
// kind and the order of the steps.
QStringList Infos(const TDVDJob& job)
{
    QStringList infos;
    for (const TDVDStep& s : job.Steps)
        infos << s.EncodingInformation;
    return infos;
}

} // namespace

// Qt Test runs the private slots. A slot with a _data partner runs once per row of that table, the
// others once. Each test builds its own options and choices, so nothing carries over from one slot
// or row to the next. QCOMPARE and QVERIFY leave the slot on failure, so later checks may rely on
// earlier ones.
class TestDvd : public QObject {
    Q_OBJECT
private slots:
    void titleCount_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("count");
        QTest::newRow("captured run") << Title1Run << 3;
        // A run for a title that does not exist still reports the disc's count, which sets it
        // apart from a folder that could not be opened and counts 0.
        QTest::newRow("missing title run") << MissingTitleRun << 3;
        QTest::newRow("no folder") << NoFolderRun << 0;
        QTest::newRow("not a number") << QStringList { "ID_DVD_TITLES=many" } << 0;
        // Covers two rules at once: blanks around the line are ignored, and a later count replaces
        // an earlier one, so 2 followed by 5 gives 5.
        QTest::newRow("last line wins") << QStringList { "ID_DVD_TITLES=2", "  ID_DVD_TITLES=5  " } << 5;
    }
    void titleCount()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, count);
        QCOMPARE(ParseTitleCount(lines), count);
    }

    void titleInfo()
    {
        const TTitle t1 = Title1();
        // The length is kept as MPlayer's text. The whole seconds and the clock form are worked
        // out from it on request.
        QCOMPARE(t1.DurationStr, QStringLiteral("8.000"));
        QCOMPARE(t1.DurationInt(), 8);
        QCOMPARE(t1.DurationFormatedStr(), QStringLiteral("00:00:08.000"));
        // The label joins format and language in capitals, and the id stays text. Streams keep the
        // order of the log, 128 before 0. The log repeats ID_AUDIO_ID=128 further down, which must
        // not add a third stream.
        QCOMPARE(t1.AudioStreams,
                 (QList<TAudioStream> { { "AC3 (5.1), EN", "128" }, { "MPEG1 (STEREO), DE", "0" } }));
        QCOMPARE(t1.SubtitleStreams, (QList<TSubtitleStream> { { "EN", "0" } }));
        // Four chapter times: four chapters, each from its start to the next one's (the last to the end).
        QCOMPARE(t1.Chapters, (QStringList { "00:00:00.000", "00:00:02.000", "00:00:04.000", "00:00:06.000" }));
        QCOMPARE(t1.ChapterDurations, (QList<int> { 2, 2, 2, 2 }));

        const TTitle t2 = ParseTitleInfo(Title2Run, 2);
        QCOMPARE(t2.DurationStr, QStringLiteral("5.000"));
        // This run has no ID_AID_128_LANG line, so the language comes from the "audio stream:"
        // line, where MPlayer writes "unknown".
        QCOMPARE(t2.AudioStreams, (QList<TAudioStream> { { "AC3 (STEREO), UNKNOWN", "128" } }));
        QVERIFY(t2.SubtitleStreams.isEmpty());
        // One chapter: MPlayer prints no chapter line, only the count.
        QCOMPARE(t2.Chapters, QStringList { "00:00:00.000" });
        QCOMPARE(t2.ChapterDurations, QList<int> { 5 });

        // Every run prints every title's length.
        QCOMPARE(ParseTitleInfo(Title1Run, 3).DurationStr, QStringLiteral("3.000"));

        const TTitle missing = ParseTitleInfo(MissingTitleRun, 4);
        // With no length line for title 4 the text stays "0", which reads as zero seconds instead
        // of failing.
        QCOMPARE(missing.DurationStr, QStringLiteral("0"));
        QCOMPARE(missing.DurationFormatedStr(), QStringLiteral("00:00:00.000"));
        QVERIFY(missing.AudioStreams.isEmpty());
        QVERIFY(missing.Chapters.isEmpty());
        // The log also holds a libdvdread complaint and "No stream found"; the line that names the
        // real cause has to win over both.
        QCOMPARE(DVDReadError(MissingTitleRun), QStringLiteral("Invalid DVD title number: 4"));
        // Compared by its beginning, as the rest of the line is the system's own error text.
        QVERIFY(DVDReadError(NoFolderRun).startsWith("Couldn't open DVD device: dvdfix/nonexistent"));
        // A good run also contains a libdvdread warning about encrypted discs, and it ends with
        // the same ID_EXIT=EOF as the failed ones. Neither may be taken for an error.
        QVERIFY(DVDReadError(Title1Run).isEmpty());
    }

    void oddStreamLines()
    {
        // Too few parts, or an id that is no number (it would go into a command line): skipped.
        const TTitle t = ParseTitleInfo({ "audio stream: 0 format: ac3", "audio stream: 0 format: ac3 (stereo) language: en aid: 1 -o x.",
                                          "subtitle ( sid ): x language: en", "subtitle ( sid ): 3" },
                                        1);
        QVERIFY(t.AudioStreams.isEmpty());
        QVERIFY(t.SubtitleStreams.isEmpty());
    }

    void chapterDurations_data()
    {
        QTest::addColumn<QStringList>("chapters");
        QTest::addColumn<int>("titleSeconds");
        QTest::addColumn<QList<int>>("durations");
        // Starts at 0, 300 and 750 s in a title of 1200 s: 300 - 0, 750 - 300 and 1200 - 750.
        QTest::newRow("minutes") << QStringList { "00:00:00.000", "00:05:00.000", "00:12:30.000" } << 1200 << QList<int> { 300, 450, 450 };
        // Starts are cut to whole seconds before they are subtracted: 3600.5 becomes 3600, so the
        // second chapter lasts 7201 - 3600 = 3601 s. The three lengths still add up to 7300.
        QTest::newRow("hours") << QStringList { "00:00:00.000", "01:00:00.500", "02:00:01.000" } << 7300 << QList<int> { 3600, 3601, 99 };
        // The second start has 11 characters and is read as 0 s. The first chapter would last 0 -
        // 60 s, which is raised to 0, and the last one runs from 0 to 120.
        QTest::newRow("not 12 characters counts as 0 s") << QStringList { "00:01:00.000", "0:05:00.000" } << 120 << QList<int> { 0, 120 };
        // Only the unreadable part becomes 0: the start is 10 s, which leaves 20 of the 30 s.
        QTest::newRow("part no number") << QStringList { "00:aa:10.000" } << 30 << QList<int> { 20 };
        // 8 - 9 would be -1; a chapter never gets a negative length.
        QTest::newRow("title shorter than its last start") << QStringList { "00:00:00.000", "00:00:09.000" } << 8 << QList<int> { 9, 0 };
        // 999999 hours are 3599996400 s, more than an int can hold, so the first length stops at
        // the largest int. The last chapter starts far beyond the 10 s title and gets 0.
        QTest::newRow("six-digit hours, no overflow") << QStringList { "00:00:00.000", "999999::.000" } << 10 << QList<int> { 2147483647, 0 };
    }
    void chapterDurations()
    {
        QFETCH(QStringList, chapters);
        QFETCH(int, titleSeconds);
        QFETCH(QList<int>, durations);
        QCOMPARE(ChapterDurationsOf(chapters, titleSeconds), durations);
    }

    void lengthText_data()
    {
        QTest::addColumn<QString>("durationStr");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::newRow("long") << "5400.280" << "01:30:00.280" << 5400;
        // 3725 s are 1 h, 2 min and 5 s. The fraction must be padded to three digits, or 40 ms
        // would read as .40.
        QTest::newRow("milliseconds keep their zeros") << "3725.040" << "01:02:05.040" << 3725;
        // "0" is what the parser leaves in a title whose length was not in the log.
        QTest::newRow("never read") << "0" << "00:00:00.000" << 0;
        QTest::newRow("no number") << "abc" << "00:00:00.000" << 0;
        // The hours field grows past two digits and does not wrap into days.
        QTest::newRow("100 hours") << "360000.000" << "100:00:00.000" << 360000;
        // 1e12 s are 277777777 h and 2800 s, that is 46 min 40 s. The clock text still shows the
        // full value, while the whole seconds stop at the largest int.
        QTest::newRow("more seconds than an int holds") << "1e12" << "277777777:46:40.000" << 2147483647;
        // The clock text is capped as well: the expected value equals 1e15 s, or 1e18 ms, which
        // still fits a qint64.
        QTest::newRow("beyond a qint64 of milliseconds") << "1e300" << "277777777777:46:40.000" << 2147483647;
    }
    void lengthText()
    {
        QFETCH(QString, durationStr);
        QFETCH(QString, text);
        QFETCH(int, seconds);
        TTitle t;
        t.DurationStr = durationStr;
        QCOMPARE(t.DurationFormatedStr(), text);
        QCOMPARE(t.DurationInt(), seconds);
    }

    void outputName_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("folder") << "/media/Rips/MOVIE" << "MOVIE_title2_chapters1-12";
        // Nothing follows the last slash, so the folder part of the name is empty and the name
        // starts with the underscore. The root folder behaves the same way.
        QTest::newRow("trailing slash") << "/media/cdrom/" << "_title2_chapters1-12";
        QTest::newRow("root") << "/" << "_title2_chapters1-12";
        // The folder name is treated like a file name, so ".Disc" counts as its extension.
        QTest::newRow("extension dropped") << "/media/My.Disc" << "My_title2_chapters1-12";
    }
    void outputName()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QCOMPARE(DVDOutputName(folder, 2, 1, 12), name);
        // The number comes from the caller and only the length from the title, so title 1's data
        // can be captioned as title 2.
        QCOMPARE(TitleCaption(2, Title1()), QStringLiteral("Title 2, Duration: 00:00:08.000"));
    }

    void identifyLine()
    {
        // A quote inside the folder name gets a backslash, so that it does not end the quoted
        // argument.
        QCOMPARE(DVDIdentifyCommandLine("/media/My \"DVD\"", 2),
                 QStringLiteral(" -msglevel identify=6 -frames 0 -vo null -ao null -quiet dvd://2 -dvd-device \"/media/My \\\"DVD\\\"\""));
        QStringList args;
        SplitProgramCommandLine(DVDIdentifyCommandLine("/media/-odd, name", 0), &args);
        QCOMPARE(args.mid(args.size() - 3), (QStringList { "dvd://", "-dvd-device", "/media/-odd, name" }));
    }

    void refusals_data()
    {
        QTest::addColumn<TOptionsSetup>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        // Most refusals share the caption "Error", so a row names a caption only where it differs.
        auto row = [](const char* name, TOptionsSetup s, const char* message, const char* caption = "Error") {
            QTest::newRow(name) << s << QString::fromUtf8(message) << QString::fromUtf8(caption);
        };
        // An empty message stands for an accepted rip. This row shows that the worked example
        // passes, so each refusal below comes from its own change.
        row("accepted", [](TOptionsSnapshot&, TDVDRipChoices&) {}, "");
        row("video copy", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Main.VideoCodec = vcDirectCopy; }, "Select a video codec.");
        row("audio none", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Main.AudioCodec = acNone; }, "Select an audio codec.");
        row("speex", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Main.AudioCodec = acSpeex; },
            "Mencoder does not support encoding audio with Speex codec!");
        row("x265", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Main.VideoCodec = vcX265; },
            "Mencoder does not support encoding video with x265 codec!");
        // The Ogg route cannot put Vorbis into these containers.
        row("ogg in mpeg", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Main.AudioCodec = acOggVorbis; o.Main.Container = ctMPEG; },
            "MPEG container does not support Ogg Vorbis audio codec!");
        row("ogg in 3gp", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Main.AudioCodec = acOggVorbis; o.Main.Container = ct3GP; },
            "3GP container does not support Ogg Vorbis audio codec!");
        row("ogg in flv", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Main.AudioCodec = acOggVorbis; o.Main.Container = ctFLV; o.Main.VideoCodec = vcFLV; },
            "FLV container does not support Ogg Vorbis audio codec!");
        // The value is pasted into the MEncoder line, where this text would turn into an extra -o
        // option. Anything but a number has to be refused before the line is built.
        row("bitrate with options", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Codec.VideoBitrate = "512 -o /etc/x"; },
            "Please enter a valid video bitrate value!");
        row("audio bitrate", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Codec.AudioBitrate = ""; },
            "Please enter a valid audio bitrate value!");
        // The refusal depends on the combination: x264 options switched on, CRF chosen and two
        // passes asked for. It is the one row with the caption "Warning".
        row("crf two-pass", [](TOptionsSnapshot& o, TDVDRipChoices&) {
            o.Main.VideoCodec = vcH264; o.Codec.X264Enabled = true; o.Codec.X264Crf = true; o.Main.TwoPass = true; },
            "CRF is incompatible with two pass!", "Warning");
        // The audio is already Ogg Vorbis, so the MKV container alone causes the refusal.
        row("vp8 in avi", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Main.VideoCodec = vcVP8; o.Main.Container = ctMKV; o.Main.AudioCodec = acOggVorbis; },
            "VP8 video codec works with only OggVorbis as audio codec and Webm as container.");
        // -1 means that no title is selected.
        row("no title", [](TOptionsSnapshot&, TDVDRipChoices& c) { c.TitleIndex = -1; }, "Please select a title.");
        // A name made only of blanks counts as empty.
        row("empty name", [](TOptionsSnapshot&, TDVDRipChoices& c) { c.OutputName = "  "; }, "Please enter a valid output file name.");
        // With a path in the name, the output would land outside the chosen output folder.
        row("name with a folder", [](TOptionsSnapshot&, TDVDRipChoices& c) { c.OutputName = "../x"; }, "Please enter a valid output file name.");
    }
    void refusals()
    {
        QFETCH(TOptionsSetup, setup);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        TOptionsSnapshot o;
        TDVDRipChoices c;
        ExampleSetup(o, c);
        // Has to come after ExampleSetup, which would otherwise overwrite the row's change.
        setup(o, c);
        const TDVDRefusal r = CheckDVDRip(o, c);
        QCOMPARE(r.Message, message);
        // The caption is compared only for a refusal; the "accepted" row carries the default
        // "Error", which means nothing there.
        if (r.Refused())
            QCOMPARE(r.Caption(), caption);
    }

    void exampleLines()
    {
        TOptionsSnapshot o;
        TDVDRipChoices c;
        ExampleSetup(o, c);
        // One call fills the single-pass line and both two-pass lines. BuildDVDJob later turns the
        // ones it needs into steps.
        const TCommandLine cl = GetDVDCommandLine(o, c, ExampleEnv());
        QCOMPARE(cl.OutputFile, QStringLiteral("/out/MOVIE_title1_chapters1-12.avi"));
        // Compared as what runs: "-priority idle" becomes the process's priority, NUL the null device.
        const QString out = QStringLiteral("/out/MOVIE_title1_chapters1-12.avi");
        const QStringList source { "dvd://1", "-dvd-device", "/rips/MOVIE" };
        const QStringList video { "-vf", "scale=352:288", "-ovc", "xvid", "-xvidencopts" };
        const QStringList audio { "-oac", "mp3lame", "-lameopts", "cbr:br=128:" };
        // The lists are compared whole, so the order of the arguments counts too, with the source
        // at the very end.
        const QStringList single = QStringList({ "-mc", "0", "-aid", "128" }) + video
            + QStringList { "bitrate=512:threads=4", "-of", "avi", "-nosub" } + audio + QStringList { "-o", out } + source;
        QCOMPARE(argmatch::Planned("mencoder", cl.SinglePassCMD), single);
        // The first pass only collects statistics: no -aid but -nosound, and the picture goes to
        // the null device. Both passes name the same /data/dvd.log, so the second can use what the
        // first wrote and must run after it.
        const QStringList first = QStringList({ "-mc", "0" }) + video
            + QStringList { "bitrate=512:threads=4:pass=1:turbo", "-of", "avi", "-passlogfile", "/data/dvd.log", "-nosound",
                            "-o", "/dev/null" }
            + source;
        QCOMPARE(argmatch::Planned("mencoder", cl.FirstPassCMD), first);
        const QStringList second = QStringList({ "-mc", "0", "-aid", "128" }) + video
            + QStringList { "bitrate=512:threads=4:pass=2", "-of", "avi" } + audio
            + QStringList { "-nosub", "-passlogfile", "/data/dvd.log", "-o", out } + source;
        QCOMPARE(argmatch::Planned("mencoder", cl.SeconPassCMD), second);

        // The job's steps run exactly that, at idle priority, writing under the unfinished name.
        o.Main.TwoPass = true;
        // The empty set means that no names are taken by other jobs, and 1 is the job's number.
        const TDVDJob job = BuildDVDJob(o, c, ExampleEnv(), {}, 1);
        QCOMPARE(job.Steps.at(0).Arguments, argmatch::Planned("mencoder", cl.FirstPassCMD));
        QStringList unfinished = second;
        // The output path is an argument of its own, so it can be found and swapped for the
        // unfinished name. The first pass needs no such change because it writes to the null
        // device.
        unfinished.replace(unfinished.indexOf(out), UnfinishedName(out));
        QCOMPARE(job.Steps.at(1).Arguments, unfinished);
        // The check names the final file, although the step wrote under the unfinished name.
        QCOMPARE(job.FilesToCheck, QStringList { out });
        QCOMPARE(job.Steps.at(0).ProcessPath, QStringLiteral("/p/mencoder"));
        QVERIFY(job.Steps.at(0).IdlePriority);
        QVERIFY(!job.Steps.at(0).Arguments.contains("-demuxer"));
        // The log shows the line as it was built, before "-priority idle" and NUL are translated
        // for the process.
        QCOMPARE(job.CommandLogLines.at(0), "1st pass command: " + cl.FirstPassCMD);
    }

    void lineFragments_data()
    {
        QTest::addColumn<TOptionsSetup>("setup");
        QTest::addColumn<QString>("contains");
        QTest::addColumn<QString>("lacks");
        // The default for the unwanted text is a control character that does not occur in the
        // lines, so rows without such a text pass the negative check.
        auto row = [](const char* name, TOptionsSetup s, const char* contains, const char* lacks = "\x01") {
            QTest::newRow(name) << s << QString::fromUtf8(contains) << QString::fromUtf8(lacks);
        };
        // With the original size there are no numbers to scale to, so a bare scale follows the
        // crop as its own -vf-add.
        row("crop, original size", [](TOptionsSnapshot& o, TDVDRipChoices&) {
            o.Filters.CropEnabled = true; o.Filters.CropWidth = "320"; o.Filters.CropHeight = "240"; o.Codec.VideoSize = vsOriginal; },
            " -vf crop=320:240:0:0 -vf-add scale -ovc");
        // Forcing the aspect keeps the width of 352 and replaces the height 288 by -2, which makes
        // MEncoder work the height out from the width.
        row("crop and size in one -vf", [](TOptionsSnapshot& o, TDVDRipChoices&) {
            o.Filters.CropEnabled = true; o.Filters.CropWidth = "320"; o.Filters.CropHeight = "240"; o.Codec.ForceAspect = true; },
            " -vf crop=320:240:0:0,scale=352:-2 -ovc");
        // The filters run in the order of the line: scale, rotate, deinterlace. Choice 2 of the
        // rotation list becomes rotate=1.
        row("rotation then deinterlace last", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Filters.Rotate = 2; o.Filters.DeintEnabled = true; },
            " -vf scale=352:288 -vf-add rotate=1 -vf-add yadif");
        // The position is looked up by its text, so the row does not depend on the order of the
        // list. In the encoder options "3.1" loses its dot and becomes 31.
        row("x264 level", [](TOptionsSnapshot& o, TDVDRipChoices&) {
            o.Main.VideoCodec = vcH264; o.Codec.X264Enabled = true; o.Codec.X264Level = X264LevelItems.indexOf("3.1"); },
            "-x264encopts bitrate=512:level=31:threads=4");
        row("mpeg2 buffer", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Main.VideoCodec = vcMpeg2; o.Main.Container = ctMPEG; o.Main.AudioCodec = acMp3; },
            "vcodec=mpeg2video:vbitrate=512:vrc_buf_size=1835:vstrict=0:threads=4:vrc_maxrate=9800 -of lavf -lavfopts format=mpeg ");
        // AudioIndex is still 0 here but the list is empty, so the stream must not be looked up:
        // -nosound takes the place of -aid.
        row("title without audio", [](TOptionsSnapshot&, TDVDRipChoices& c) { c.Title.AudioStreams.clear(); }, " -nosound ", "-aid");
        // Position 1 in the list is the German stream, whose id is 0.
        row("second audio stream", [](TOptionsSnapshot&, TDVDRipChoices& c) { c.AudioIndex = 1; }, " -aid 0 ");
        row("subtitle burnt in", [](TOptionsSnapshot&, TDVDRipChoices& c) { c.DisableSubtitle = false; }, " -sid 0 ", "-nosub");
        // MEncoder's own AAC, AC3, MP2 and Vorbis encoders fail here: PCM into AVI, FFmpeg does the rest.
        row("aac via pcm", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Main.AudioCodec = acAAC; o.Main.Container = ctMKV; },
            " -of avi  -nosub   -oac  pcm ", "faac");
        // The number in the source comes from TitleIndex; Title still holds the data of title 1.
        row("title number", [](TOptionsSnapshot&, TDVDRipChoices& c) { c.TitleIndex = 2; }, " dvd://3 -dvd-device ");
        row("frame rate and aspect", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Codec.FrameRate = FrameRateItems.indexOf("25"); o.Codec.AspectRatio = 2; },
            " -ofps 25 -ovc xvid -xvidencopts bitrate=512:threads=4:aspect=16/9 -of avi");
    }
    void lineFragments()
    {
        QFETCH(TOptionsSetup, setup);
        QFETCH(QString, contains);
        QFETCH(QString, lacks);
        TOptionsSnapshot o;
        TDVDRipChoices c;
        ExampleSetup(o, c);
        setup(o, c);
        // Makes sure that a row describes a rip that would be allowed to start, so the fragment is
        // not taken from a refused combination.
        QVERIFY(!CheckDVDRip(o, c).Refused());
        const QStringList run = argmatch::Planned("mencoder", GetDVDCommandLine(o, c, ExampleEnv()).SinglePassCMD);
        QVERIFY2(argmatch::HasWords(run, contains), qPrintable(argmatch::Shown(run)));
        QVERIFY2(!argmatch::HasWords(run, lacks), qPrintable(argmatch::Shown(run)));
    }

    // Title 1 of the captured run: chapters at 0, 2, 4 and 6 s of 8 s.
    void chapterRanges_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("source");  // what comes before " -dvd-device" in every pass
        QTest::addColumn<int>("seconds");     // the length the output check expects
        QTest::addColumn<QString>("refusal");
        // Start 0 and end 0 together mean that no range was chosen, and the whole title is read.
        QTest::newRow("none chosen") << 0 << 0 << " dvd://1" << 8 << "";
        // A range that covers all four chapters is treated as the whole title, so no -chapter is
        // written.
        QTest::newRow("every chapter") << 1 << 4 << " dvd://1" << 8 << "";
        // Three chapters of 2 s each. The range reaches the end of the title, so the title itself
        // ends it and no -endpos is needed.
        QTest::newRow("up to the last") << 2 << 4 << " -chapter 2-4 dvd://1" << 6 << "";
        QTest::newRow("only the last") << 4 << 4 << " -chapter 4-4 dvd://1" << 2 << "";
        // Ended by its length: MEncoder stops reading a chapter about a second before it has encoded it.
        QTest::newRow("first") << 1 << 1 << " -chapter 1 -endpos 2.000 dvd://1" << 2 << "";
        // Chapters 2 and 3 last 2 s each. -chapter gives only the start, and -endpos 4.000 ends
        // the range.
        QTest::newRow("middle two") << 2 << 3 << " -chapter 2 -endpos 4.000 dvd://1" << 4 << "";
        QTest::newRow("end before start") << 3 << 2 << "" << 0 << "Please select a valid chapter range.";
        QTest::newRow("past the last") << 1 << 5 << "" << 0 << "Please select a valid chapter range.";
        // 0 is accepted only when both ends are 0.
        QTest::newRow("start 0") << 0 << 2 << "" << 0 << "Please select a valid chapter range.";
    }
    void chapterRanges()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, source);
        QFETCH(int, seconds);
        QFETCH(QString, refusal);
        TOptionsSnapshot o;
        TDVDRipChoices c;
        ExampleSetup(o, c);
        o.Main.TwoPass = true;
        c.Chapters = { start, end };
        QCOMPARE(CheckDVDRip(o, c).Message, refusal);
        // A refused range has no command line to look at.
        if (!refusal.isEmpty())
            return;
        const TCommandLine cl = GetDVDCommandLine(o, c, ExampleEnv());
        // Both passes must read the same part of the title, or the statistics of the first would
        // not fit the frames of the second.
        for (const QString& line : { cl.SinglePassCMD, cl.FirstPassCMD, cl.SeconPassCMD }) {
            // The numbers stay their own arguments.
            const QStringList args = argmatch::Planned("mencoder", line);
            // Inside the loop this list hides the chapter number of the same name. The source
            // comes last in each line, so comparing the tail is enough.
            const QStringList end = SplitCommandLine(source) + QStringList { "-dvd-device", "/rips/MOVIE" };
            QVERIFY2(args.mid(args.size() - end.size()) == end, qPrintable(argmatch::Shown(args)));
            const qsizetype at = args.indexOf("-chapter");
            QCOMPARE(at >= 0, source.contains("-chapter"));
            // The expected text starts with a blank, so section 0 is empty, section 1 is -chapter
            // and section 2 is the range, such as 2-4.
            if (at >= 0)
                QCOMPARE(args.value(at + 1), source.section(' ', 2, 2));
        }
        const TDVDJob job = BuildDVDJob(o, c, ExampleEnv(), {}, 1);
        QCOMPARE(job.TitleSeconds, seconds);
        // Choosing every chapter does not count as part of a title, just like choosing none.
        QCOMPARE(job.PartOfTitle, source.contains("-chapter"));
    }

    void steps_data()
    {
        QTest::addColumn<TOptionsSetup>("setup");
        QTest::addColumn<QStringList>("infos");
        QTest::addColumn<QString>("check");
        auto row = [](const char* name, TOptionsSetup s, QStringList infos, const char* check) {
            QTest::newRow(name) << s << infos << QString::fromUtf8(check);
        };
        row("avi two-pass", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Main.TwoPass = true; }, { "First pass", "Second pass" },
            "/out/MOVIE_title1_chapters1-12.avi");
        // MEncoder's file is not yet the result: a second encoding step follows, and the rename
        // tool ends the job.
        row("mkv with vorbis", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Main.Container = ctMKV; o.Main.AudioCodec = acOggVorbis; },
            { "Encoding", "Encoding", "Renaming" }, "/out/MOVIE_title1_chapters1-12.mkv");
        // For MP4 the encoded file is taken apart into audio and video, which are then muxed. Two
        // passes only change the beginning of the list.
        row("mp4 two-pass vorbis", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Main.Container = ctMP4; o.Main.AudioCodec = acOggVorbis; o.Main.TwoPass = true; },
            { "First pass", "Second pass", "Extracting audio", "Extracting video", "Muxing" }, "/out/MOVIE_title1_chapters1-12.mp4");
        // With the audio disabled there is nothing to extract but the video, so that one step
        // falls away.
        row("mp4 without audio", [](TOptionsSnapshot& o, TDVDRipChoices& c) { o.Main.Container = ctMP4; c.DisableAudio = true; },
            { "Encoding", "Extracting video", "Muxing" }, "/out/MOVIE_title1_chapters1-12.mp4");
        row("webm is checked", [](TOptionsSnapshot& o, TDVDRipChoices&) { o.Main.Container = ctWEBM; o.Main.VideoCodec = vcVP8; o.Main.AudioCodec = acOggVorbis; },
            { "Encoding", "Encoding", "Renaming" }, "/out/MOVIE_title1_chapters1-12.webm");
        // ".part2" is taken for an extension and replaced by that of the container.
        row("name with a dot", [](TOptionsSnapshot&, TDVDRipChoices& c) { c.OutputName = "Movie.part2"; }, { "Encoding" }, "/out/Movie.avi");
    }
    void steps()
    {
        QFETCH(TOptionsSetup, setup);
        QFETCH(QStringList, infos);
        QFETCH(QString, check);
        TOptionsSnapshot o;
        TDVDRipChoices c;
        ExampleSetup(o, c);
        setup(o, c);
        QVERIFY(!CheckDVDRip(o, c).Refused());
        // Job number 7 comes back in the name of the rename tool's list, dvdogg7.txt.
        const TDVDJob job = BuildDVDJob(o, c, ExampleEnv(), {}, 7);
        QCOMPARE(Infos(job), infos);
        QCOMPARE(job.FilesToCheck, QStringList { check });
        // No row chooses chapters, so the whole 8 s are expected.
        QCOMPARE(job.TitleSeconds, 8);
        QCOMPARE(job.Caption, "\"/rips/MOVIE\" Title 1, Duration: 00:00:08.000 to \"" + QFileInfo(check).fileName() + '"');
        // One log line per step, so the two lists can be read side by side.
        QCOMPARE(job.CommandLogLines.size(), job.Steps.size());
        for (const TDVDStep& s : job.Steps) {
            QVERIFY(!s.ProcessPath.isEmpty());
            if (s.ProcessType == TProcessType::renametool) {
                // Each job its own list, written just before the step.
                QCOMPARE(s.ListFile, QStringLiteral("/tmp/durivo/dvdogg7.txt"));
                QCOMPARE(s.ProcessPath, QStringLiteral("/p/dvdrenametool"));
                QCOMPARE(s.Arguments, QStringList { "/tmp/durivo/dvdogg7.txt" });
                QCOMPARE(s.CommandText, QStringLiteral("\"/p/dvdrenametool\" \"/tmp/durivo/dvdogg7.txt\""));
                QCOMPARE(s.ListLines.first(), UnfinishedName(check));
            }
            // No step writes the final name: it is only given once the output is checked.
            QVERIFY(s.EncodingOutputFilePath != check && !s.Arguments.contains(check));
        }
        // The result itself must not be listed among the job's temporary files.
        for (const QString& temp : job.TempFiles)
            QVERIFY(temp != check);
    }

    void queuedNamesAreFree()
    {
        QTemporaryDir dir;
        TOptionsSnapshot o;
        TDVDRipChoices c;
        ExampleSetup(o, c);
        // This folder has no slash at its end, unlike /out/ in the example; the path must come out
        // right in both cases.
        o.Main.OutputFolder = dir.path();
        o.Main.Container = ctMP4;
        // On disk: X.avi is taken by another file.
        QFile existing(dir.filePath("MOVIE_title1_chapters1-12.avi"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        QSet<QString> taken;
        // The job does not enter its names into the set. The caller has to add them before it
        // builds the next job, as the loop below does.
        const TDVDJob first = BuildDVDJob(o, c, ExampleEnv(), taken, 1);
        for (const QString& f : first.OutputFiles)
            taken.insert(f);
        c.AudioIndex = 1; // the same title again, with the other audio stream
        const TDVDJob second = BuildDVDJob(o, c, ExampleEnv(), taken, 2);
        // The result is an MP4, but the taken AVI name is enough to move the job on to _1: a
        // number is used only if the job's other files are free under it as well.
        QCOMPARE(first.FilesToCheck, QStringList { dir.filePath("MOVIE_title1_chapters1-12_1.mp4") });
        // Nothing was run, so the first job's files are not on disk. Only the set of taken names
        // leads to _2.
        QCOMPARE(second.FilesToCheck, QStringList { dir.filePath("MOVIE_title1_chapters1-12_2.mp4") });
        // Covers every file the job lists as output, not just the one that is checked at the end.
        for (const QString& f : second.OutputFiles)
            QVERIFY2(!first.OutputFiles.contains(f), qPrintable(f));
    }

    // A job's request read back from its JSON text builds the very same job.
    void jobRequestRoundTrip_data()
    {
        QTest::addColumn<TOptionsSetup>("setup");
        QTest::newRow("whole title") << TOptionsSetup([](TOptionsSnapshot&, TDVDRipChoices&) {});
        QTest::newRow("chapters, second audio, subtitle, mp4") << TOptionsSetup([](TOptionsSnapshot& o, TDVDRipChoices& c) {
            o.Main.Container = ctMP4; c.Chapters = { 2, 3 }; c.AudioIndex = 1; c.DisableSubtitle = false; });
        // Quotes, a letter outside ASCII, a comma and a dash have to survive both the JSON text
        // and the command line.
        QTest::newRow("no audio, odd name") << TOptionsSetup([](TOptionsSnapshot&, TDVDRipChoices& c) {
            c.DisableAudio = true; c.OutputName = "a \"b\" ü, -x"; });
    }
    void jobRequestRoundTrip()
    {
        QFETCH(TOptionsSetup, setup);
        TOptionsSnapshot o;
        TDVDRipChoices c;
        ExampleSetup(o, c);
        setup(o, c);
        QVERIFY2(!CheckDVDRip(o, c).Refused(), qPrintable(CheckDVDRip(o, c).Message));
        // The rebuilt job below uses the same number 3, since the number can be part of the step
        // arguments.
        const TDVDJob job = BuildDVDJob(o, c, ExampleEnv(), {}, 3);
        // Goes through real JSON text and not just the object, so a value that does not survive
        // writing and parsing would be noticed.
        const QJsonObject read = QJsonDocument::fromJson(QJsonDocument(job.Request).toJson()).object();
        TDVDJobRequest request;
        QVERIFY(DVDJobRequestFromJson(read, &request));
        QCOMPARE(request.OutputFolder, o.Main.OutputFolder);
        QCOMPARE(request.Choices.Title.AudioStreams, c.Title.AudioStreams);
        QCOMPARE(request.Choices.Title.Chapters, c.Title.Chapters);
        // The encoding options travel apart from the request, as ini text in the job's settings.
        // They are read over default options, and the output folder is then set from the request.
        TOptionsSnapshot again = SnapshotFromIniText(job.Settings, TOptionsSnapshot());
        again.Main.OutputFolder = request.OutputFolder;
        const TDVDJob rebuilt = BuildDVDJob(again, request.Choices, ExampleEnv(), {}, 3);
        QCOMPARE(rebuilt.Steps, job.Steps);
        QCOMPARE(rebuilt.FilesToCheck, job.FilesToCheck);
        QCOMPARE(rebuilt.Caption, job.Caption);
        QCOMPARE(rebuilt.TitleSeconds, job.TitleSeconds);
        // An empty object is turned down, so a damaged entry cannot become a job made of defaults.
        QVERIFY(!DVDJobRequestFromJson(QJsonObject(), &request));
    }

    // A journal's items build the jobs that are not done again: each with its own options, under its
    // recorded name; an item that tells nothing fails.
    void resumePlan()
    {
        TOptionsSnapshot o;
        TDVDRipChoices c;
        ExampleSetup(o, c);
        const TDVDJob avi = BuildDVDJob(o, c, ExampleEnv(), {}, 1);
        o.Main.Container = ctMKV;
        c.Chapters = { 2, 3 };
        const TDVDJob mkv = BuildDVDJob(o, c, ExampleEnv(), {}, 2);
        // The journal keeps one set of options for all its jobs, and an item stores its own only
        // where they differ.
        const QString settings = DVDJournalSettings({ avi, mkv });
        QList<TJournalItem> items = DVDJournalItems({ avi, mkv, avi }, settings);
        // The source joins the folder and the title number, counted from 1.
        QCOMPARE(items[0].Source, QStringLiteral("/rips/MOVIE#1"));
        QCOMPARE(items[0].Output, QStringLiteral("/out/MOVIE_title1_chapters1-12.avi"));
        // The AVI job matches the shared options and stores none. The MKV job differs from them
        // and carries its own.
        QVERIFY(!items[0].Data.contains("options") && items[1].Data.contains("options"));
        items[0].State = TJournalItemState::Done; // its output is gone: it runs again
        // A name that the options would not produce, so the check below can tell that the recorded
        // one is used.
        items[1].Output = QStringLiteral("/out/kept name.mkv");
        items[2].Data = QJsonObject();
        TJournalRecord record;
        record.Kind = TJournalKind::DVD;
        record.Settings = settings;
        record.Items = items;
        // Default options are passed in, so whatever matches below must have come from the record.
        const TDVDResume resume = PlanDVDResume(record, TOptionsSnapshot(), ExampleEnv(), QString());
        // Says for each job which journal item it belongs to. Item 2 gets no job and therefore has
        // no entry.
        QCOMPARE(resume.ItemMap, (QList<int> { 0, 1 }));
        QCOMPARE(resume.Jobs.size(), 2);
        QCOMPARE(resume.Jobs[0].Steps, avi.Steps);
        QCOMPARE(resume.Jobs[1].FilesToCheck, QStringList { "/out/kept name.mkv" });
        // Chapters 2 and 3 are kept too, so the expected length is still 4 s and not the title's
        // 8.
        QCOMPARE(resume.Jobs[1].TitleSeconds, mkv.TitleSeconds);
        QVERIFY(resume.Done.isEmpty());
        QCOMPARE(resume.Failed.size(), 1);
        // The first half of the pair is the position of the failed item in the journal.
        QCOMPARE(resume.Failed[0].first, 2);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDvd)
#include "tst_dvd.moc"
