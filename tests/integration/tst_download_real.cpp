// The real yt-dlp behind our youtube-dl adapter, against the loopback video site of tests/fixtures.

#include "core/download/downloadjournal.h"
#include "core/download/downloadrun.h"
#include "core/download/linkadder.h"
#include "core/download/videoinfoextractor.h"
#include "core/engine/journalrecorder.h"
#include "core/engine/outputnames.h"
#include "core/options/optionitems.h"
#include "core/options/optionsnapshot.h"

#include "../fixtures/videosite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace durivo;

namespace {

// The macro has to expand to a string literal, as QStringLiteral takes nothing else. The adapter
// and the tools set in Options() are found below this folder, while ffprobe and python3 come from
// PATH.
const QString Program = QStringLiteral(DURIVO_PROGRAM_DIR);
const QString Adapter = Program + QStringLiteral("/youtube-dl/youtube-dl");
// The space and the dollar signs would be altered by word splitting or shell expansion on the way
// to the site. downloadRun also searches everything the run printed for this exact text.
const QString Password = QStringLiteral("s3cr3t pa$$");
// Milliseconds. An upper bound for a wait, not an expected duration: the waits return as soon as
// their condition holds.
constexpr int Timeout = 300000;

// The streams of a file by ffprobe: "h264,aac".
QString Streams(const QString& path)
{
    QProcess probe;
    // With csv=p=0 ffprobe prints the bare codec name of one stream per line, in stream order, so
    // "h264\naac\n" becomes "h264,aac" below. A file that does not exist prints nothing here and
    // gives an empty string, which fails the comparison in the calling test.
    probe.start("ffprobe", { "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path });
    probe.waitForFinished(60000);
    return QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).join(',');
}

// The processes whose command line holds this argument.
QList<qint64> ProcessesWith(const QString& argument)
{
    QList<qint64> pids;
    // An argument has to match whole. Linux separates the arguments in cmdline with NUL bytes, so
    // splitting there and comparing entries keeps a link from matching a longer one that merely
    // contains it.
    const QByteArray wanted = argument.toUtf8();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        // /proc also holds entries that are no processes, such as "self"; the flag filters those
        // out. A process that ends between the listing and the open below just fails to open and
        // is skipped.
        const qint64 pid = entry.toLongLong(&number);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (number && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(wanted))
            pids << pid;
    }
    return pids;
}

// The body of a page of the site.
QByteArray Fetch(const QString& link)
{
    QProcess fetch;
    // The link is passed as an argument, not pasted into the script, so its characters need no
    // quoting. urlopen raises on an error status before anything is written, so a refused page
    // gives an empty result; cookiesFromBrowserProfile relies on that for its 403.
    fetch.start("python3", { "-c", "import sys,urllib.request;sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1]).read())",
                             link });
    fetch.waitForFinished(Timeout);
    return fetch.readAllStandardOutput();
}

// Runs the items to the end; false when the run did not start or did not finish in time.
bool RunToEnd(TDownloadRun& run, const QList<TDownloadItem>& items, const TDownloadRunOptions& options)
{
    // The spy has to exist before Start. Its wait counts a signal that arrives while it is
    // waiting, so Finished must come from the event loop later, not from within Start itself.
    QSignalSpy finished(&run, &TTaskRunner::Finished);
    QString message;
    if (!run.Start(items, options, &message)) {
        qWarning() << message;
        return false;
    }
    // True means that the run ended, not that its items succeeded; callers check FailureCount()
    // themselves.
    return finished.wait(Timeout);
}

// The files under folder whose bytes hold text.
QStringList FilesHolding(const QString& folder, const QByteArray& text)
{
    QStringList found;
    // QDir::Hidden is needed for dot files to be searched too; without it a match in one would go
    // unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << file.fileName();
    }
    return found;
}

// What a link adder reports.
struct TAdderRecord {
    // Create it before the first AddLinks or AddPlaylists, since signals sent earlier are not
    // recorded. The lambdas hold this, so the record has to stay where it was made while the adder
    // can still signal.
    explicit TAdderRecord(TLinkAdder& adder)
        : Busy(&adder, &TLinkAdder::Busy), Finished(&adder, &TLinkAdder::Finished), Errors(&adder, &TLinkAdder::Error)
    {
        QObject::connect(&adder, &TLinkAdder::ItemAdded, &adder, [this](const TDownloadItem& item) { Items << item; });
        QObject::connect(&adder, &TLinkAdder::LogLine, &adder, [this](const QString& line) { Log << line; });
    }
    // The spies serve for counts and for arguments read as variants. Items keeps real
    // TDownloadItem copies, which later tests hand straight to a TDownloadRun.
    QSignalSpy Busy, Finished, Errors;
    QList<TDownloadItem> Items;
    QStringList Log;
};

// Builds by hand an item like those a link adder reports, so a run can be tested without reading
// the link first. It has a single format, hence index 0, and starts on the "no subtitles" entry;
// setting SubIndex to 1 picks EN.
TDownloadItem Item(const QString& link, const QString& description, const QString& code, const QString& name)
{
    TDownloadItem item;
    item.Link = link;
    item.Formats = { description };
    item.FormatIntegers = { code };
    item.FormatIndex = 0;
    item.Subtitles = { QString::fromLatin1(kNoSubtitles), "EN" };
    item.SubIndex = 0;
    item.OutputFileName = name;
    return item;
}

} // namespace

