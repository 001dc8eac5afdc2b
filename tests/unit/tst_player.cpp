/*
 * Checks the text and number handling around the player: the command line composed from the
 * options, the position read from its status lines, and the code page and number helpers. The
 * composer and subtitle tests start from Basic(), change a few options and compare the text from
 * ComposePlayerArguments(). The adapter test takes such a line further, splitting it into
 * arguments and adapting them for the tool. The last test drives a TPlayer whose program does not
 * exist, so no test here starts a real player.
 */
#include "core/playback/player.h"
#include "core/tools/commandline.h"
#include "core/tools/tooladapter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

using namespace durivo;

// Lets the options struct be a column of the test table, stored with addColumn and read back with
// QFETCH.
Q_DECLARE_METATYPE(durivo::TPlayerOptions)

class TestPlayer : public QObject
{
    Q_OBJECT
private slots:
    void composer_data();
    void composer();
    void subtitleFile_data();
    void subtitleFile();
    void progress_data();
    void progress();
    void numbersIgnoreLocale();
    void codePages();
    void adapter();
    void commandsWithoutProcess();
};

namespace {

// Common start of the expected lines. It ends in a blank and the tails begin with one, so two
// blanks follow the osd level; the comparison is exact, blanks included.
const QString kHead = QStringLiteral(" -nofs -slave -noquiet -nomouseinput -identify -idx -osdlevel 1 ");

// The smallest useful set of options, with the rest left at their defaults. The composer rows, the
// subtitle test and the adapter test build on it, so a change here alters many expected lines.
TPlayerOptions Basic()
{
    TPlayerOptions o;
    o.FileName = QStringLiteral("/media/clip.avi");
    o._AudioStream = QStringLiteral("1");
    o.EndTime = 95;
    o.VideoVolumeLevel = 20;
    return o;
}

} // namespace

void TestPlayer::composer_data()
{
    QTest::addColumn<TPlayerOptions>("options");
    QTest::addColumn<QString>("expected");

    QTest::newRow("example") << Basic()
        << kHead + " -aid 1 -colorkey 0x101010  -noautosub  -delay 0  -ss 0 -endpos 95 -wid 1234 -vo direct3d  "
                   "-keepaspect -softvol -softvol-max 300  -volume 20 \"/media/clip.avi\"";

    // The same object is carried from row to row, so each row has the changes of the rows before
    // it until it is reset to Basic().
    TPlayerOptions o = Basic();
    o.Crop = true;
    o.CropW = "100"; o.CropH = "80"; o.CropX = "4"; o.Cropy = "2";
    o.RotateMode = 2;
    // Crop is on, but no output size is chosen, so no crop filter appears. The rotation is written
    // one lower than the option: mode 2 gives rotate=1.
    QTest::newRow("source size: no filter, no crop; rotation and stream stay") << o
        << kHead + " -vf-add rotate=1 -aid 1 -colorkey 0x101010  -noautosub  -delay 0  -ss 0 -endpos 95 -wid 1234 "
                   "-vo direct3d  -keepaspect -softvol -softvol-max 300  -volume 20 \"/media/clip.avi\"";

    o.VideoSizeIndex = 3; o.VWidth = "320"; o.VHeight = "240";
    o._AudioStream = "-1";
    o.VideoAspectIndex = 2;
    o.AudioDelay = -0.25;
    o.StartTime = 10; o.EndTime = 40;
    // The end position is written as a length: from 10 to 40 gives "-ss 10 -endpos 30". Stream
    // "-1" leaves out -aid, and the crop comes before the scale in the filter chain.
    QTest::newRow("scale with crop, no stream, aspect, delay, range") << o
        << kHead + " -vf crop=100:80:4:2,scale=320:240 -vf-add rotate=1 -colorkey 0x101010  -noautosub  -delay -0.25 "
                   " -ss 10 -endpos 30 -wid 1234 -vo direct3d  -aspect 16/9 -softvol -softvol-max 300  -volume 20 "
                   "\"/media/clip.avi\"";

    o.ForceAspect = true; o.Crop = false; o.RotateMode = 0; o._AudioStream.clear(); o.VideoAspectIndex = 7;
    o.EnableDeint = true; o.DeintMethodIndex = 1;
    o.FileName = "/media/my clip \"x\".mkv";
    // With the aspect forced, the height 240 is replaced by -2 in the scale filter. Aspect index 7
    // yields neither -aspect nor -keepaspect, which leaves three blanks in that place.
    QTest::newRow("forced aspect, deinterlace, no aspect entry, name with blanks and quotes") << o
        << kHead + " -vf yadif=1:1,scale=320:-2 -colorkey 0x101010  -noautosub  -delay -0.25  -ss 10 -endpos 30 "
                   "-wid 1234 -vo direct3d   -softvol -softvol-max 300  -volume 20 " + QuotedPath(o.FileName);

    o = Basic();
    o.SubtitleOptions.EnableSubtitle = true;
    o.SubtitleType = TSubtitleType::embedded;
    // The index says whether a track is chosen, while the text is what goes on the line: index 0
    // with track "3" gives "-sid 3".
    o.SubtitleTrackIndex = 0; o.SubtitleTrack = "3";
    QTest::newRow("embedded track") << o
        << kHead + " -aid 1 -colorkey 0x101010  -sid 3 -delay 0  -ss 0 -endpos 95 -wid 1234 -vo direct3d  "
                   "-keepaspect -softvol -softvol-max 300  -volume 20 \"/media/clip.avi\"";
    o.MEncoderChosen = false;
    QTest::newRow("FFmpeg chosen: no subtitles") << o
        << kHead + " -aid 1 -colorkey 0x101010  -noautosub  -delay 0  -ss 0 -endpos 95 -wid 1234 -vo direct3d  "
                   "-keepaspect -softvol -softvol-max 300  -volume 20 \"/media/clip.avi\"";
    // With no track chosen neither -sid nor -noautosub is written, unlike the row where subtitles
    // do not apply.
    o.MEncoderChosen = true; o.SubtitleTrackIndex = -1;
    QTest::newRow("embedded, none chosen") << o
        << kHead + " -aid 1 -colorkey 0x101010  -delay 0  -ss 0 -endpos 95 -wid 1234 -vo direct3d  "
                   "-keepaspect -softvol -softvol-max 300  -volume 20 \"/media/clip.avi\"";
    // A subtitle file that does not exist is left out and the line falls back to -noautosub.
    o.SubtitleType = TSubtitleType::subfile; o.SubtitleFile = "/nonexistent/a.srt";
    QTest::newRow("missing subtitle file") << o
        << kHead + " -aid 1 -colorkey 0x101010  -noautosub  -delay 0  -ss 0 -endpos 95 -wid 1234 -vo direct3d  "
                   "-keepaspect -softvol -softvol-max 300  -volume 20 \"/media/clip.avi\"";
}

