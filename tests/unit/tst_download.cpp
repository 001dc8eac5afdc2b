/*
 * Checks the download code from its text parsers up to whole run plans, using captured or made-up
 * downloader output and made-up executable paths. Lines of text go into the parsers and the
 * results are compared exactly. Rows from Item and settings from Options go into PlanDownloadRun,
 * whose command queues, file names and rename lists are then inspected as data. Slots ending in
 * _data fill a table that Qt Test feeds, row by row, to the slot of the same name through QFETCH.
 * Tests that write files do so in a QTemporaryDir of their own and the class has no fields, so no
 * slot depends on an earlier one.
 */
#include "core/download/downloaditem.h"
#include "core/download/downloadjournal.h"
#include "core/download/downloadparsers.h"
#include "core/download/linkadder.h"
#include "core/download/videoinfoextractor.h"
#include "core/engine/outputnames.h"
#include "core/options/optionitems.h"
#include "core/options/optionsnapshot.h"
#include "core/tools/commandline.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace durivo;

namespace {

// What our youtube-dl adapter printed for a watch page of the loopback video site.
const QStringList kAdapterFormats = {
    "[generic] Extracting URL: http://127.0.0.1:45605/watch/vid003",
    "WARNING: [generic] Falling back on generic information extractor",
    "[info] Available formats for vid003:",
    "format code  extension  resolution note",
    "140          m4a        audio only DASH audio   68k , m4a_dash container, mp4a.40.2 (44100Hz)",
    "171          webm       audio only DASH audio   27k , webm_dash container, vorbis (44100Hz)",
    "244          webm       160x120    DASH video   92k , webm_dash container, vp8, 25fps, video only",
    "137          mp4        1920x1080  DASH video  136k , mp4_dash container, avc1.42c00d, 25fps, video only",
};

// Builds a row with a single format, so description and code share index 0 and the row is ready to
// plan. Tests that need more, such as a second format or a chosen subtitle, change the returned
// copy.
TDownloadItem Item(const QString& description, const QString& code, const QString& name = QStringLiteral("NA - Clip"))
{
    TDownloadItem item;
    item.Link = QStringLiteral("https://example.invalid/watch?v=1");
    item.Formats = { description };
    item.FormatIntegers = { code };
    item.FormatIndex = 0;
    // Entry 0 is the "no subtitles" choice, so SubIndex 0 below asks for none. Setting SubIndex to
    // 1 selects EN, which reaches the command line in lower case as "--sub-lang en".
    item.Subtitles = { QString::fromLatin1(kNoSubtitles), QStringLiteral("EN") };
    item.SubIndex = 0;
    item.OutputFileName = name;
    return item;
}

// Fills in the paths and leaves everything else at the defaults of the struct. Several tests rely
// on those defaults: one queue, DASH pairing switched on, and files that were downloaded before
// being skipped. Changing a default there therefore changes the plans expected here.
TDownloadRunOptions Options(const QString& out)
{
    TDownloadRunOptions options;
    options.OutputFolder = out;
    options.TempFolder = out + QStringLiteral("/tmp");
    options.YoutubedlPath = QStringLiteral("/p/youtube-dl/youtube-dl");
    options.FFmpegPath = QStringLiteral("/p/FFmpeg/ffmpeg");
    options.Mp4BoxPath = QStringLiteral("/p/MP4Box");
    options.RenamePath = QStringLiteral("/p/renametool");
    // The planner asks this callback whether a target file already holds audio, and a yes makes it
    // skip the row. Answering no keeps rows queued, whatever the disk holds.
    options.HasAudio = [](const QString&) { return false; };
    return options;
}

// Reduces a queue to the labels of its commands, so that a test can compare the order of the steps
// in one go and look at the arguments separately.
QStringList Steps(const QList<TDownloadCommand>& commands)
{
    QStringList steps;
    for (const TDownloadCommand& c : commands)
        steps << c.EncodingInformation;
    return steps;
}

} // namespace

// Qt Test finds the tests through the meta-object: it runs the private slots in the order declared
// here and calls a matching _data slot first. A new test has to be declared in this section, or it
// compiles without ever being run.
class TestDownload : public QObject {
    Q_OBJECT
private slots:
    void formatTable_data();
    void formatTable();
    void fileName_data();
    void fileName();
    void subtitles_data();
    void subtitles();
    void playlist();
    void percentage_data();
    void percentage();
    void links_data();
    void links();
    void safeFileName_data();
    void safeFileName();
    void imageType_data();
    void imageType();
    void preferredFormat_data();
    void preferredFormat();
    void queryLinkIsLastArgument_data();
    void queryLinkIsLastArgument();
    void notALinkNeverRuns();
    void planSteps_data();
    void planSteps();
    void planRoundRobin();
    void planSkipsAlreadyDownloaded();
    void planNoConversionForUnusableCodecs();
    void planNamesStayInOutputFolder();
    void planNamesUniqueInRun();
    void loginNeverInArguments();
    void planExtras_data();
    void planExtras();
    void planArchiveRateCookies();
    void findLinks_data();
    void findLinks();
    void parseRate_data();
    void parseRate();
    void cookieOption_data();
    void cookieOption();
    void mergeArchive();
    void downloadItemJson();
    void downloadJournal();
    void downloadListFile();
};

// Each row gives raw output lines and the three parallel lists expected from them. The first word
// of a line is the code; the other words are upper-cased and joined with ", ", and the second word
// also gives the extension.
void TestDownload::formatTable_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<QStringList>("ext");

    // The second line looks like a format, but without the header before it nothing is read.
    QTest::newRow("no header") << QStringList { "ERROR: Unsupported URL: http://x/", "137 mp4 1920x1080" }
                               << QStringList() << QStringList() << QStringList();
    // Commas attached to a word stay and meet the joining comma, while a comma standing alone
    // vanishes. So "4400k , avc1.640028, 24fps," turns into "4400K, AVC1.640028,, 24FPS,,". The
    // double commas are expected, and text matched against descriptions has to allow for them.
    QTest::newRow("worked example")
        << QStringList { "format code  extension  resolution note",
                         "137          mp4        1920x1080  DASH video 4400k , avc1.640028, 24fps, video only" }
        << QStringList { "137" } << QStringList { "MP4, 1920X1080, DASH, VIDEO, 4400K, AVC1.640028,, 24FPS,, VIDEO, ONLY" }
        << QStringList { ".MP4" };
    // The dashes, the single word and the empty line are passed over, since a format needs at
    // least a code and an extension. With just those two, "18 mp4" still gives code 18,
    // description MP4 and extension .MP4.
    QTest::newRow("separator, single word and two words")
        << QStringList { "format code  extension  resolution note", "--------------", "lonely", "", "18 mp4" }
        << QStringList { "18" } << QStringList { "MP4" } << QStringList { ".MP4" };
    // Lines before the header are ignored, and the formats keep the order in which they were
    // printed, so an index into one list fits the other two.
    QTest::newRow("adapter output")
        << kAdapterFormats << QStringList { "140", "171", "244", "137" }
        << QStringList { "M4A, AUDIO, ONLY, DASH, AUDIO, 68K, M4A_DASH, CONTAINER,, MP4A.40.2, (44100HZ)",
                         "WEBM, AUDIO, ONLY, DASH, AUDIO, 27K, WEBM_DASH, CONTAINER,, VORBIS, (44100HZ)",
                         "WEBM, 160X120, DASH, VIDEO, 92K, WEBM_DASH, CONTAINER,, VP8,, 25FPS,, VIDEO, ONLY",
                         "MP4, 1920X1080, DASH, VIDEO, 136K, MP4_DASH, CONTAINER,, AVC1.42C00D,, 25FPS,, VIDEO, ONLY" }
        << QStringList { ".M4A", ".WEBM", ".WEBM", ".MP4" };
    // Both trailing lines have more than two words, so counting words is not enough to tell a
    // format from a status message.
    QTest::newRow("status lines after the table are no formats")
        << QStringList { "format code  extension  resolution note", "22 mp4 1280x720", "[info] x: Downloading 1 format(s): 22",
                         "WARNING: something" }
        << QStringList { "22" } << QStringList { "MP4, 1280X720" } << QStringList { ".MP4" };
}