// Qt Test calls the slots in the order they are declared, all on one object, so the site, its
// request log and FDir are shared. Each run therefore writes to an output folder of its own name,
// and a test that counts requests compares with a count taken at its start.
class TestDownloadReal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void adapterRefuses_data();
    void adapterRefuses();
    void inspectWatchPage();
    void inspectFailures();
    void playlistOfHundreds();
    void addPlaylistAndLinks();
    void abortPlaylist();
    void abortWhileInspecting();
    void downloadRun();
    void stopMidDownload();
    void resumeFromPartial();
    void downloadConverted();
    void archiveSkipsWhatWasDownloaded();
    void speedLimitIsShared();
    void cookiesFromBrowserProfile();
    void embeddedMetadata();

private:
    QString Site(const QString& path) const { return FSite.Link(path); }
    TDownloadRunOptions Options(const QString& out) const;

    QTemporaryDir FDir;
    TVideoSite FSite;
    // Random for each run and 32 hex digits long, so finding it in a written file cannot be a
    // coincidence, and it needs no quoting as a cookie value.
    QString FCookie = QUuid::createUuid().toString(QUuid::Id128);
};

void TestDownloadReal::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the other tests, so a missing adapter gives one
    // clear failure instead of a long row of timeouts.
    QVERIFY(QFileInfo(Adapter).isExecutable());
    QVERIFY2(FSite.Start(Timeout, FCookie), "the video site did not start");
}

TDownloadRunOptions TestDownloadReal::Options(const QString& out) const
{
    TDownloadRunOptions options;
    options.OutputFolder = out;
    // The shared folder serves as temp folder, and downloadRun checks that no .txt file is left
    // directly in it. A test that needs to inspect everything written sets a folder of its own.
    options.TempFolder = FDir.path();
    options.YoutubedlPath = Adapter;
    options.FFmpegPath = Program + "/FFmpeg/ffmpeg";
    options.Mp4BoxPath = Program + "/MP4Box";
    options.RenamePath = Program + "/renametool";
    // A fixed answer for every path, so whatever the run decides from it does not vary with the
    // files.
    options.HasAudio = [](const QString&) { return false; };
    return options;
}

void TestDownloadReal::adapterRefuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    // The "--" ends the options, so the text after it reaches the adapter as a link although it
    // looks like an option. It must be refused as a link, not obeyed.
    QTest::newRow("option as link") << QStringList { "-F", "--", "--exec=touch x" } << 2 << "not a valid URL";
    QTest::newRow("file link") << QStringList { "-F", "--", "file:///etc/passwd" } << 2 << "only http and https";
    // The link itself is well formed. The expected text is about the arguments, so a mere
    // connection error from that port would not satisfy the row.
    QTest::newRow("login in arguments") << QStringList { "-F", "-u", "me", "-p", "pw", "--", "http://127.0.0.1:1/" } << 2
                                        << "not taken from the command line";
    QTest::newRow("unknown option") << QStringList { "--exec", "rm x", "--", "http://127.0.0.1:1/" } << 2 << "unknown option";
    // The one row with exit code 0: a request to update is answered with a hint, not treated as an
    // error.
    QTest::newRow("update") << QStringList { "-U" } << 0 << "package manager";
    QTest::newRow("rate not a number") << QStringList { "-f", "b", "-o", "x", "--limit-rate", "1;rm", "--", "http://127.0.0.1:1/" }
                                       << 2 << "not a value it takes";
    QTest::newRow("unknown browser") << QStringList { "-F", "--cookies-from-browser", "netscape", "--", "http://127.0.0.1:1/" }
                                     << 2 << "not a value it takes";
    // The option is known, but -F just lists the formats, so there is no file to embed anything
    // into.
    QTest::newRow("embedding without a download") << QStringList { "-F", "--embed-metadata", "--", "http://127.0.0.1:1/" }
                                                  << 2 << "goes with a download only";
}

void TestDownloadReal::adapterRefuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QProcess adapter;
    // Merged, so the expected text is found whether the adapter writes it to standard output or to
    // standard error.
    adapter.setProcessChannelMode(QProcess::MergedChannels);
    adapter.start(Adapter, arguments);
    QVERIFY(adapter.waitForFinished(Timeout));
    QCOMPARE(adapter.exitCode(), exitCode);
    QVERIFY2(QString::fromUtf8(adapter.readAll()).contains(says), qPrintable(says));
}

void TestDownloadReal::inspectWatchPage()
{
    const QString port = FSite.Base().section(':', 2);
    TYouTubeVideoInfoExtractor inspector(Site("/watch/vid003"), Adapter, FDir.path(), {}, true);
    inspector.Start();
    QTRY_VERIFY_WITH_TIMEOUT(inspector.LinkInspected(), Timeout);
    // The lists run in parallel: index 0 is code 140, the M4A audio, and index 3 is code 137, the
    // MP4 video. A change of order in one list alone would pair a code with the wrong description
    // or extension.
    QCOMPARE(inspector.FormatInts(), (QStringList { "140", "171", "244", "137" }));
    QVERIFY(inspector.FormatList().at(0).startsWith("M4A, AUDIO, ONLY, DASH"));
    QVERIFY(inspector.FormatList().at(3).startsWith("MP4, 320X240, DASH, VIDEO"));
    QCOMPARE(inspector.OutExt(), (QStringList { ".M4A", ".WEBM", ".WEBM", ".MP4" }));
    QCOMPARE(inspector.Subtitles(), (QStringList { kNoSubtitles, "EN", "FR" }));
    // The site's title holds a quote and "../": the name stays one name.
    QVERIFY2(inspector.FileName().startsWith("127.0.0.1_" + port + " - Third"), qPrintable(inspector.FileName()));
    QVERIFY(!inspector.FileName().contains('/'));
    QVERIFY(QFileInfo(inspector.ImageName()).isFile());
    QCOMPARE(TImageType(inspector.ImageName()).ImageType(), QStringLiteral(".jpg"));
    // Only the thumbnail was fetched: no video beside it.
    QCOMPARE(QDir(FDir.path()).entryList({ "*.mp4", "*.mkv", "*.webm", "*.part" }, QDir::Files), QStringList());
}