void TestPlayer::composer()
{
    QFETCH(TPlayerOptions, options);
    QFETCH(QString, expected);
    QCOMPARE(ComposePlayerArguments(options, 1234), expected);
}

void TestPlayer::subtitleFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ssaStyle");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("expectedTail");

    // %1 is the subtitle file and %2 the code page option or nothing. The "@" stands for the
    // temporary folder, whose path is known when the test runs and not yet when the table is
    // built.
    const QString rendered = QStringLiteral(" -subfont-autoscale 1 -subfont-blur 2 -subfont-outline 2 -subfont "
                                            "\"/fonts/DejaVuSans.ttf\" -subfont-text-scale 4 -sub \"%1\"%2 -subpos 95 "
                                            "-subdelay 1.5 -delay 0 ");
    QTest::newRow("srt, code page written once after the file") << "a.srt" << true << 14
        << rendered.arg("@/a.srt", " -subcp KOI8-R");
    QTest::newRow("code page 24: none") << "a.srt" << false << 24 << rendered.arg("@/a.srt", "");
    // The extension is matched without case, and the styles are used when UseSSAStyle is set; the
    // ".ssa" row without it gets the font options like an SRT file.
    QTest::newRow("ass styled: no position, no delay") << "b.ASS" << true << 1
        << QStringLiteral(" -ass -sub \"@/b.ASS\" -ass-styles \"@/b.ASS\" -delay 0 ");
    QTest::newRow("ssa without styles is rendered") << "c.ssa" << false << 15 << rendered.arg("@/c.ssa", " -subcp KOI8-U");
}