void TestDownload::formatTable()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, descriptions);
    QFETCH(QStringList, ext);
    const TFormatTable table = ParseFormatTable(lines);
    QCOMPARE(table.Codes, codes);
    QCOMPARE(table.Descriptions, descriptions);
    QCOMPARE(table.OutExt, ext);
    // The expected flag is worked out from the input instead of having a column: just the "no
    // header" row lacks this exact line, and there the flag has to be false.
    QCOMPARE(table.HeaderFound, lines.contains(QStringLiteral("format code  extension  resolution note")));
}

// The expected name is the first usable line without its file extension. An empty string means
// that no name was found.
void TestDownload::fileName_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("name");
    QTest::newRow("single line") << QStringList { "NA - First Test Video.mkv" } << "NA - First Test Video";
    // The warning line is passed over, and of the several dots in the second line just the last
    // one starts an extension. The dots of the address stay in the name.
    QTest::newRow("warning first") << QStringList { "WARNING: Falling back on generic information extractor.",
                                                    "127.0.0.1_45789 - First Test Video.mp4" }
                                   << "127.0.0.1_45789 - First Test Video";
    QTest::newRow("error only") << QStringList { "ERROR: Unsupported URL: http://x/" } << QString();
    QTest::newRow("nothing") << QStringList { "", "  " } << QString();
    QTest::newRow("no extension") << QStringList { "Name without extension" } << "Name without extension";
    // The text after the last dot is "2: release", which is no extension, so the name has to stay
    // whole.
    QTest::newRow("dot before a colon") << QStringList { "v1.2: release" } << "v1.2: release";
    // Status lines also start with a bracket, so a title such as this one must not be dropped for
    // its first character alone.
    QTest::newRow("name in brackets") << QStringList { "[Live] Concert.mp4" } << "[Live] Concert";
}

void TestDownload::fileName()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, name);
    QCOMPARE(ParseFileName(lines), name);
}

// In each row the expected list starts with the "no subtitles" entry, even when nothing was found.
// That keeps index 0 as the choice of none and puts the first language at index 1.
void TestDownload::subtitles_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("subtitles");
    const QString none = QString::fromLatin1(kNoSubtitles);
    QTest::newRow("two") << QStringList { "WARNING: x", "Available subtitles for video: en, fr" }
                         << QStringList { none, "EN", "FR" };
    // The introducing text is matched whatever its case or indentation, and each code is trimmed
    // and upper-cased: "de , pt-BR" gives DE and PT-BR.
    QTest::newRow("case and blanks") << QStringList { "  available SUBTITLES for video:de , pt-BR " }
                                     << QStringList { none, "DE", "PT-BR" };
    QTest::newRow("none") << QStringList { "video has no subtitles" } << QStringList { none };
    // The second line starts like a language list but carries a sentence after the colon. Nothing
    // is taken from it, not even xx, and EN from the line before is kept.
    QTest::newRow("marker after the colon leaves the list")
        << QStringList { "Available subtitles for video: en", "Available subtitles for video: Do not download subtitles, xx" }
        << QStringList { none, "EN" };
}

void TestDownload::subtitles()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, subtitles);
    QCOMPARE(ParseSubtitles(lines), subtitles);
}

// Covers three helpers in a row: splitting playlist output into entries, turning an entry into a
// link, and picking the error message out of the output.
void TestDownload::playlist()
{
    const QStringList entries = ParsePlaylist({ "WARNING: [generic] Falling back on generic information extractor",
                                                "http://127.0.0.1:1/watch/vid0001", "abc", "  vid0002  ",
                                                "ERROR: Unable to download webpage" });
    // Of the five lines two remain. The warning and the error are messages, "abc" is too short to
    // be taken for an id, and "  vid0002  " is trimmed before it is kept.
    QCOMPARE(entries, (QStringList { "http://127.0.0.1:1/watch/vid0001", "vid0002" }));
    // An entry that already is a link comes back unchanged; a bare id is appended to the given
    // prefix. Callers can therefore pass every entry through without checking its kind.
    QCOMPARE(PlaylistEntryLink(entries.at(0), "https://site/watch?v="), entries.at(0));
    QCOMPARE(PlaylistEntryLink(entries.at(1), "https://site/watch?v="), QStringLiteral("https://site/watch?v=vid0002"));
    // The result is the text after "ERROR: ", without the mark itself and without the status line
    // before it.
    QCOMPARE(DownloaderError({ "[generic] x", "ERROR: Unsupported URL: http://x/" }), QStringLiteral("Unsupported URL: http://x/"));
}

// The fraction is cut off, so 45.3 becomes 45. Lines without progress give 0, which a caller
// cannot tell apart from a download that has just begun.
void TestDownload::percentage_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("percent");
    QTest::newRow("two blanks") << "[download]  45.3% of 10.00MiB at 1.00MiB/s ETA 00:05" << 45;
    QTest::newRow("hundred") << "[download] 100.0% of 10.00MiB" << 100;
    // The number of blanks before the percentage varies with its width, and the later numbers,
    // such as "0/5", must not be picked up.
    QTest::newRow("three blanks") << "[download]   5.0% of ~   4.05KiB at  326.44KiB/s ETA 00:00 (frag 0/5)" << 5;
    QTest::newRow("destination") << "[download] Destination: /out/Downloaded/NA - clip.mp4" << 0;
    // Has both the download mark and a percent sign, but the number belongs to a path. It counts
    // as progress only where the percentage follows the mark directly.
    QTest::newRow("percent in a name") << "[download] Destination: /out/50% off.mp4" << 0;
    QTest::newRow("no download mark") << "[ffmpeg] Merging 45.3%" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestDownload::percentage()
{
    QFETCH(QString, line);
    QFETCH(int, percent);
    QCOMPARE(DownloadPercentage(line), percent);
}