void TestDownloadReal::inspectFailures()
{
    TYouTubeVideoInfoExtractor missing(Site("/missing/page"), Adapter, FDir.path(), {}, false);
    TYouTubeVideoInfoExtractor plain(Site("/plain"), Adapter, FDir.path(), {}, false);
    // The same page with and without a login, so the 401 expected from noLogin can come from
    // nothing but the missing login.
    TYouTubeVideoInfoExtractor login(Site("/auth/watch/vid001"), Adapter, FDir.path(), { "tester", Password }, false);
    TYouTubeVideoInfoExtractor noLogin(Site("/auth/watch/vid001"), Adapter, FDir.path(), {}, false);
    // A page that exists, with just the scheme changed, so the refusal is about ftp and not about
    // a missing page.
    TYouTubeVideoInfoExtractor refused(Site("/watch/vid001").replace(QLatin1String("http://"), QLatin1String("ftp://")), Adapter,
                                       FDir.path(), {}, false);
    // All five are started before the first wait, so they run side by side and must keep their
    // results apart. The refused link has to reach LinkInspected() too, or a caller waiting for it
    // would hang.
    for (auto* inspector : { &missing, &plain, &login, &noLogin, &refused })
        inspector->Start();
    for (auto* inspector : { &missing, &plain, &login, &noLogin, &refused })
        QTRY_VERIFY_WITH_TIMEOUT(inspector->LinkInspected(), Timeout);
    QVERIFY(missing.FormatList().isEmpty());
    QVERIFY2(missing.Error().contains("404"), qPrintable(missing.Error()));
    QVERIFY(plain.FormatList().isEmpty());
    QVERIFY2(plain.Error().contains("Unsupported URL"), qPrintable(plain.Error()));
    QVERIFY(noLogin.FormatList().isEmpty());
    QVERIFY2(noLogin.Error().contains("401"), qPrintable(noLogin.Error()));
    QCOMPARE(login.FormatInts(), (QStringList { "140", "171", "244", "137" }));
    QVERIFY(refused.Error().contains("not an http or https link"));
}

void TestDownloadReal::playlistOfHundreds()
{
    TYouTubeVideoInfoExtractor inspector(Site("/feed.rss?n=300"), Adapter, FDir.path(), {}, false);
    inspector.GetPlayListInfo();
    QTRY_VERIFY_WITH_TIMEOUT(inspector.PlaylistStatus() == TStatus::stDone, Timeout);
    const QStringList entries = inspector.PlayListVideoLinks();
    QCOMPARE(entries.size(), 300);
    // The second argument must not show up in the result: the feed's entries are full links
    // already and come back as they are.
    QCOMPARE(PlaylistEntryLink(entries.first(), "https://unused/"), Site("/watch/vid0001"));
    QCOMPARE(PlaylistEntryLink(entries.last(), "https://unused/"), Site("/watch/vid0300"));
}

void TestDownloadReal::addPlaylistAndLinks()
{
    TLinkAdder adder(Adapter, FDir.path());
    adder.SetDownloadImages(false);
    // Written in another case than the site's "MP4, 320X240, DASH, VIDEO"; it still has to select
    // code 137 in the added items.
    adder.SetPreferredFormat("mp4, 320x240, DASH, video");
    TAdderRecord record(adder);
    adder.AddPlaylists({ Site("/feed.rss?n=2"), Site("/plain") });
    // Queued while the playlists are still being read, and one Finished covers both calls. The
    // blank line is passed over, the second line ends as a log message and the third is added: 2
    // items from the feed, none from /plain and 1 from here make the 3 below.
    adder.AddLinks({ "  ", "--exec=touch owned", Site("/watch/vid001") });
    QVERIFY(record.Finished.wait(Timeout));
    // The argument of Finished tells whether the adder was aborted: false after a normal end, true
    // after Abort().
    QCOMPARE(record.Finished.first().first().toBool(), false);
    QCOMPARE(record.Errors.size(), 1); // the page without media is no playlist; the next line still ran
    const QList<TDownloadItem>& items = record.Items;
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0).Link, Site("/watch/vid0001"));
    QCOMPARE(items.at(1).Link, Site("/watch/vid0002"));
    QCOMPARE(items.at(2).Link, Site("/watch/vid001"));
    QCOMPARE(items.at(0).SelectedCode(), QStringLiteral("137"));
    QCOMPARE(items.at(0).SubIndex, 0);
    QVERIFY(record.Log.contains("Found 2 videos."));
    QVERIFY(record.Log.join('\n').contains("Unable to add --exec=touch owned. (Couldn't find any formats)"));
    // A relative name, so this looks in the working directory, which a child process inherits and
    // where the touch would have left its file.
    QVERIFY(!QFileInfo::exists("owned"));
}