void TestPlayer::subtitleFile()
{
    QFETCH(QString, name);
    QFETCH(bool, ssaStyle);
    QFETCH(int, codePage);
    QFETCH(QString, expectedTail);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile f(dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // An empty file is enough, but it has to exist, or the composer would write -noautosub
    // instead.
    f.close();
    TPlayerOptions o = Basic();
    o.SubtitleOptions.EnableSubtitle = true;
    o.SubtitleOptions.UseSSAStyle = ssaStyle;
    o.SubtitleOptions.EncodingIndex = codePage;
    o.SubtitleOptions.FontPath = "/fonts/DejaVuSans.ttf";
    o.SubtitleOptions.FontAutoScale = "1";
    o.SubtitleOptions.TextScale = "4";
    o.SubtitleOptions.SubtilePosition = "95";
    o.SubtitleOptions.Delay = 1.5;
    o.SubtitleType = TSubtitleType::subfile;
    o.SubtitleFile = f.fileName();
    const QString line = ComposePlayerArguments(o, 1);
    QString tail = expectedTail;
    tail.replace("@", dir.path());
    // The tail begins with its own blank and is sought right after the colour key, so nothing may
    // stand between the two.
    QVERIFY2(line.contains(" -colorkey 0x101010 " + tail), qPrintable(line));
}

void TestPlayer::progress_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("expected"); // -1: no position

    QTest::newRow("audio only") << "A:  12.3 (12.3) of 95.0 (01:35.0)  0.4%                              " << 12;
    QTest::newRow("audio and video") << "A:   1.0 V:   1.0 A-V:  0.000 ct:  0.000  25/ 25  5%  1%  0.4% 0 0   " << 1;
    // The audio and video clocks may differ a little; the expected value is in whole seconds with
    // the fraction cut off, here 63.
    QTest::newRow("mplayer 1.5, audio and video")
        << "A:  63.4 V:  63.5 A-V: -0.068 ct: -0.106 1586/1586  2%  1%  0.3% 0 0 " << 63;
    QTest::newRow("mplayer 1.5, video only (no sound device)")
        << "V: 121.7   1218/1218  1%  1%  0.0% 0 0 " << 121;
    QTest::newRow("mplayer 1.5, video only, first second") << "V:   0.0   1/  1 ??% ??% ??,?% 0 0 " << 0;
    QTest::newRow("mplayer 1.5, audio only") << "A:   2.1 (02.0) of 3.0 (03.0) ??,?% " << 2;
    // A time below zero counts as no position and is not cut to 0.
    QTest::newRow("negative time") << "A:  -0.4 V:  -0.4 A-V:  0.000 ct:  0.000   1/  1 ??% ??% ??,?% 0 0 " << -1;
    QTest::newRow("identification line") << "ID_VIDEO_WIDTH=160" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestPlayer::progress()
{
    QFETCH(QString, line);
    QFETCH(int, expected);
    int seconds = -1;
    const bool parsed = ParsePlayerProgress(line, &seconds);
    // The return value alone tells whether a position was found; the seconds are compared just for
    // lines that have one.
    QCOMPARE(parsed, expected >= 0);
    if (parsed)
        QCOMPARE(seconds, expected);
}

void TestPlayer::numbersIgnoreLocale()
{
    const QLocale before;
    // German writes a decimal comma. Both Qt's default locale and the C library's number format
    // are switched, so a conversion that follows either one would give "0,3" and fail.
    QLocale::setDefault(QLocale(QLocale::German));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    TPlayerOptions o = Basic();
    o.AudioDelay = 0.3;
    QVERIFY(ComposePlayerArguments(o, 1).contains(" -delay 0.3 "));
    // In floating point -0.1 * 3 is not exactly -0.3; the text must not show the stray digits, nor
    // may a whole number get a decimal part.
    QCOMPARE(PlayerNumber(-0.1 * 3), QStringLiteral("-0.3"));
    QCOMPARE(PlayerNumber(2), QStringLiteral("2"));
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(before);
}

void TestPlayer::codePages()
{
    QCOMPARE(PlayerCodePage(0), QStringLiteral("Unicode"));
    QCOMPARE(PlayerCodePage(14), QStringLiteral("KOI8-R"));
    QCOMPARE(PlayerCodePage(15), QStringLiteral("KOI8-U"));
    QCOMPARE(PlayerCodePage(23), QStringLiteral("CP1256"));
    // Index 24 means that no code page is given, hence the empty text. Indexes outside the list,
    // such as 25 and -1, fall back to Unicode.
    QCOMPARE(PlayerCodePage(24), QString());
    QCOMPARE(PlayerCodePage(25), QStringLiteral("Unicode"));
    QCOMPARE(PlayerCodePage(-1), QStringLiteral("Unicode"));
}

void TestPlayer::adapter()
{
    const QStringList argv = SplitCommandLine(ComposePlayerArguments(Basic(), 77));
    const QStringList run = AdaptArguments(TToolKind::MPlayer, argv).Arguments;
    // If an option were absent, indexOf() would give -1 and the comparison would look at the first
    // argument and fail, so these lines also check that the options are there.
    QCOMPARE(run.at(run.indexOf("-vo") + 1), QStringLiteral("xv,x11,"));
    QCOMPARE(run.at(run.indexOf("-vo") + 2), QStringLiteral("-zoom"));
    QCOMPARE(run.at(run.indexOf("-ao") + 1), QStringLiteral("pulse,alsa,null,"));
    QCOMPARE(run.at(run.indexOf("-wid") + 1), QStringLiteral("77"));
    // Splitting has taken the quotes off the file name, which stays the last argument.
    QCOMPARE(run.last(), QStringLiteral("/media/clip.avi"));
}

void TestPlayer::commandsWithoutProcess()
{
    TPlayer player(1, QStringLiteral("/nonexistent/mplayer"));
    player.SetOptions(Basic());
    QVERIFY(player.CreateCommandLine().isEmpty());
    player.StartPlaying();
    // The status is read straight after the call, without waiting, so a failed start must already
    // show as stopped.
    QCOMPARE(player.MplayerStatus(), psStopped);
    QVERIFY(!player.IsRunning());
    // Commands to a player that is not running report false. Pause() is judged by the status,
    // which has to stay stopped.
    QVERIFY(!player.Seek(3));
    QVERIFY(!player.SetVolume(3));
    QVERIFY(!player.VolumeUp());
    QVERIFY(!player.AudioDelayUp());
    player.Pause();
    QCOMPARE(player.MplayerStatus(), psStopped);
}

QTEST_GUILESS_MAIN(TestPlayer)
#include "tst_player.moc"