// A link is accepted when its scheme is http or https, in either case, and it names a host. The
// refused rows each break one part of that rule.
void TestDownload::links_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https") << "https://example.org/watch?v=abc" << true;
    QTest::newRow("http upper case") << "HTTP://127.0.0.1:8080/watch/vid001" << true;
    // A text starting with a dash would be read by the downloader as an option and not as a link,
    // so it has to be refused before a command is built.
    QTest::newRow("option") << "--exec=touch /tmp/owned" << false;
    QTest::newRow("dash link") << "-https://example.org/" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    // The scheme is right, but three slashes leave the host empty, so a check of the prefix alone
    // would let it through.
    QTest::newRow("no host") << "http:///x" << false;
    QTest::newRow("words") << "not a link" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDownload::links()
{
    QFETCH(QString, link);
    QFETCH(bool, accepted);
    QCOMPARE(IsDownloadableLink(link), accepted);
}

// Names come from site titles and end up in paths and arguments. Each row shows one kind of
// character that has to be replaced or cut before that.
void TestDownload::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "NA - First Test Video" << "NA - First Test Video";
    // Slashes become underscores, giving ".._.._etc_passwd", and then the leading dots go, leaving
    // "_.._etc_passwd". Dots further in are harmless to the path once no slash is left, so they
    // stay.
    QTest::newRow("parent folders") << "../../etc/passwd" << "_.._etc_passwd";
    QTest::newRow("absolute") << "/home/user/.bashrc" << "_home_user_.bashrc";
    // Just the leading dashes are cut, so that the name cannot pass for an option. The dash inside
    // "-rf" stays.
    QTest::newRow("leading dash") << "--exec=rm -rf ~" << "exec=rm -rf ~";
    // The literal is split before the d because a hex escape takes as many hex digits as follow:
    // written together, \x01 and d would form one other character.
    QTest::newRow("control characters") << QString("a\nb\tc\x01" "d") << "a b c d";
    QTest::newRow("backslash") << "a\\b" << "a_b";
    // Cutting the leading dots leaves nothing, and a file needs some name, so the fixed name
    // "video" is used. An empty title ends the same way.
    QTest::newRow("only dots") << ".." << "video";
    QTest::newRow("empty") << "" << "video";
}

void TestDownload::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(SafeDownloadFileName(name), safe);
}

// Rows whose bytes include zeros pass an explicit length, because QByteArray otherwise stops at
// the first zero byte and the test file would be shorter than meant.
void TestDownload::imageType_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type");
    QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) << ".jpg";
    QTest::newRow("gif") << QByteArray("GIF89a....") << ".gif";
    QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1A\n", 8) << ".png";
    QTest::newRow("bmp") << QByteArray("BM......") << ".bmp";
    QTest::newRow("tiff") << QByteArray("II*\x00....", 8) << ".tiff";
    // A known video container is no image and gives an empty type. The literal is split so that
    // the f of "ftyp" is not swallowed by the hex escape before it.
    QTest::newRow("mp4") << QByteArray("\x00\x00\x00\x20" "ftypisom", 12) << "";
    // The same first four bytes as the jpeg row, but with nothing after them: a file this short
    // gets no type.
    QTest::newRow("four bytes") << QByteArray("\xFF\xD8\xFF\xE0", 4) << "";
}

void TestDownload::imageType()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    QTemporaryDir dir;
    QFile file(dir.filePath("image"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes to disk. Without it the reader below could open an empty
    // file and find no type.
    file.close();
    QCOMPARE(TImageType(file.fileName()).ImageType(), type);
    // A file that cannot be opened gives the same empty answer as one of an unknown type, so
    // callers need no check of their own beforehand.
    QCOMPARE(TImageType(dir.filePath("missing")).ImageType(), QString());
}

// The wanted text may be just a part of a description. The fallback is the last format in the
// list, not the first.
void TestDownload::preferredFormat_data()
{
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<int>("index");
    QTest::newRow("found, case ignored") << "mp4, 1920x1080, DASH, video" << 1;
    QTest::newRow("first of several") << "DASH" << 0;
    QTest::newRow("not found: last") << "flv" << 2;
    // An empty text is contained in every description, so a plain search would return 0. It has to
    // be treated as "no preference" and give the last index.
    QTest::newRow("empty: last") << "" << 2;
}

void TestDownload::preferredFormat()
{
    QFETCH(QString, preferred);
    QFETCH(int, index);
    const QStringList descriptions = { "WEBM, 640X360, DASH, VIDEO", "MP4, 1920X1080, DASH, VIDEO, 4400K", "MP4, 360P" };
    QCOMPARE(PreferredFormatIndex(descriptions, preferred), index);
    // Without formats there is no last one to fall back on. Callers get -1 and must not use it as
    // an index.
    QCOMPARE(PreferredFormatIndex({}, preferred), -1);
}

// The link holds quotes, blanks and something that looks like an option. It comes through as one
// argument only if the quoting in the builders and the unquoting in SplitCommandLine agree.
void TestDownload::queryLinkIsLastArgument_data()
{
    QTest::addColumn<QString>("arguments");
    const QString link = QStringLiteral("https://site/watch?v=\"a b\" -x");
    QTest::newRow("format") << FormatQueryArguments(link);
    QTest::newRow("thumbnail") << ThumbnailQueryArguments(link, "/tmp/Durivo/{x}.jpg");
    QTest::newRow("file name") << FileNameQueryArguments(link);
    QTest::newRow("subtitles") << SubtitleQueryArguments(link);
    QTest::newRow("playlist") << PlaylistQueryArguments(link);
}

void TestDownload::queryLinkIsLastArgument()
{
    QFETCH(QString, arguments);
    QVERIFY(arguments.startsWith(QLatin1String("  -s --skip-download")));
    const QStringList argv = SplitCommandLine(arguments);
    // Guards the access to the second last element below, which would be out of range for an empty
    // or one-element list.
    QVERIFY(argv.size() >= 3);
    // "--" ends the options, so whatever follows it is taken as a link even if it starts with a
    // dash. This holds only while the link stays directly behind it, in last place.
    QCOMPARE(argv.at(argv.size() - 2), QStringLiteral("--"));
    QCOMPARE(argv.last(), QStringLiteral("https://site/watch?v=\"a b\" -x"));
}

void TestDownload::notALinkNeverRuns()
{
    // The executable does not exist: a started query would fail rather than be refused.
    TYouTubeVideoInfoExtractor inspector("--exec=touch /tmp/x", "/nonexistent/youtube-dl", QDir::tempPath(), {}, true);
    // The spy has to exist before Start, or a signal sent early would be lost.
    QSignalSpy changed(&inspector, &TYouTubeVideoInfoExtractor::Changed);
    inspector.Start();
    // The refusal is complete as soon as Start returns: the link counts as inspected, with an
    // error text and no formats.
    QVERIFY(inspector.LinkInspected());
    QVERIFY(inspector.FormatList().isEmpty());
    QVERIFY(inspector.ImageName().isEmpty());
    QVERIFY(inspector.Error().contains(QLatin1String("not an http or https link")));
    // The wait counts just signals that arrive while it runs. Changed therefore has to come later
    // through the event loop and not from inside Start, which lets callers finish their own work
    // first.
    QVERIFY(changed.wait(5000));
}

// The column steps holds the labels of the row's queue in order. The column checked is the number
// of files to look for afterwards: the download and its converted file, plus one more for webm
// audio, which also has a step writing an .ogg file.
void TestDownload::planSteps_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("pairing");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("checked");
    const QString dl = "[Downloading]";
    // The two downloads are the video and its audio half. Muxing needs both, renaming needs the
    // muxed file, and conversion comes last so that it reads the file with sound.
    QTest::newRow("dash video") << "MP4, 1920X1080, DASH, VIDEO, 4400K" << true
                                << QStringList { dl, dl, "[Muxing]", "[Renaming]", "[Converting]" } << 2;
    // The same kind of format with pairing switched off: no audio half is fetched, so there is
    // nothing to mux or rename.
    QTest::newRow("dash video, no pairing") << "MP4, 1920X1080, DASH, VIDEO" << false
                                            << QStringList { dl, "[Converting]" } << 2;
    QTest::newRow("m4a audio") << "M4A, AUDIO, ONLY, DASH, AUDIO, 128K" << true
                               << QStringList { dl, "[Converting]", "[Remuxing]" } << 2;
    QTest::newRow("webm audio") << "WEBM, AUDIO, ONLY, DASH, AUDIO" << true
                                << QStringList { dl, "[Converting]", "[Extracting audio]" } << 3;
    QTest::newRow("muxed") << "MP4, 360P" << true << QStringList { dl, "[Converting]" } << 2;
}