void TestDownloadReal::abortPlaylist()
{
    TLinkAdder adder(Adapter, FDir.path());
    adder.SetDownloadImages(false);
    int added = 0;
    // Abort() is called from inside the adder's own ItemAdded signal, so the adder has to cope
    // with being stopped in the middle of handing over an item.
    connect(&adder, &TLinkAdder::ItemAdded, &adder, [&] {
        if (++added == 1)
            adder.Abort();
    });
    QSignalSpy finished(&adder, &TLinkAdder::Finished);
    adder.AddPlaylists({ Site("/feed.rss?n=300") });
    QVERIFY(finished.wait(Timeout));
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(!adder.IsBusy());
    // Gives events still queued after Finished a chance to be delivered; an item added late would
    // raise the count checked next.
    QCoreApplication::processEvents();
    QCOMPARE(added, 1);
}

// Abort while a link is read: the adder ends at once, its queries are stopped, the queued link is dropped,
// and nothing of either is reported later.
void TestDownloadReal::abortWhileInspecting()
{
    TLinkAdder adder(Adapter, FDir.path());
    TAdderRecord record(adder);
    const QString reading = Site("/slow/watch/vid041");
    adder.AddLinks({ reading, Site("/watch/vid042") });
    QVERIFY(record.Busy.wait(Timeout));
    // The total counts the queued link as well, though its reading has not begun.
    QCOMPARE(record.Busy.last().first().toString(), QStringLiteral("Adding videos to the list...(1/2)"));
    // Without this wait Abort() could come before a query process exists, and the later check that
    // none is left would pass without having shown anything.
    QTRY_VERIFY_WITH_TIMEOUT(!ProcessesWith(reading).isEmpty(), Timeout);

    adder.Abort();
    // Checked with no event loop in between: Finished has to be sent from within Abort() itself.
    QCOMPARE(record.Finished.size(), 1);
    QCOMPARE(record.Finished.first().first().toBool(), true);
    QVERIFY(!adder.IsBusy());
    QTRY_VERIFY_WITH_TIMEOUT(ProcessesWith(reading).isEmpty(), Timeout);

    // The next link is read on its own: the aborted and the dropped link never come back.
    adder.AddLinks({ Site("/watch/vid043") });
    QVERIFY(record.Finished.wait(Timeout));
    QCOMPARE(record.Finished.size(), 2);
    QCOMPARE(record.Finished.last().first().toBool(), false);
    // The count starts afresh at 1/1. If the dropped link were still queued, the total would be
    // higher.
    QCOMPARE(record.Busy.last().first().toString(), QStringLiteral("Adding videos to the list...(1/1)"));
    QCOMPARE(record.Items.size(), 1);
    QCOMPARE(record.Items.first().Link, Site("/watch/vid043"));
    QCOMPARE(record.Log, QStringList());
    QCOMPARE(record.Errors.size(), 0);
}