void TestDownload::planSteps()
{
    QFETCH(QString, description);
    QFETCH(bool, pairing);
    QFETCH(QStringList, steps);
    QFETCH(int, checked);
    TDownloadRunOptions options = Options("/out");
    options.DashPairing = pairing;
    options.ConvertDownloaded = true;
    // Stands in for the real conversion. It has to store the output path through the pointer
    // before building the command text, because the text quotes that path and the planner needs it
    // to know which file will appear.
    options.Conversion = [](const QString& input, const QString& folder, const QSet<QString>&, QString* output) {
        *output = folder + "/" + QFileInfo(input).completeBaseName() + ".avi";
        return QStringLiteral("  -i ") + QuotedPath(input) + " " + QuotedPath(*output);
    };
    const TDownloadPlan plan = PlanDownloadRun({ Item(description, "137") }, options);
    QCOMPARE(Steps(plan.Processes.at(0)), steps);
    // Counts commands, not rows: this single row queues five of them when a DASH video is paired
    // and converted.
    QCOMPARE(plan.QueuedCount, steps.size());
    QCOMPARE(plan.FilesToCheck.size(), checked);
    // The first field of the description is the container, so "MP4, 1920X1080, DASH" gives "mp4"
    // and the file to check ends in .mp4.
    const QString ext = description.section(',', 0, 0).toLower();
    QCOMPARE(plan.FilesToCheck.first(), "/out/Downloaded/NA - Clip." + ext);

    const TDownloadCommand& download = plan.Processes.at(0).first();
    QCOMPARE(download.ProcessPath, options.YoutubedlPath);
    QVERIFY(download.UsesLogin);
    const QStringList argv = download.Arguments;
    QCOMPARE(argv.mid(argv.size() - 2), (QStringList { "--", "https://example.invalid/watch?v=1" }));
    // Every tool writes under the unfinished names; only the row's check gives the final ones.
    QVERIFY(argv.contains("/out/Downloaded/.NA - Clip.unfinished.%(ext)s"));
    // RowFiles has one entry for the row, the final name of its download; converted files are
    // found through FilesToCheck and ConvertedFrom.
    QCOMPARE(plan.RowFiles, QStringList { plan.FilesToCheck.first() });
    const QString u = "/out/Downloaded/.NA - Clip.unfinished.";
    const QList<TDownloadCommand>& c = plan.Processes.at(0);
    if (steps.contains("[Muxing]")) {
        // The slash means "or else": format 140 is tried first, and if the site lacks it the best
        // m4a audio is taken. Either way the file ends in m4a, which the mux step counts on.
        QVERIFY(c.at(1).Arguments.contains("140/bestaudio[ext=m4a]"));
        QVERIFY(c.at(1).Arguments.contains(u + "m4a"));
        // The streams are copied without encoding them again. The output has a name of its own
        // because ffmpeg cannot write the file it is reading.
        QCOMPARE(c.at(2).Arguments, (QStringList { "-y", "-i", u + "mp4", "-i", u + "m4a", "-c:a", "copy", "-c:v",
                                                   "copy", "/out/Downloaded/.NA - Clip_muxed.unfinished.mp4" }));
        QCOMPARE(plan.RenameLists.size(), 1);
        QCOMPARE(plan.RenameLists.first().Path, QStringLiteral("/out/tmp/0.txt"));
        // The list names the two halves first and the muxed file last. The rename tool receives
        // nothing but the path of this list, so the order of the lines is the whole agreement
        // between planner and tool.
        QCOMPARE(plan.RenameLists.first().Lines,
                 (QStringList { u + "m4a", u + "mp4", "/out/Downloaded/.NA - Clip_muxed.unfinished.mp4" }));
        QCOMPARE(c.at(3).ProcessPath, QStringLiteral("/p/renametool"));
        QCOMPARE(c.at(3).Arguments, QStringList { "/out/tmp/0.txt" });
        // A failed row leaves neither half nor the downloader's partial files.
        QVERIFY(c.at(1).PartialFiles.contains(u + "mp4"));
        QVERIFY(c.at(1).PartialFiles.contains(u + "m4a.part"));
    }
    // Looks at whichever of these steps the row has, so the same checks serve all data rows. A row
    // without a remux or an extraction simply passes over those lines.
    for (const TDownloadCommand& command : c) {
        // The file is rewritten under the same unfinished name, so the steps and checks that refer
        // to it need no other name.
        if (command.Step == TDownloadStep::Remux)
            QCOMPARE(command.Arguments, (QStringList { "-add", u + "m4a", "-new", u + "m4a" }));
        if (command.Step == TDownloadStep::ExtractAudio)
            QCOMPARE(command.Arguments, (QStringList { "-y", "-i", u + "webm", "-vn", "-f", "ogg", u + "ogg" }));
        if (command.Step != TDownloadStep::Convert)
            continue;
        // A failed conversion removes its own half-written output, never the download it converts.
        const QString converted = plan.FilesToCheck.at(1);
        // Conversion runs before the download gets its final name, so its source is the unfinished
        // file. Pointing it at the final name would make it look for a file that is not there yet.
        QCOMPARE(command.SourceFileName, UnfinishedName(plan.FilesToCheck.first()));
        QCOMPARE(command.PartialFiles, QStringList { UnfinishedName(converted) });
        QVERIFY(command.Arguments.contains(command.SourceFileName));
        QVERIFY(command.Arguments.contains(UnfinishedName(converted)));
        // Both key and value are final names, which lets a converted file be traced back to the
        // download it came from.
        QCOMPARE(plan.ConvertedFrom.value(converted), plan.FilesToCheck.first());
    }
}

// Rows are dealt out in turn: row i goes to queue i modulo 3, so seven rows give 0, 3, 6 and 1, 4
// and 2, 5. Without conversion a muxed format needs a single command, so each entry stands for one
// row.
void TestDownload::planRoundRobin()
{
    TDownloadRunOptions options = Options("/out");
    options.ProcessCount = 3;
    QList<TDownloadItem> items;
    for (int i = 0; i < 7; ++i)
        items << Item("MP4, 360P", "18", QStringLiteral("clip %1").arg(i));
    const TDownloadPlan plan = PlanDownloadRun(items, options);
    QCOMPARE(plan.Processes.size(), 3);
    QList<QList<int>> rows(3);
    for (int k = 0; k < 3; ++k)
        for (const TDownloadCommand& c : plan.Processes.at(k))
            rows[k] << c.FileListIndex;
    QCOMPARE(rows, (QList<QList<int>> { { 0, 3, 6 }, { 1, 4 }, { 2, 5 } }));
}

// The callback says yes for one.mp4 alone, so row 0 is skipped and one command remains. The log
// line gives the file name without its folder.
void TestDownload::planSkipsAlreadyDownloaded()
{
    TDownloadRunOptions options = Options("/out");
    options.HasAudio = [](const QString& path) { return path.endsWith("one.mp4"); };
    const TDownloadPlan plan = PlanDownloadRun({ Item("MP4, 360P", "18", "one"), Item("MP4, 360P", "18", "two") }, options);
    QCOMPARE(plan.SkippedRows, QList<int> { 0 });
    QCOMPARE(plan.QueuedCount, 1);
    QVERIFY(plan.LogLines.contains("Ignoring \"one.mp4\" because it contains audio."));
    // With the setting off the same file is queued again although it still holds audio, so the
    // callback's answer alone does not skip a row.
    options.DontDownloadAgain = false;
    QCOMPARE(PlanDownloadRun({ Item("MP4, 360P", "18", "one") }, options).QueuedCount, 1);
}

void TestDownload::planNoConversionForUnusableCodecs()
{
    TDownloadRunOptions options = Options("/out");
    options.ConvertDownloaded = true;
    // Conversion is wanted and a callback is there, so this flag is all that keeps the step out.
    // The download itself still runs, and the log says why nothing is encoded.
    options.CodecCombinationUsable = false;
    options.Conversion = [](const QString&, const QString&, const QSet<QString>&, QString*) {
        return QStringLiteral(" -i x y");
    };
    const TDownloadPlan plan = PlanDownloadRun({ Item("MP4, 360P", "18") }, options);
    QCOMPARE(Steps(plan.Processes.at(0)), QStringList { "[Downloading]" });
    QVERIFY(plan.LogLines.contains("Skipping downloaded video encoding. Selected audio and video codec combination cannot be used."));
}

void TestDownload::planNamesStayInOutputFolder()
{
    TDownloadItem item = Item("MP4, 360P", "18 --exec", "../../evil %(id)s");
    // Selects EN, so that the subtitle option appears and its value can be checked below.
    item.SubIndex = 1;
    const TDownloadPlan plan = PlanDownloadRun({ item }, Options("/out"));
    const QStringList argv = plan.Processes.at(0).first().Arguments;
    // Slashes in the title become underscores and its leading dots go, so the file stays in the
    // folder; the first dot here belongs to the unfinished name. The percent sign is doubled
    // because the downloader reads this argument as a template, where %(id)s would be filled in.
    QVERIFY(argv.contains("/out/Downloaded/._.._evil %%(id)s.unfinished.%(ext)s"));
    // A site's format code with a blank stays one argument; the subtitle language follows its option.
    QCOMPARE(argv.at(argv.indexOf("-f") + 1), QStringLiteral("18 --exec"));
    QCOMPARE(argv.at(argv.indexOf("--sub-lang") + 1), QStringLiteral("en"));
    // The final name is no template, so the percent sign is single again. Doubling it here would
    // make the check look for a file that never appears.
    QCOMPARE(plan.FilesToCheck.first(), QStringLiteral("/out/Downloaded/_.._evil %(id)s.mp4"));
}

void TestDownload::planNamesUniqueInRun()
{
    // Rows of the same title: each downloads, pairs, renames and converts under a name of its own,
    // also when the first name is free on disk and the converted name is not.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.path();
    QFile existing(out + "/clip.avi");
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    TDownloadRunOptions options = Options(out);
    options.ConvertDownloaded = true;
    TOptionsSnapshot codecs;
    codecs.Main.VideoCodec = vcXvid;
    codecs.Main.AudioCodec = acMp3;
    codecs.Main.Container = ctAVI;
    options.Conversion = DownloadConversion(codecs);
    const TDownloadPlan plan = PlanDownloadRun({ Item("MP4, 360P", "18", "clip"), Item("MP4, 1920X1080, DASH, VIDEO", "137", "clip"),
                                                 Item("MP4, 360P", "18", "clip_1"), Item("MP4, 360P", "18", "clip") },
                                               options);
    const QString d = out + "/Downloaded/";
    // Row 1 finds "clip" taken and becomes clip_1. Row 2 asked for clip_1, which is now taken, and
    // becomes clip_1_1. Row 3 finds clip and clip_1 taken and becomes clip_2.
    QCOMPARE(plan.RowNames, (QStringList { "clip", "clip_1", "clip_1_1", "clip_2" }));
    // Downloads and converted files alternate, row by row. The clip.avi on disk pushes row 0 to
    // clip_1.avi, which in turn pushes row 1 to clip_1_1.avi and row 2 to clip_1_1_1.avi;
    // clip_2.avi is still free for row 3.
    QCOMPARE(plan.FilesToCheck,
             (QStringList { d + "clip.mp4", out + "/clip_1.avi", d + "clip_1.mp4", out + "/clip_1_1.avi", d + "clip_1_1.mp4",
                            out + "/clip_1_1_1.avi", d + "clip_2.mp4", out + "/clip_2.avi" }));
    // Just row 1 is a paired DASH video, so it alone has a rename list, and its three names use
    // the changed title clip_1.
    QCOMPARE(plan.RenameLists.size(), 1);
    QCOMPARE(plan.RenameLists.first().Lines,
             (QStringList { d + ".clip_1.unfinished.m4a", d + ".clip_1.unfinished.mp4", d + ".clip_1_muxed.unfinished.mp4" }));
    // All rows share one queue here. Commands 0 and 1 are the download and conversion of row 0, so
    // row 1 starts at 2 with its video, followed by its audio half at 3.
    const QList<TDownloadCommand>& dash = plan.Processes.at(0);
    QCOMPARE(dash.at(2).FileListIndex, 1);
    QVERIFY(dash.at(2).Arguments.contains(d + ".clip_1.unfinished.%(ext)s"));
    QVERIFY(dash.at(3).Arguments.contains(d + ".clip_1.unfinished.m4a"));
}