void TestDownloadReal::downloadRun()
{
    const QString out = FDir.filePath("run");
    QList<TDownloadProcess*> processes;
    // More processes than the ProcessCount of 3 set below, so the pool is larger than what the run
    // may use at once. They belong to the test object and so outlive the run that points to them.
    for (int i = 0; i < 8; ++i)
        processes << new TDownloadProcess(this);
    TDownloadRun run(processes);
    QStringList log;
    connect(&run, &TTaskRunner::LogLine, this, [&log](const QString& line) { log << line; });
    QMap<int, QString> rowText;
    // Each new text replaces the row's former one, so after the run the map holds the last thing
    // every row showed.
    connect(&run, &TDownloadRun::RowProgress, this, [&rowText](int row, const QString& text, int) { rowText[row] = text; });
    QSignalSpy finished(&run, &TTaskRunner::Finished);

    TDownloadItem subtitled = Item(Site("/watch/vid001"), "MP4, 320X240, DASH, VIDEO, 136K", "137", "one");
    subtitled.SubIndex = 1;
    const QList<TDownloadItem> items = {
        subtitled,
        Item(Site("/watch/vid002"), "WEBM, 160X120, DASH, VIDEO, 92K", "244", "two"),
        Item(Site("/noaudio/vid003"), "MP4, 320X240, DASH, VIDEO", "137", "three"),
        Item(Site("/missing/vid004"), "MP4, 320X240, DASH, VIDEO", "137", "four"),
        Item(Site("/auth/watch/vid005"), "M4A, AUDIO, ONLY, DASH, AUDIO", "140", "five"),
    };
    TDownloadRunOptions options = Options(out);
    options.ProcessCount = 3;
    options.Login = { "tester", Password };
    options.LogFolder = FDir.filePath("logs");
    QString message;
    QVERIFY2(run.Start(items, options, &message), qPrintable(message));
    // The log window's command lines, written when the run starts.
    QFile commandFile(options.LogFolder + "/cmd.txt");
    QVERIFY(commandFile.open(QIODevice::ReadOnly));
    const QString commandText = QString::fromUtf8(commandFile.readAll());
    QCOMPARE(commandText, DownloadCommandFileLines(run.Plan()).join('\n') + '\n');
    QVERIFY(commandText.contains("vid001"));
    QVERIFY(!commandText.contains(Password));
    QVERIFY(QFileInfo(out + "/Converted").isDir());
    // The four video rows count 4 steps each and the audio row 2, 18 in all.
    QCOMPARE(run.Total(), 4 + 4 + 4 + 4 + 2);
    QVERIFY(finished.wait(Timeout));
    // Done reaches the total although two rows fail, so the steps a failed row no longer takes are
    // counted as well; otherwise the progress would stop short of its end. The status is esDone
    // too, and the failures show in the argument of Finished.
    QCOMPARE(run.Done(), run.Total());
    QCOMPARE(run.EncoderStatus(), TEncoderStatus::esDone);

    const QString d = out + "/Downloaded/";
    QCOMPARE(Streams(d + "one.mp4"), QStringLiteral("h264,aac"));
    QVERIFY(QFileInfo(d + "one.en.vtt").size() > 0);
    // The item asked for a video format alone, so the vorbis stream shows that audio was fetched
    // and joined to it, and that the result stayed a .webm.
    QCOMPARE(Streams(d + "two.webm"), QStringLiteral("vp8,vorbis"));
    QCOMPARE(Streams(d + "five.m4a"), QStringLiteral("aac"));
    // The video half of "three" had no audio to pair with; "four" never existed.
    QVERIFY(!QFileInfo::exists(d + "three.mp4"));
    QVERIFY(!QFileInfo::exists(d + "three_muxed.mp4"));
    QVERIFY(!QFileInfo::exists(d + "four.mp4"));
    QCOMPARE(finished.first().first().toInt(), 2);
    QList<int> failed = run.FailedRows();
    // Three processes work at once, so the order in which rows fail is not fixed.
    std::sort(failed.begin(), failed.end());
    QCOMPARE(failed, (QList<int> { 2, 3 }));
    QVERIFY2(rowText.value(3).startsWith("Error code: 1 - ") && rowText.value(3).contains("404"), qPrintable(rowText.value(3)));
    QCOMPARE(rowText.value(0), QStringLiteral("Done"));
    // One result per row, the failed ones with the row's own error.
    QCOMPARE(run.Results().size(), items.size());
    // Looked up by Item, not by position, as the order of the results is not something to rely on.
    // A failed row has an empty Output.
    for (const TItemResult& r : run.Results()) {
        QCOMPARE(r.Status, r.Item == 2 || r.Item == 3 ? TItemStatus::isFailed : TItemStatus::isDone);
        QCOMPARE(r.Name, run.Plan().RowNames.at(r.Item));
        QCOMPARE(r.Output, r.Item == 0 ? d + "one.mp4" : r.Item == 1 ? d + "two.webm" : r.Item == 4 ? d + "five.m4a" : QString());
    }
    for (const TItemResult& r : run.Results())
        if (r.Item == 3)
            QCOMPARE(r.Reason, rowText.value(3));
    // Only the intermediate files of the pairs are gone; the rename lists too.
    QCOMPARE(QDir(d).entryList({ "*_muxed*", "*.part", "*.unfinished*" }, QDir::Files | QDir::Hidden), QStringList());
    // Not recursive, so the cmd.txt in the logs folder below does not count.
    QCOMPARE(QDir(FDir.path()).entryList({ "*.txt" }, QDir::Files), QStringList());

    // The password is nowhere: not in a command line, the command file, the console output or the log.
    const QString everything = DownloadCommandFileLines(run.Plan()).join('\n') + run.GetConsoleOutput().join('\n')
                               + log.join('\n');
    QVERIFY(!everything.contains(Password));
    // HTTP basic authentication sends "user:password" in Base64, so the password could also appear
    // in this form, for instance in a printed request header.
    QVERIFY(!everything.contains(QString::fromLatin1(("tester:" + Password).toUtf8().toBase64())));
}

void TestDownloadReal::stopMidDownload()
{
    const QString out = FDir.filePath("stopped");
    TDownloadProcess process;
    TDownloadRun run({ &process });
    int shown = 0;
    connect(&run, &TDownloadRun::RowProgress, this, [&shown](int, const QString&, int percent) { shown = qMax(shown, percent); });
    QSignalSpy finished(&run, &TTaskRunner::Finished);
    QString message;
    QVERIFY(run.Start({ Item(Site("/slow/watch/vid001"), "MP4, 320X240, DASH, VIDEO", "137", "slow") }, Options(out), &message));
    // Progress above zero means that data has arrived, so the stop falls in the middle of a
    // transfer and there is a partial file to keep.
    QTRY_VERIFY_WITH_TIMEOUT(shown > 0, Timeout);
    QVERIFY(process.ProcessID() > 0);
    run.Stop();
    QVERIFY(finished.wait(Timeout));
    QCOMPARE(run.EncoderStatus(), TEncoderStatus::esStopped);
    QCOMPARE(process.EncoderStatus(), TEncoderStatus::esStopped);
    QVERIFY(process.StoppedByUser());
    QCOMPARE(process.ProcessID(), 0);
    QVERIFY(!QFileInfo::exists(out + "/Downloaded/slow.mp4"));
    // What was downloaded stays for the next run to continue from.
    QVERIFY(QFileInfo(UnfinishedName(out + "/Downloaded/slow.mp4") + ".part").size() > 0);
    // A stopped row is reported as stopped, not as failed, and has neither a reason nor an output.
    QCOMPARE(run.Results(), (QList<TItemResult> { { 0, "slow", TItemStatus::isStopped, QString(), QString() } }));
}