// Command lines can be read in process listings and these lines are meant for logging, so the
// login travels through the environment of the downloader instead.
void TestDownload::loginNeverInArguments()
{
    const QString password = QStringLiteral("pa55-w0rd \"quoted\"");
    TDownloadRunOptions options = Options("/out");
    options.Login = { "someone", password };
    const TDownloadPlan plan = PlanDownloadRun({ Item("MP4, 1920X1080, DASH, VIDEO", "137") }, options);
    const QString all = DownloadCommandFileLines(plan).join('\n');
    QVERIFY(!all.contains(password));
    QVERIFY(!all.contains("someone"));
    QVERIFY(all.startsWith("Download process1: "));
    const QProcessEnvironment environment = DownloaderEnvironment(options.Login);
    QCOMPARE(environment.value("DURIVO_DOWNLOAD_PASSWORD"), password);
    // Without a password the user name is left out as well, so the downloader never gets half a
    // login.
    QVERIFY(!DownloaderEnvironment({ "someone", "" }).contains("DURIVO_DOWNLOAD_USER"));
}

// A row as the journal and the saved list keep it: back as it was, its name still one file name.
void TestDownload::downloadItemJson()
{
    // The title mixes a letter outside ASCII, quotes and a percent sign, which must all survive
    // being written as JSON and read back.
    TDownloadItem item = Item("MP4, 1920X1080, DASH, VIDEO", "137", "Tïtle \"x\" %(id)s");
    item.Formats << "WEBM, AUDIO, ONLY, DASH, AUDIO";
    item.FormatIntegers << "171";
    item.FormatIndex = 1;
    item.OutputExtensions = { ".MP4", ".WEBM" };
    item.OutputExtensionIndex = 1;
    item.SubIndex = 1;
    item.ImagePath = "/tmp/thumb.jpg";
    item.LinkType = TLinkType::soundcloud;
    const TDownloadItem back = DownloadItemFromJson(DownloadItemToJson(item));
    // Comparing the JSON of both cannot show a field that is missing from the JSON itself. The
    // checks below therefore look at the chosen code, language and link type in the restored row.
    QCOMPARE(DownloadItemToJson(back), DownloadItemToJson(item));
    QCOMPARE(back.SelectedCode(), QStringLiteral("171"));
    QCOMPARE(back.SubtitleLanguage(), QStringLiteral("en"));
    QCOMPARE(back.LinkType, TLinkType::soundcloud);
    // The stored text may have been changed outside the program, so the name has to be made a
    // plain file name again while reading, not just when it was first saved.
    QJsonObject hostile = DownloadItemToJson(item);
    hostile.insert("name", "../../etc/passwd");
    QVERIFY(!DownloadItemFromJson(hostile).OutputFileName.contains('/'));
}

// The journal keeps the run's options and choices, never the login; a row runs again unless it is done
// and its file is still there.
void TestDownload::downloadJournal()
{
    TOptionsSnapshot options;
    options.Main.OutputFolder = "/out/videos";
    TDownloadChoices choices;
    choices.DashPairing = false;
    choices.ConvertDownloaded = true;
    choices.Login = { "someone", "pa55-w0rd" };
    const QString settings = DownloadJournalSettings(options, choices);
    QVERIFY(!settings.contains("pa55-w0rd"));
    QVERIFY(!settings.contains("someone"));
    TOptionsSnapshot readOptions;
    TDownloadChoices readChoices;
    // The base passed in is a default snapshot, so the output folder checked below has to come
    // from the text.
    QVERIFY(ReadDownloadJournalSettings(settings, TOptionsSnapshot(), &readOptions, &readChoices));
    QCOMPARE(readOptions.Main.OutputFolder, QStringLiteral("/out/videos"));
    QCOMPARE(readChoices.DashPairing, false);
    QCOMPARE(readChoices.ConvertDownloaded, true);
    // Text without the journal's settings is refused by the return value, so a caller has to check
    // it before using the two results.
    QVERIFY(!ReadDownloadJournalSettings("[Main]\nx=1", TOptionsSnapshot(), &readOptions, &readChoices));

    QTemporaryDir dir;
    QFile kept(dir.filePath("kept.mp4"));
    QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("x") == 1);
    kept.close();
    const QList<TDownloadItem> items = { Item("MP4, 360P", "18", "kept"), Item("MP4, 360P", "18", "gone"),
                                         Item("MP4, 360P", "18", "failed"), Item("MP4, 360P", "18", "waiting") };
    TJournalRecord record;
    // Takes the rows before they run: the expected output is built from the folder, the name and
    // the container, and the source is the link.
    record.Items = DownloadJournalItems(items, "/out");
    QCOMPARE(record.Items.at(1).Output, QStringLiteral("/out/Downloaded/gone.mp4"));
    QCOMPARE(record.Items.at(1).Source, items.at(1).Link);
    // The four rows cover one case each: done with its file present, done with its file missing,
    // failed, and left in the state it started with. The outputs are moved to the temporary folder
    // so that a file can really exist or be missing.
    record.Items[0].State = TJournalItemState::Done;
    record.Items[0].Output = kept.fileName();
    record.Items[1].State = TJournalItemState::Done;
    record.Items[1].Output = dir.filePath("gone.mp4");
    record.Items[2].State = TJournalItemState::Failed;
    const TDownloadResume resume = DownloadRowsToResume(record);
    // ItemMap gives, for each row to resume, its index in the record. Row 0 is dropped, so resumed
    // row 0 is record row 1, and progress has to be written back through this map.
    QCOMPARE(resume.ItemMap, (QList<int> { 1, 2, 3 }));
    QCOMPARE(resume.Items.size(), 3);
    QCOMPARE(resume.Items.at(0).OutputFileName, QStringLiteral("gone"));
}

void TestDownload::downloadListFile()
{
    QTemporaryDir dir;
    const QString path = DownloadListPath(dir.path());
    QCOMPARE(path, dir.filePath("lists/downloads.json"));
    // A list that has not been saved yet reads as empty and is no error, which is the state of a
    // first start.
    QCOMPARE(LoadDownloadList(path), QList<TSavedDownload>());
    const QList<TSavedDownload> rows = { { Item("MP4, 360P", "18", "one"), true }, { Item("M4A, AUDIO", "140", "two"), false } };
    QVERIFY(SaveDownloadList(path, rows));
    QCOMPARE(LoadDownloadList(path), rows);
    // Saving replaces the whole list and does not add to it: after this just the second row is
    // left, which is also what the failed write below must preserve.
    QVERIFY(SaveDownloadList(path, rows.mid(1)));
    QCOMPARE(LoadDownloadList(path), rows.mid(1));
    // A list that cannot be written leaves the earlier one whole.
    QFile::setPermissions(dir.filePath("lists"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString error;
    const bool written = SaveDownloadList(path, rows, &error);
    // The permission is restored before anything is checked, because a failing check leaves the
    // function at once and the temporary folder could then not be removed.
    QFile::setPermissions(dir.filePath("lists"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Root can write in spite of the permissions, so the result is checked only where the write
    // did fail.
    if (!written) {
        QVERIFY(!error.isEmpty());
        QCOMPARE(LoadDownloadList(path), rows.mid(1));
    }
    // Opening for writing empties the file, so the list now ends in the middle of its JSON.
    // Reading it gives an empty list instead of part of one.
    QFile broken(path);
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("[{\"link\": ") > 0);
    broken.close();
    QCOMPARE(LoadDownloadList(path), QList<TSavedDownload>());
}

// The embedding options of a row's download, by what its container takes: flags m metadata, t thumbnail,
// s subtitles, k SponsorBlock mark, r SponsorBlock remove.
void TestDownload::planExtras_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("subIndex");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<QStringList>("unwanted");
    const QStringList all = { "--embed-metadata", "--embed-chapters", "--embed-thumbnail", "--embed-subs",
                              "--sponsorblock-mark", "--sponsorblock-remove" };
    // Subtitles are chosen here, yet without flags no embedding option may appear.
    QTest::newRow("off") << "MP4, 360P" << 1 << "" << QStringList() << all;
    // The metadata flag brings two options, since chapters are embedded along with it. The wanted
    // options are listed in the order in which the planner has to add them.
    QTest::newRow("mp4 takes all") << "MP4, 360P" << 1 << "mts"
                                   << QStringList { "--embed-metadata", "--embed-chapters", "--embed-thumbnail", "--embed-subs" }
                                   << QStringList { "--sponsorblock-mark", "--sponsorblock-remove" };
    // The flag alone is not enough: with entry 0 chosen no subtitle is downloaded, so there is
    // nothing to embed.
    QTest::newRow("no subtitles chosen") << "MP4, 360P" << 0 << "s" << QStringList() << QStringList { "--embed-subs" };
    QTest::newRow("dash video: the mux would take the cover for the video")
        << "MP4, 1920X1080, DASH, VIDEO" << 1 << "mt" << QStringList { "--embed-metadata" } << QStringList { "--embed-thumbnail" };
    QTest::newRow("webm holds subtitles, no cover") << "WEBM, 640X360" << 1 << "ts" << QStringList { "--embed-subs" }
                                                    << QStringList { "--embed-thumbnail" };
    QTest::newRow("m4a takes a cover, no subtitles") << "M4A, AUDIO, ONLY, DASH" << 1 << "ts"
                                                     << QStringList { "--embed-thumbnail" } << QStringList { "--embed-subs" };
    // The value belongs to the option: marking covers "all" categories, while removing in the next
    // row is limited to "sponsor".
    QTest::newRow("sponsorblock mark") << "MP4, 360P" << 0 << "k" << QStringList { "--sponsorblock-mark", "all" }
                                       << QStringList { "--sponsorblock-remove" };
    QTest::newRow("sponsorblock remove") << "MP4, 360P" << 0 << "r" << QStringList { "--sponsorblock-remove", "sponsor" }
                                         << QStringList { "--sponsorblock-mark" };
}

// The wanted options must appear next to each other, so they are searched for as one text, with
// blanks around it to match whole arguments. An empty list is left out of that search. Unwanted
// options are looked up one by one.
void TestDownload::planExtras()
{
    QFETCH(QString, description);
    QFETCH(int, subIndex);
    QFETCH(QString, flags);
    QFETCH(QStringList, wanted);
    QFETCH(QStringList, unwanted);
    TDownloadRunOptions options = Options("/out");
    // The values are given in member order: metadata, thumbnail, subtitles, SponsorBlock mode. The
    // first three are all bool, so reordering the struct would swap them without a compile error.
    options.Extras = { flags.contains('m'), flags.contains('t'), flags.contains('s'),
                       flags.contains('k') ? int(sbMark) : flags.contains('r') ? int(sbRemove) : int(sbOff) };
    TDownloadItem item = Item(description, "137");
    item.SubIndex = subIndex;
    const TDownloadPlan plan = PlanDownloadRun({ item }, options);
    const QStringList argv = plan.Processes.at(0).first().Arguments;
    // The options in this order, each value right after its option.
    if (!wanted.isEmpty())
        QVERIFY2((" " + argv.join(' ') + " ").contains(" " + wanted.join(' ') + " "), qPrintable(argv.join(' ')));
    for (const QString& a : unwanted)
        QVERIFY2(!argv.contains(a), qPrintable(a));
    QCOMPARE(argv.mid(argv.size() - 2), (QStringList { "--", item.Link }));
    // The audio half of a DASH pair gets none of it.
    for (const TDownloadCommand& c : plan.Processes.at(0))
        if (c.Step == TDownloadStep::AudioDownload)
            QVERIFY(!c.Arguments.join(' ').contains("--embed") && !c.Arguments.join(' ').contains("--sponsorblock"));
}

// Every download of a row sends the cookies and runs under the run's rate; only the row's main download
// records into its working copy of the archive.
void TestDownload::planArchiveRateCookies()
{
    TDownloadRunOptions options = Options("/out");
    // With two queues and two rows, row k is alone in queue k, so one index serves for the queue
    // and for the row's archive below.
    options.ProcessCount = 2;
    options.ArchiveFile = DefaultArchiveFile("/out");
    options.RateLimit = 200 * 1024;
    // The browser is put in lower case and the profile follows after a colon. The blank in the
    // path needs no quoting, since the value is passed as one argument.
    options.CookiesFromBrowser = CookieOption("Firefox", "/home/u/my profile");
    QCOMPARE(options.ArchiveFile, QStringLiteral("/out/Downloaded/.download-archive.txt"));
    QCOMPARE(options.CookiesFromBrowser, QStringLiteral("firefox:/home/u/my profile"));
    const TDownloadItem dash = Item("MP4, 1920X1080, DASH, VIDEO", "137");
    const TDownloadPlan plan = PlanDownloadRun({ dash, dash }, options);
    // Each row records into a file of its own in the temporary folder, so two downloads running at
    // once do not write to the same archive.
    QCOMPARE(plan.RowArchives, (QStringList { "/out/tmp/archive-0.txt", "/out/tmp/archive-1.txt" }));
    // Returns the argument behind an option, or an empty string if the option is missing or comes
    // last. A missing option then shows up as a failed comparison instead of an access out of
    // range.
    const auto after = [](const QStringList& argv, const QString& option) {
        const qsizetype at = argv.indexOf(option);
        return at >= 0 && at + 1 < argv.size() ? argv.at(at + 1) : QString();
    };
    for (int k = 0; k < 2; ++k) {
        const QList<TDownloadCommand>& queue = plan.Processes.at(k);
        QCOMPARE(queue.at(0).Step, TDownloadStep::Download);
        QCOMPARE(queue.at(1).Step, TDownloadStep::AudioDownload);
        QCOMPARE(after(queue.at(0).Arguments, "--download-archive"), plan.RowArchives.at(k));
        QVERIFY(!queue.at(1).Arguments.contains("--download-archive"));
        // Just the first two commands are downloads. The muxing and renaming behind them do not
        // take these options.
        for (const TDownloadCommand& c : queue.mid(0, 2)) {
            QCOMPARE(after(c.Arguments, "--cookies-from-browser"), options.CookiesFromBrowser);
            QCOMPARE(after(c.Arguments, "--limit-rate"), QStringLiteral("102400")); // two queues share the limit
            QCOMPARE(c.Arguments.mid(c.Arguments.size() - 2), (QStringList { "--", dash.Link }));
        }
    }
    // The share is set again as a download starts; the logged command follows.
    TDownloadCommand command = plan.Processes.at(0).first();
    SetRateArgument(&command, 204800);
    QCOMPARE(after(command.Arguments, "--limit-rate"), QStringLiteral("204800"));
    // The logged text has to change together with the arguments, and the old share of 102400 must
    // be gone from it, or the log would show a different rate from the one used.
    QVERIFY(command.CommandText.contains(" --limit-rate 204800 "));
    QVERIFY(!command.CommandText.contains("102400"));
}

// Links are separated by any white space, including \r\n line ends, and keep their order and
// spelling.
void TestDownload::findLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("refused");
    const QString reason = ": only http and https links are downloaded";
    QTest::newRow("lines") << "http://a.example/1\r\n\n  https://b.example/2  \n"
                           << QStringList { "http://a.example/1", "https://b.example/2" } << QStringList();
    QTest::newRow("words on a line") << "http://a.example/1 http://b.example/2"
                                     << QStringList { "http://a.example/1", "http://b.example/2" } << QStringList();
    // A line starting with # is dropped whole: its link is neither taken nor reported as refused.
    QTest::newRow("comment") << "# http://a.example/1\nhttp://b.example/2" << QStringList { "http://b.example/2" }
                             << QStringList();
    QTest::newRow("others refused") << "file:///etc/passwd\nftp://h/x\n--exec=rm\nhttp://\nHTTPS://c.example/3"
                                    << QStringList { "HTTPS://c.example/3" }
                                    << QStringList { "file:///etc/passwd" + reason, "ftp://h/x" + reason,
                                                     "--exec=rm" + reason, "http://" + reason };
}

void TestDownload::findLinks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, links);
    QFETCH(QStringList, refused);
    const TFoundLinks found = FindLinks(text);
    QCOMPARE(found.Links, links);
    QCOMPARE(found.Refused, refused);
}