// A run left behind mid-download (the window closed) keeps its journal and the partial file; the resumed
// run continues from that file, and only the checked whole file gets the final name.
void TestDownloadReal::resumeFromPartial()
{
    const QString out = FDir.filePath("resumed");
    const QString journals = FDir.filePath("journals");
    const QString file = out + "/Downloaded/cut.mp4";
    const QString part = UnfinishedName(file) + ".part";
    TDownloadRunOptions options = Options(out);
    // Without pairing the row fetches one stream, so there is a single partial file, and the
    // result can be compared byte for byte with the site's v137.mp4.
    options.DashPairing = false;
    const QList<TDownloadItem> items = { Item(Site("/slow/watch/vid001"), "MP4, 320X240, DASH, VIDEO", "137", "cut") };
    {
        TDownloadProcess process;
        TDownloadRun run({ &process });
        TJournalRecorder recorder;
        // Attached before the run starts, so the journal exists when the first row reports.
        QVERIFY(recorder.Start(&run, journals, TJournalKind::Download, DownloadJournalSettings({}, {}),
                               DownloadJournalItems(items, out)));
        QSignalSpy finished(&run, &TTaskRunner::Finished);
        QString message;
        QVERIFY2(run.Start(items, options, &message), qPrintable(message));
        // Waits for a solid piece of the file, so the resume has an offset well above zero. That
        // the file was still incomplete is checked further down, where the original must be larger
        // than kept.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() > 20000, Timeout);
        // Leave() has to come before Stop(). The recorder must no longer follow the run when it is
        // stopped, or the stop could be noted as the batch's end and there would be nothing to
        // claim below.
        recorder.Leave();
        run.Stop();
        QVERIFY(finished.wait(Timeout));
    }
    // Read after Finished, when the process no longer writes. The number must be exact, as the
    // console text and the request log are both searched for it.
    const qint64 kept = QFileInfo(part).size();
    QVERIFY(kept > 0);
    QVERIFY(!QFileInfo::exists(file));

    auto journal = std::make_unique<TBatchJournal>();
    TJournalRecord record;
    QVERIFY(ClaimNewestInterrupted(journals, journal.get(), &record));
    QCOMPARE(record.Kind, TJournalKind::Download);
    const TDownloadResume resume = DownloadRowsToResume(record);
    // Maps the rows of the resumed run to those of the journal: its row 0 is row 0 of the first
    // run.
    QCOMPARE(resume.ItemMap, QList<int> { 0 });
    QCOMPARE(resume.Items.first().Link, items.first().Link);

    TDownloadProcess process;
    TDownloadRun run({ &process });
    TJournalRecorder recorder;
    // The claimed journal is handed over here, so the resumed run goes on writing to the same one
    // and can end it. The local pointer is empty afterwards.
    recorder.Resume(&run, std::move(journal), resume.ItemMap);
    QSignalSpy finished(&run, &TTaskRunner::Finished);
    bool finalBeforeDone = false;
    connect(&run, &TDownloadRun::RowProgress, this, [&](int, const QString&, int) { finalBeforeDone |= QFileInfo::exists(file); });
    QString message;
    QVERIFY2(run.Start(resume.Items, options, &message), qPrintable(message));
    QVERIFY(finished.wait(Timeout));
    QCOMPARE(finished.first().first().toInt(), 0);
    QVERIFY(!finalBeforeDone);
    QVERIFY2(run.GetConsoleOutput().join('\n').contains(QStringLiteral("Resuming download at byte %1").arg(kept)),
             qPrintable(run.GetConsoleOutput().join('\n')));
    QCOMPARE(run.Results().first().Output, file);
    // The site was asked for the rest only.
    const QStringList requests = QString::fromUtf8(Fetch(Site("/requests"))).split('\n');
    // With 24576 bytes kept the request must read "bytes=24576-", a range from that offset to the
    // end of the file. A download begun anew would have no such line.
    QVERIFY2(requests.contains(QStringLiteral("/slow/media/v137.mp4 bytes=%1-").arg(kept)), qPrintable(requests.join('\n')));
    const QByteArray original = Fetch(Site("/media/v137.mp4"));
    QFile downloaded(file);
    QVERIFY(downloaded.open(QIODevice::ReadOnly));
    QVERIFY(original.size() > kept);
    QVERIFY(downloaded.readAll() == original);
    QVERIFY(!QFileInfo::exists(part));
    // The resumed run is over: its journal has its end line and is no longer offered.
    QVERIFY(InterruptedJournals(journals).isEmpty());
}

void TestDownloadReal::downloadConverted()
{
    const QString out = FDir.filePath("converted");
    QVERIFY(QDir().mkpath(out));
    // A file of the converted name already there is kept: the conversion takes a free name.
    QFile taken(out + "/conv.avi");
    QVERIFY(taken.open(QIODevice::WriteOnly) && taken.write("keep") == 4);
    taken.close();
    TDownloadProcess process;
    TDownloadRun run({ &process });
    int converting = 0;
    // Download progress comes through the same signal. The "time=" of FFmpeg's progress lines
    // tells the conversion's percentages apart, so a download at 100 does not count as one.
    connect(&run, &TDownloadRun::RowProgress, this, [&](int, const QString& text, int percent) {
        if (text.contains("time="))
            converting = qMax(converting, percent);
    });
    QSignalSpy finished(&run, &TTaskRunner::Finished);
    TOptionsSnapshot codecs;
    codecs.Main.VideoCodec = vcXvid;
    codecs.Main.AudioCodec = acMp3;
    codecs.Main.Container = ctAVI;
    codecs.Codec.VideoBitrate = "300";
    codecs.Codec.AudioBitrate = "64";
    TDownloadRunOptions options = Options(out);
    options.ConvertDownloaded = true;
    options.Conversion = DownloadConversion(codecs);
    QString message;
    QVERIFY2(run.Start({ Item(Site("/watch/vid001"), "MP4, 320X240, DASH, VIDEO", "137", "conv") }, options, &message),
             qPrintable(message));
    // One step more than the 4 that a video row takes in downloadRun: the conversion.
    QCOMPARE(run.Total(), 5);
    QVERIFY(finished.wait(Timeout));
    QCOMPARE(finished.first().first().toInt(), 0);
    QCOMPARE(run.Plan().FilesToCheck, (QStringList { out + "/Downloaded/conv.mp4", out + "/conv_1.avi" }));
    QCOMPARE(Streams(out + "/Downloaded/conv.mp4"), QStringLiteral("h264,aac"));
    // ffprobe names the video format, not the encoder, so Xvid video shows as mpeg4.
    QCOMPARE(Streams(out + "/conv_1.avi"), QStringLiteral("mpeg4,mp3"));
    QCOMPARE(QFileInfo(out + "/conv.avi").size(), 4);
    QVERIFY(run.CheckResult().FailedFiles.isEmpty());
    QVERIFY2(converting > 0, "the conversion showed no progress");
}

// The same link twice gives one file and an "Already downloaded" row; a playlist run then fetches only
// the entries the archive lacks, though the earlier file was moved away.
void TestDownloadReal::archiveSkipsWhatWasDownloaded()
{
    const QString out = FDir.filePath("archived");
    TDownloadRunOptions options = Options(out);
    // Without pairing a downloaded video makes one request for v137.mp4, so the number of requests
    // equals the number of videos fetched.
    options.DashPairing = false;
    options.ArchiveFile = DefaultArchiveFile(out);
    const QString link = Site("/watch/vid0001");
    // The log covers the whole life of the site, and the text also matches the /slow/media lines
    // of earlier tests. Only the difference from the count taken next means anything.
    const auto fetched = [this] { return QString::fromUtf8(Fetch(Site("/requests"))).count("/media/v137.mp4 "); };
    const qsizetype before = fetched();
    TDownloadProcess process;
    TDownloadRun run({ &process });
    QStringList shown;
    connect(&run, &TDownloadRun::RowProgress, this, [&](int row, const QString& text, int) { shown << QString::number(row) + text; });
    QVERIFY(RunToEnd(run, { Item(link, "MP4, 320X240, DASH, VIDEO", "137", "first"),
                            Item(link, "MP4, 320X240, DASH, VIDEO", "137", "again") }, options));
    // A row skipped because of the archive counts as done, not as failed.
    QCOMPARE(run.FailureCount(), 0);
    QCOMPARE(run.AlreadyDownloadedRows(), QList<int> { 1 });
    QCOMPARE(run.Results().last(), (TItemResult { 1, "again", TItemStatus::isDone, kAlreadyDownloaded, QString() }));
    QVERIFY(shown.contains(QStringLiteral("1Already downloaded")));
    QCOMPARE(QDir(out + "/Downloaded").entryList(QDir::Files), QStringList { "first.mp4" });
    QCOMPARE(fetched(), before + 1);
    // With the file gone, the archive is the one thing left that can tell the second run to skip
    // this video.
    QVERIFY(QFile::remove(out + "/Downloaded/first.mp4"));

    TLinkAdder adder(Adapter, FDir.path());
    adder.SetDownloadImages(false);
    adder.SetPreferredFormat("mp4, 320x240, DASH, video");
    TAdderRecord record(adder);
    adder.AddPlaylists({ Site("/feed.rss?n=3") });
    QVERIFY(record.Finished.wait(Timeout));
    QCOMPARE(record.Items.size(), 3);
    // The same run object is started again, so the failure count and the list of skipped rows must
    // be those of this start. Row 0 is vid0001, known from the first run.
    QVERIFY(RunToEnd(run, record.Items, options));
    QCOMPARE(run.FailureCount(), 0);
    QCOMPARE(run.AlreadyDownloadedRows(), QList<int> { 0 });
    QCOMPARE(QDir(out + "/Downloaded").entryList(QDir::Files).size(), 2);
    // One request from the first run and two from this one, for vid0002 and vid0003.
    QCOMPARE(fetched(), before + 3);
    QFile archive(options.ArchiveFile);
    QVERIFY(archive.open(QIODevice::ReadOnly));
    // One line for each video fetched; the rows that were skipped add none.
    QCOMPARE(archive.readAll().count('\n'), 3);
}

// Two downloads of about 1 MB under 200 KB/s in total cannot be done in less than 8 s.
void TestDownloadReal::speedLimitIsShared()
{
    const QString out = FDir.filePath("limited");
    TDownloadRunOptions options = Options(out);
    options.ProcessCount = 2;
    options.RateLimit = 200 * 1024;
    TDownloadProcess first, second;
    TDownloadRun run({ &first, &second });
    // Both items fetch the same link under different names. No archive file is set here, so the
    // second is not skipped as a duplicate.
    const QString link = Site("/media/big.mp4");
    QElapsedTimer clock;
    clock.start();
    QVERIFY(RunToEnd(run, { Item(link, "MP4, UNKNOWN", "mp4", "one"), Item(link, "MP4, UNKNOWN", "mp4", "two") }, options));
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(run.FailureCount(), 0);
    const qint64 size = QFileInfo(out + "/Downloaded/one.mp4").size();
    QVERIFY2(size > 900 * 1000, qPrintable(QString::number(size)));
    QCOMPARE(QFileInfo(out + "/Downloaded/two.mp4").size(), size);
    // Two files of over 900000 bytes at 204800 bytes per second take at least 8.7 s together. If
    // each process had the full limit to itself, both transfers would be over in about half that
    // time.
    QVERIFY2(elapsed >= 8000, qPrintable(QString::number(elapsed)));
}