// Units are multiples of 1024, also when written KB: 200 x 1024 is 204800, and 1.5 x 1024 x 1024
// is 1572864. Text that is no usable rate gives 0, the same as a typed 0.
void TestDownload::parseRate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("bytes") << "204800" << qint64(204800);
    QTest::newRow("K") << "200K" << qint64(204800);
    QTest::newRow("k with unit") << "200 KB/s" << qint64(204800);
    QTest::newRow("M fraction") << "1.5M" << qint64(1572864);
    QTest::newRow("MiB") << "2MiB" << qint64(2097152);
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("negative") << "-5K" << qint64(0);
    QTest::newRow("unknown unit") << "5X" << qint64(0);
    QTest::newRow("option-like") << "--exec" << qint64(0);
}

void TestDownload::parseRate()
{
    QFETCH(QString, text);
    QFETCH(qint64, bytes);
    QCOMPARE(ParseRate(text), bytes);
}

// The browser has to be a known name and is put in lower case; the profile is trimmed at its ends,
// while a blank inside it stays. Anything else, including text that looks like an option, gives an
// empty result.
void TestDownload::cookieOption_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("option");
    QTest::newRow("browser only") << "Firefox" << "" << "firefox";
    QTest::newRow("with profile") << "chromium" << " /home/u/.config/chromium/Profile 1 " << "chromium:/home/u/.config/chromium/Profile 1";
    QTest::newRow("unknown browser") << "netscape" << "" << "";
    QTest::newRow("option-like") << "--exec" << "" << "";
}

void TestDownload::cookieOption()
{
    QFETCH(QString, browser);
    QFETCH(QString, profile);
    QFETCH(QString, option);
    QString error;
    QCOMPARE(CookieOption(browser, profile, &error), option);
    // Exactly one of the two is filled: an option without an error, or an error without an option.
    // Callers can therefore test either.
    QCOMPARE(error.isEmpty(), !option.isEmpty());
}

// A row's new archive lines reach the folder's archive once, and a failed write leaves it as it was.
void TestDownload::mergeArchive()
{
    QTemporaryDir dir;
    // The folder Downloaded does not exist yet, so the first merge has to create it along with the
    // archive.
    const QString archive = dir.filePath("Downloaded/.download-archive.txt");
    const QString row = dir.filePath("archive-0.txt");
    // Replaces the content of the file. The QFile is closed as the lambda returns, so the bytes
    // are on disk before MergeArchive reads them.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QVERIFY(write(row, "generic a\n"));
    QVERIFY(MergeArchive(row, archive, nullptr)); // the folder's first archive
    QCOMPARE(read(archive), QByteArray("generic a\n"));
    // Holds one line that the archive already has and one new line. Merging it twice below must
    // still leave a single copy of each.
    QVERIFY(write(row, "generic a\ngeneric b\n"));
    QVERIFY(MergeArchive(row, archive, nullptr));
    QVERIFY(MergeArchive(row, archive, nullptr));
    QCOMPARE(read(archive), QByteArray("generic a\ngeneric b\n"));
    QVERIFY(MergeArchive(dir.filePath("none.txt"), archive, nullptr)); // nothing recorded: nothing changes
    QCOMPARE(read(archive), QByteArray("generic a\ngeneric b\n"));

    QVERIFY(write(row, "generic c\n"));
    // Just the folder loses its write permission; the archive file itself stays writable. The
    // failure expected below therefore rests on MergeArchive writing by way of a new file in that
    // folder, which is also what keeps the old content whole.
    QVERIFY(QFile::setPermissions(dir.filePath("Downloaded"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString error;
    const bool merged = MergeArchive(row, archive, &error);
    // Restored before the result is checked, since a failing check returns at once and the
    // temporary folder could then not be cleaned up.
    QVERIFY(QFile::setPermissions(dir.filePath("Downloaded"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    if (::geteuid() != 0) { // root writes anyway
        QVERIFY(!merged);
        // The message starts with the path of the shared archive, not that of the row's file, so
        // the user sees which file could not be written.
        QVERIFY(error.startsWith(archive));
        QCOMPARE(read(archive), QByteArray("generic a\ngeneric b\n"));
    }
}

// Runs without a display but still creates a QCoreApplication, whose event loop the signal wait in
// notALinkNeverRuns needs. The moc include has to follow the class, because it holds the
// meta-object code for a Q_OBJECT class defined in a source file.
QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"