// A page that answers 403 without its cookie is read and downloaded with a browser profile holding it,
// and the cookie's value is in none of the files written meanwhile.
void TestDownloadReal::cookiesFromBrowserProfile()
{
    QTemporaryDir profile;
    QProcess sqlite;
    sqlite.start("python3", { "-c",
                              "import sqlite3,sys\n"
                              "c=sqlite3.connect(sys.argv[1])\n"
                              "c.execute(\"CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL "
                              "DEFAULT '', name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER, "
                              "creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER)\")\n"
                              "c.execute('INSERT INTO moz_cookies (name,value,host,path,expiry,lastAccessed,creationTime,"
                              "isSecure,isHttpOnly) VALUES (?,?,?,?,?,0,0,0,0)', ('session',sys.argv[2],'127.0.0.1','/',4102444800))\n"
                              "c.commit()\n",
                              profile.filePath("cookies.sqlite"), FCookie });
    QVERIFY(sqlite.waitForFinished(Timeout) && sqlite.exitCode() == 0);
    const QString link = Site("/members/ld/vid002");
    QVERIFY(Fetch(link).isEmpty()); // 403 without the cookie

    // Everything the adder and the run write goes below this folder, so one search at the end
    // covers it all. The profile lies outside, because its database holds the cookie's value by
    // design.
    QTemporaryDir work;
    TLinkAdder adder(Adapter, work.path());
    adder.SetDownloadImages(false);
    adder.SetCookiesFromBrowser(CookieOption("firefox", profile.path()));
    TAdderRecord record(adder);
    adder.AddLinks({ link });
    QVERIFY(record.Finished.wait(Timeout));
    QCOMPARE(record.Items.size(), 1);

    TDownloadRunOptions options = Options(work.filePath("out"));
    options.TempFolder = work.filePath("temp");
    // The temp folder is made here by the test, while the output and log folders are left for the
    // run to create.
    QVERIFY(QDir().mkpath(options.TempFolder));
    options.LogFolder = work.filePath("logs");
    options.CookiesFromBrowser = CookieOption("firefox", profile.path());
    options.ArchiveFile = DefaultArchiveFile(options.OutputFolder);
    TDownloadProcess process;
    TDownloadRun run({ &process });
    QVERIFY(RunToEnd(run, record.Items, options));
    QCOMPARE(run.FailureCount(), 0);
    QCOMPARE(Streams(run.Results().first().Output), QStringLiteral("h264,aac"));
    QFile cmd(options.LogFolder + "/cmd.txt");
    QVERIFY(cmd.open(QIODevice::ReadOnly));
    // The command line names the browser and the profile folder, from which the value is read
    // later; the value itself has no place in it.
    QVERIFY(cmd.readAll().contains("--cookies-from-browser firefox:" + profile.path().toUtf8()));
    QVERIFY(!run.GetConsoleOutput().join('\n').contains(FCookie));
    QCOMPARE(FilesHolding(work.path(), FCookie.toUtf8()), QStringList());
}

// Title, uploader and chapters the page gives end up in the file, with the thumbnail as its cover.
void TestDownloadReal::embeddedMetadata()
{
    const QString out = FDir.filePath("embedded");
    TDownloadRunOptions options = Options(out);
    options.Extras.Metadata = true;
    options.Extras.Thumbnail = true;
    TDownloadProcess process;
    TDownloadRun run({ &process });
    QVERIFY(RunToEnd(run, { Item(Site("/ld/vid001"), "MP4, UNKNOWN", "0", "tagged") }, options));
    QCOMPARE(run.FailureCount(), 0);
    const QString file = out + "/Downloaded/tagged.mp4";
    QProcess probe;
    // ffprobe prints the file's tags and those of the chapters in the same "TAG:title=" form, so
    // the title and the chapter names are all looked for in one text.
    probe.start("ffprobe", { "-v", "error", "-show_entries", "format_tags=title,artist:chapter_tags=title", "-of",
                             "default=nw=1", file });
    QVERIFY(probe.waitForFinished(Timeout));
    const QString tags = QString::fromUtf8(probe.readAllStandardOutput());
    QVERIFY2(tags.contains("TAG:title=First Test Video") && tags.contains("TAG:artist=Test Uploader"), qPrintable(tags));
    for (const char* chapter : { "Opening", "Middle", "Closing" })
        QVERIFY2(tags.contains(QStringLiteral("TAG:title=") + chapter), qPrintable(tags));
    const QString streams = Streams(file);
    // ffprobe lists a JPEG cover as a further video stream with the codec mjpeg. It must come
    // last; streams between the audio and the cover are tolerated.
    QVERIFY2(streams.startsWith("h264,aac") && streams.endsWith(",mjpeg"), qPrintable(streams));
}

QTEST_GUILESS_MAIN(TestDownloadReal)
#include "tst_download_real.moc"
