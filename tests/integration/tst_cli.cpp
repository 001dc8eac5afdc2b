// durivo-cli run as a real program on generated media, the generated DVD folder and the loopback
// video site: exit status, events, outputs and what a Ctrl-C leaves behind.
#include "dvdgen.h"
#include "mediagen.h"

#include "../fixtures/videosite.h"

#include "core/app/runenvironment.h"
#include "core/engine/batchjournal.h"
#include "core/engine/outputnames.h"
#include "core/mediatools/toolcommands.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// The path is fixed at build time, so the tests run the program from the build and not one found
// on the PATH.
const QString Cli = QStringLiteral(DURIVO_PROGRAM_DIR "/durivo-cli");
// Milliseconds, so five minutes as the upper limit for one run of the program.
constexpr int Timeout = 300000;

// What is left of a finished run. Exit keeps -1 for a program that crashed or had to be killed,
// which no test expects, so such a run fails its exit status check.
struct TRun {
    int Exit = -1;
    QString Out;
    QString Err;
    // Empty parts are dropped, so the last element is the last printed line and not the rest
    // behind the closing line break.
    QStringList Lines() const { return Out.split(u'\n', Qt::SkipEmptyParts); }
    // The JSON event lines of --json.
    QList<QJsonObject> Events() const
    {
        // A line that is no JSON gives an empty object instead of being skipped. It then shows up
        // as a surplus event in the callers' comparisons.
        QList<QJsonObject> events;
        for (const QString& line : Lines())
            events << QJsonDocument::fromJson(line.toUtf8()).object();
        return events;
    }
    // Out and Err go in with one call of arg(), which replaces both at once; a "%1" or "%3" in the
    // program's own output is therefore left as it is.
    QString Say() const { return QStringLiteral("exit %1\n--- out\n%2--- err\n%3").arg(Exit).arg(Out, Err); }
};

// Runs the program to its end and collects both streams. Standard input is the null device, so a
// tool that tries to read from it meets the end of file instead of waiting for a key.
TRun RunCli(const QStringList& arguments, const QString& workingFolder = {})
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    p.start(Cli, arguments);
    TRun r;
    // On a timeout the program is killed, and the second wait lets QProcess take in its end; the
    // exit status then is not a normal one and the result stays at -1.
    if (!p.waitForFinished(Timeout))
        p.kill();
    p.waitForFinished();
    r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Asks ffprobe for the length of a file, printed as a bare number. A missing or unreadable file
// gives no number and so 0.0, which fails the length comparisons, as they expect at least two
// seconds with half a second of tolerance.
double Seconds(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    probe.waitForFinished(60000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble();
}

// The names of the files in a folder tree (a batch keeps the sources' folder names below its output folder).
QStringList FilesIn(const QString& folder)
{
    // Names without their folders, and no hidden ones, so unfinished files with a leading dot do
    // not appear here. Two files of the same name in different folders would be listed twice.
    QStringList names;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QFileInfo(it.next()).fileName();
    // The iterator promises no order; sorted, the list can be compared with a fixed one. A leading
    // "-" sorts before letters.
    names.sort();
    return names;
}

// Gives the full path of the first match, or an empty text. Unlike FilesIn it sees hidden files,
// which interrupt() needs to catch an output in the making. The name is used as a wildcard
// pattern, so "*", "?" and "[" in it would not be taken literally.
QString Find(const QString& folder, const QString& name)
{
    QDirIterator it(folder, {name}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// ffmpeg arguments of a clip of the given length (mpeg4 and mp3, 160x120).
bool MakeClip(const QString& path, int seconds, const QStringList& extra = {})
{
    // The extra arguments go behind the codecs and before the output path, where ffmpeg applies
    // them to the output, as "-movflags +faststart" needs.
    const QString d = QString::number(seconds);
    return mediagen::RunFFmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=" + d, "-f",
                                           "lavfi", "-i", "sine=frequency=440:duration=" + d, "-c:v", "mpeg4", "-c:a",
                                           "aac"}
                               + extra + QStringList{path});
}

} // namespace

// Runs the program as a separate process, so a test can reach it only through arguments, signals
// and files. Outputs get a folder per test or row; the settings file in the app data folder is
// shared, so the tests that write it also remove it again.
class TestCli : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString FIn;   // sources (names with blanks, quotes and a leading "-")
    QString FGood1, FGood2, FCut, FTracks, FMp3, FImage;

    // Creates the folder as well, so the caller can write into it before the program runs. The
    // path is absolute, like that of FDir.
    QString Out(const QString& name) const
    {
        const QString path = FDir.filePath(QStringLiteral("out/") + name);
        QDir().mkpath(path);
        return path;
    }
    // The tool tables' placeholders: the generated clip, picture and sound, and the case's output folder.
    void FillIn(QStringList& arguments, const QString& out) const
    {
        // Replaces within the strings too: "OUT/clip.gif" becomes a path in the case's folder.
        // Case matters, so command words in small letters are left alone.
        arguments.replaceInStrings(QStringLiteral("VIDEO"), FGood1);
        arguments.replaceInStrings(QStringLiteral("IMAGE"), FImage);
        arguments.replaceInStrings(QStringLiteral("AUDIO"), FMp3);
        arguments.replaceInStrings(QStringLiteral("OUT"), out);
    }

private slots:
    void initTestCase()
    {
        // Checked first: a missing program then fails here once with a clear cause instead of in
        // each test.
        QVERIFY(QFileInfo(Cli).isExecutable());
        // Quotes, a comma, a blank and a letter outside ASCII, as this folder is itself given to
        // the program as a source.
        FIn = FDir.filePath(QStringLiteral("in \"src\", ü"));
        QVERIFY(QDir().mkpath(FIn));
        FGood1 = FIn + QStringLiteral("/-one 'a'.mkv");
        FGood2 = FIn + QStringLiteral("/two.avi");
        // This and the files below lie outside FIn, so converting that folder finds just the two
        // good clips. Tests count on the exact number.
        FCut = FDir.filePath(QStringLiteral("cut.mp4"));
        FTracks = FDir.filePath(QStringLiteral("tracks.mkv"));
        FMp3 = FDir.filePath(QStringLiteral("tone.mp3"));
        FImage = FDir.filePath(QStringLiteral("logo.png"));
        // The lengths differ, two and three seconds, so a length check also tells whether an
        // output came from the right source.
        QVERIFY(MakeClip(FGood1, 2));
        QVERIFY(MakeClip(FGood2, 3));
        // Its header promises six seconds, most of its data is gone: the tools exit 0 and only the
        // output check finds the result cut short.
        const QString whole = FDir.filePath(QStringLiteral("whole.mp4"));
        // faststart moves the index to the front of the file. It survives the cut that way; at the
        // end of the file it would be lost, and the source could not be opened at all.
        QVERIFY(MakeClip(whole, 6, {"-movflags", "+faststart"}));
        QFile w(whole);
        QVERIFY(w.open(QIODevice::ReadOnly));
        // Keeps the first three tenths of the bytes: of 100000 it writes 30000. The index still
        // speaks of six seconds.
        QVERIFY(mediagen::WriteFile(FCut, w.read(w.size() * 3 / 10)));
        // Two sound tracks and one subtitle track, which probe() counts.
        QVERIFY(mediagen::MakeTracksMkv(FTracks));
        QVERIFY(mediagen::MakeMp3(FMp3, 2));
        QVERIFY(mediagen::RunFFmpeg({"-f", "lavfi", "-i", "color=c=red:size=64x48", "-frames:v", "1", FImage}));
    }

    // PLACEHOLDER, IMAGE and AUDIO are replaced by real files, so that such a row fails for the
    // fault it is about and not for a missing input.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");
        QTest::newRow("no command") << QStringList{} << "no command given";
        QTest::newRow("unknown command") << QStringList{"transmogrify"} << "unknown command \"transmogrify\"";
        QTest::newRow("unknown option") << QStringList{"convert", "--frobnicate", "x"} << "frobnicate";
        QTest::newRow("convert nothing") << QStringList{"convert"} << "no file given";
        QTest::newRow("missing file") << QStringList{"convert", "/nonexistent/a.avi"} << "/nonexistent/a.avi: no such file";
        QTest::newRow("processes 0") << QStringList{"convert", "--processes", "0", "."} << "--processes takes a whole number";
        QTest::newRow("no such profile") << QStringList{"convert", "--profile", "No Such", "PLACEHOLDER"}
                                         << "Cannot find profile \"No Such\"";
        QTest::newRow("profile path") << QStringList{"convert", "--profile", "../../etc/passwd", "PLACEHOLDER"}
                                      << "Cannot find profile";
        QTest::newRow("ftp link") << QStringList{"download", "ftp://127.0.0.1/a"} << "only http and https";
        // Behind "--" the text is a link even though it looks like an option, and it must be
        // refused for not being one of the two schemes.
        QTest::newRow("option as link") << QStringList{"download", "--", "--exec=touch x"} << "only http and https";
        QTest::newRow("file link") << QStringList{"download", "file:///etc/passwd"} << "only http and https";
        // The link in this and the next rows points at a loopback port; the error has to come
        // before any connection is tried.
        QTest::newRow("bad rate") << QStringList{"download", "--limit-rate", "fast", "http://127.0.0.1:1/"} << "--limit-rate";
        QTest::newRow("unknown browser") << QStringList{"download", "--cookies-from-browser", "netscape", "http://127.0.0.1:1/"}
                                         << "not a browser the downloader reads cookies from";
        // Two options that contradict each other are an error; neither silently wins.
        QTest::newRow("archive twice") << QStringList{"download", "--archive", "a.txt", "--no-archive", "http://127.0.0.1:1/"}
                                       << "exclude each other";
        QTest::newRow("bad sponsorblock") << QStringList{"download", "--sponsorblock", "all", "http://127.0.0.1:1/"}
                                          << "mark or remove";
        QTest::newRow("rip without title") << QStringList{"rip", "."} << "--title";
        QTest::newRow("gif bad time") << QStringList{"gif", "PLACEHOLDER", "--start", "1:xx"} << "is no time";
        QTest::newRow("watermark one file") << QStringList{"watermark", "PLACEHOLDER"} << "exactly two files";
        QTest::newRow("dub bad format") << QStringList{"dub", "a", "b", "--format", "ZIP"} << "no container \"ZIP\"";
        QTest::newRow("still no output") << QStringList{"still", "IMAGE", "PLACEHOLDER"} << "--output";
        // The format is stated twice and differently here. toolOutputs_data has the counterpart
        // where both agree.
        QTest::newRow("dub extension against format")
            << QStringList{"dub", "PLACEHOLDER", "AUDIO", "--format", "mp4", "--output", "x.mkv"}
            << "--output \"x.mkv\" names a MKV file where --format asks for MP4.";
        QTest::newRow("watermark unknown extension")
            << QStringList{"watermark", "PLACEHOLDER", "IMAGE", "--output", "/tmp/x.v2"} << "cannot make a \".v2\" file";
        QTest::newRow("still folder only") << QStringList{"still", "IMAGE", "AUDIO", "--output", "/tmp/"}
                                           << "is no valid output name";
        QTest::newRow("gif not a gif") << QStringList{"gif", "PLACEHOLDER", "--output", "x.png"} << "only a GIF";
    }

    // Wrong usage ends with exit status 2 and a message on the error stream, which sets it apart
    // from status 1, where the run took place and a file failed.
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        arguments.replaceInStrings(QStringLiteral("PLACEHOLDER"), FGood1);
        arguments.replaceInStrings(QStringLiteral("IMAGE"), FImage);
        arguments.replaceInStrings(QStringLiteral("AUDIO"), FMp3);
        const TRun r = RunCli(arguments);
        // Compared inside QVERIFY2 so that a failure shows everything the program printed, not
        // just two numbers.
        QVERIFY2(r.Exit == 2, qPrintable(r.Say()));
        QVERIFY2(r.Err.contains(says), qPrintable(r.Say()));
    }

    void help_data()
    {
        // One row per command; a new command gets its help checked by adding its name here.
        QTest::addColumn<QString>("command");
        for (const char* c : {"convert", "rip", "download", "gif", "watermark", "dub", "still", "probe"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }

    void help()
    {
        QFETCH(QString, command);
        const TRun r = RunCli({command, QStringLiteral("--help")});
        QCOMPARE(r.Exit, 0);
        // Help that was asked for goes to standard output with exit status 0, unlike the messages
        // about wrong usage.
        QVERIFY2(r.Out.startsWith(QStringLiteral("Usage: durivo-cli ") + command), qPrintable(r.Out));
        QVERIFY(r.Out.contains(QStringLiteral("--json")));
        // These three write to a name the user chooses. simplified() turns line breaks and indents
        // into single blanks, so the sentence is found however the help is wrapped.
        if (command == QLatin1String("watermark") || command == QLatin1String("dub") || command == QLatin1String("still"))
            QVERIFY2(r.Out.simplified().contains(QStringLiteral("A name with a folder goes to that folder")),
                     qPrintable(r.Out));
        // The window's defaults, from the one place both read.
        const durivo::TGifRequest gif;
        // The expected values come from a default TGifRequest and not from literals, so changing a
        // default there needs no change here, while a help text that does not follow it fails.
        if (command == QLatin1String("gif"))
            for (const QString& value : QStringList{gif.Width, gif.Height, gif.Fps, gif.DelayMs, gif.MemoryMB})
                QVERIFY2(r.Out.contains(QStringLiteral("(default %1)").arg(value)), qPrintable(value));
    }

    // One readable and one unreadable file in the same run: the second is reported with an error
    // and makes the exit status 1, but does not hide what was found in the first.
    void probe()
    {
        const QString notMedia = FDir.filePath(QStringLiteral("notes.dat"));
        QVERIFY(mediagen::WriteFile(notMedia, "no media here\n"));
        const TRun r = RunCli({"probe", "--json", FTracks, notMedia});
        QVERIFY2(r.Exit == 1, qPrintable(r.Say()));
        const QList<QJsonObject> e = r.Events();
        // Two files and the summary. The size is checked before the elements are read by index
        // below.
        QCOMPARE(e.size(), 3);
        QCOMPARE(e[0].value("file").toString(), FTracks);
        // toInt() gives 0 for a number with a fraction, so this also requires that the length is
        // told in whole seconds.
        QCOMPARE(e[0].value("seconds").toInt(), 2);
        QCOMPARE(e[0].value("video").toBool(), true);
        QCOMPARE(e[0].value("audioTracks").toArray().size(), 2);
        QCOMPARE(e[0].value("subtitleTracks").toArray().size(), 1);
        QVERIFY(e[1].contains("error"));
        QCOMPARE(e[2].value("event").toString(), QStringLiteral("summary"));
        QCOMPARE(e[2].value("succeeded").toInt(), 1);
        QCOMPARE(e[2].value("failed").toInt(), 1);

        // The same facts in the plain text form, where a run without a failed file ends with 0.
        const TRun text = RunCli({"probe", FTracks});
        QCOMPARE(text.Exit, 0);
        QVERIFY2(text.Out.contains("Duration: 00:00:02") && text.Out.contains("Video: yes"), qPrintable(text.Out));
        QCOMPARE(text.Lines().last(), QStringLiteral("1 succeeded, 0 failed."));
    }

    // A folder, a list file and a file whose output the check refuses: exit 1, the others converted.
    void convertFailingAmongGood()
    {
        const QString out = Out(QStringLiteral("mixed"));
        const QString list = FDir.filePath(QStringLiteral("list.txt"));
        // The second line break leaves an empty line in the list. It must be passed over and not
        // be counted as a file, or the summary would not say one failed.
        QVERIFY(mediagen::WriteFile(list, FCut.toUtf8() + "\n\n"));
        // A folder and a list file side by side, with two processes, so a failing file may run
        // next to a good one.
        const TRun r = RunCli({"convert", "--profile", "Preview Quick MPEG-4 AVI", "--output", out, "--processes", "2",
                               FIn, list});
        QVERIFY2(r.Exit == 1, qPrintable(r.Say()));
        const QStringList lines = r.Lines();
        QCOMPARE(lines.last(), QStringLiteral("2 succeeded, 1 failed."));
        // Looks for the whole line: the path is printed as it is, with its blanks and quotes and
        // no escaping.
        QVERIFY2(lines.contains(QStringLiteral("started ") + FGood1), qPrintable(r.Say()));
        QVERIFY2(r.Out.contains(QStringLiteral("failed ") + FCut + QStringLiteral(": ")), qPrintable(r.Say()));
        // The good files are there at full length, the refused output is not left to pass for one.
        QCOMPARE(FilesIn(out), (QStringList{"-one 'a'.avi", "two.avi"}));
        // Half a second of tolerance allows for the last frame and the padding of the sound codec.
        // The cut file could not pass as a full one with it.
        QVERIFY(qAbs(Seconds(Find(out, "two.avi")) - 3) < 0.5);
    }

    // The batch starts on the first files while the rest are still probed: a later file whose output
    // name clashes with an earlier one's (or with a file already there) still gets the next free name, and
    // a file that cannot be read among them fails alone.
    void convertWhileProbing()
    {
        // The program inherits this test's environment and so finds the same folder; what is
        // written here is what it reads.
        const QString appData =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Durivo/");
        QVERIFY(QDir().mkpath(appData));
        // With this setting the outputs land directly in the output folder, as the expected paths
        // below show. The sources' folders would otherwise keep equal names apart and there would
        // be no clash to test.
        QVERIFY(mediagen::WriteFile(appData + "info.dat", "[Options]\r\nFolderStruct=1\r\n"));
        // Runs on each way out, also when a QVERIFY returns early, so these settings do not leak
        // into the following tests.
        const auto cleanup = qScopeGuard([&] { QFile::remove(appData + "info.dat"); });
        const QString out = Out(QStringLiteral("streamed"));
        QVERIFY(mediagen::WriteFile(out + "/same_1.avi", "already here\n"));
        QStringList sources;
        // The order matters: "same" comes first and returns only behind the unreadable file, when
        // the batch may already be converting. The expected names and indexes below follow this
        // order.
        for (const char* name : {"a/same.mkv", "b/other.mkv", "bad.mkv", "c/same.mkv", "d/same.mkv", "e/same.mkv"}) {
            const QString path = FDir.filePath(QStringLiteral("streamed/") + QLatin1String(name));
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            // QFile::copy does not overwrite, so a file of an earlier run of this test has to go
            // first.
            if (QFileInfo::exists(path))
                QVERIFY(QFile::remove(path));
            QVERIFY(path.endsWith("bad.mkv") ? mediagen::WriteFile(path, "no media here\n") : QFile::copy(FGood1, path));
            sources << path;
        }
        const QString list = FDir.filePath(QStringLiteral("streamed.txt"));
        // The list is the sole source argument, so the program takes the files in just this order.
        QVERIFY(mediagen::WriteFile(list, sources.join(u'\n').toUtf8()));
        const TRun r = RunCli({"convert", "--profile", "Preview Quick MPEG-4 AVI", "--output", out, "--processes", "2",
                               list});
        QVERIFY2(r.Exit == 1, qPrintable(r.Say()));
        QCOMPARE(r.Lines().last(), QStringLiteral("5 succeeded, 1 failed."));
        // Fails with a reason of its own, given by its full path, while the five others are
        // converted.
        QVERIFY2(r.Out.contains(QStringLiteral("failed ") + sources[2] + QStringLiteral(": cannot be read")),
                 qPrintable(r.Say()));
        // The results are told in list order, each with its own output.
        QStringList done;
        for (const QString& line : r.Lines())
            if (line.startsWith(QLatin1String("done "))) {
                // Cuts the line at the arrow, four characters long with its blanks, and tidies
                // only the path behind it, so a doubled slash in the output path does not matter.
                const qsizetype arrow = line.indexOf(QLatin1String(" -> "));
                done << line.left(arrow) + QStringLiteral(" -> ") + QDir::cleanPath(line.mid(arrow + 4));
            }
        // The names in list order: the first "same" is free, "other" has no clash, then "same_1"
        // is on disk, so the rest get "same_2", "same_3" and "same_4". The unreadable file uses up
        // no number.
        const QStringList outputs{"same.avi", "other.avi", "same_2.avi", "same_3.avi", "same_4.avi"};
        // Places of the readable files in sources; 2 is the unreadable one.
        const QList<int> good{0, 1, 3, 4, 5};
        QCOMPARE(done.size(), outputs.size());
        for (int i = 0; i < outputs.size(); ++i)
            QCOMPARE(done[i], QStringLiteral("done %1 -> %2/%3").arg(sources[good[i]], out, outputs[i]));
        // The complete folder: the file that was there before is still listed, and nothing was
        // left for the unreadable one.
        QCOMPARE(FilesIn(out), (QStringList{"other.avi", "same.avi", "same_1.avi", "same_2.avi", "same_3.avi",
                                            "same_4.avi"}));
        // The last file planned came out at its full two seconds.
        QVERIFY(qAbs(Seconds(out + "/same_4.avi") - 2) < 0.5);
    }

    void convertJson()
    {
        // Reads the event stream as a script would: it takes the output's path from the "done"
        // event and then measures that file.
        const QString out = Out(QStringLiteral("json"));
        const TRun r = RunCli({"convert", "--json", "--profile", "Audio MP3 128 kbps", "--output", out, FGood2});
        QVERIFY2(r.Exit == 0, qPrintable(r.Say()));
        const QList<QJsonObject> e = r.Events();
        QStringList kinds;
        QString output;
        for (const QJsonObject& o : e) {
            // How many progress and note events come depends on the run, so they are left out; the
            // remaining kinds must come in exactly this order.
            if (o.value("event") != QLatin1String("progress") && o.value("event") != QLatin1String("note"))
                kinds << o.value("event").toString();
            if (o.value("event") == QLatin1String("done"))
                output = o.value("output").toString();
        }
        QCOMPARE(kinds, (QStringList{"start", "started", "done", "summary"}));
        QCOMPARE(e.last().value("succeeded").toInt(), 1);
        // The path in the event is absolute and lies below the requested folder, so a reader can
        // use it as it stands.
        QVERIFY2(output.startsWith(out + u'/'), qPrintable(output));
        // The test does not fix the container of this audio profile; one of these three is
        // accepted.
        QVERIFY2(output.endsWith(".mp4") || output.endsWith(".mp3") || output.endsWith(".m4a"), qPrintable(output));
        QVERIFY(qAbs(Seconds(output) - 3) < 0.5);
    }

    // A built-in AV1 profile on a folder: AV1 video and Opus audio in WEBM, each at its source's length.
    void convertAv1Profile()
    {
        // The folder holds just the two good clips, which are encoded side by side. The codecs are
        // read from the files themselves, not inferred from the extension.
        const QString out = Out(QStringLiteral("av1"));
        const TRun r = RunCli({"convert", "--profile", "AV1 + Opus WEBM", "--output", out, "--processes", "2", FIn});
        QVERIFY2(r.Exit == 0, qPrintable(r.Say()));
        QCOMPARE(FilesIn(out), (QStringList{"-one 'a'.webm", "two.webm"}));
        for (const auto& [name, seconds] : {std::pair{"-one 'a'.webm", 2.0}, std::pair{"two.webm", 3.0}}) {
            const QString file = Find(out, name);
            QVERIFY(qAbs(Seconds(file) - seconds) < 0.5);
            QProcess probe;
            // Prints one codec name per stream, in stream order. The exact comparison therefore
            // also refuses a surplus or a missing stream.
            probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", file});
            probe.waitForFinished(60000);
            QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                     (QStringList{"av1", "opus"}));
        }
    }

    // Without --profile the window's saved choices (and the profile it had selected); a user profile by name.
    void convertChoices_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("output");
        // The saved profile number counts the built-in profiles first. With ten of them they have
        // the numbers 0 to 9, and 10 is the first user profile, so the count itself is the number
        // wanted.
        const int builtIn = int(QDir(DURIVO_PROGRAM_DIR "/Profiles").entryList({"*.pdo"}, QDir::Files).size());
        // These choices lead to an MKV, the user profile to an AVI. The extension of the output
        // thus tells which of the two the program followed.
        const QString saved = QStringLiteral("[Options]\r\nEncoder=1\r\nContainer=4\r\nFolderStruct=1\r\n");
        // With -1 no profile is selected and the saved choices themselves apply.
        QTest::newRow("saved choices") << saved + "Profile=-1\r\n" << QString() << "two.mkv";
        QTest::newRow("saved user profile") << saved + QStringLiteral("Profile=%1\r\n").arg(builtIn) << QString()
                                            << "two.avi";
        // The same settings as in the first row, but a profile named on the command line, which
        // takes precedence over them.
        QTest::newRow("user profile by name") << saved + "Profile=-1\r\n" << "[User] Mine" << "two.avi";
    }

    void convertChoices()
    {
        QFETCH(QString, settings);
        QFETCH(QString, profile);
        QFETCH(QString, output);
        const QString appData =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Durivo/");
        QVERIFY(QDir().mkpath(appData));
        // A run that was broken off could have left the file, and the copy below would then fail.
        QFile::remove(appData + "[User] Mine.pdo");
        // The user profile is a copy of a built-in one that makes AVI files, so what it must
        // produce is known.
        QVERIFY(QFile::copy(DURIVO_PROGRAM_DIR "/Profiles/Preview Quick MPEG-4 AVI.pdo", appData + "[User] Mine.pdo"));
        QVERIFY(mediagen::WriteFile(appData + "info.dat", settings.toUtf8()));
        // Both files have to go: a profile left here would also be visible to the later runs of
        // the program.
        const auto cleanup = qScopeGuard([&] {
            QFile::remove(appData + "info.dat");
            QFile::remove(appData + "[User] Mine.pdo");
        });
        const QString out = Out(QStringLiteral("choices ") + QTest::currentDataTag());
        QStringList arguments{"convert", "--output", out, FGood2};
        // The option is left out altogether in the rows that test the saved state; an empty
        // profile name would be a different case.
        if (!profile.isEmpty())
            arguments << "--profile" << profile;
        const TRun r = RunCli(arguments);
        QVERIFY2(r.Exit == 0, qPrintable(r.Say()));
        // Lists only the output folder itself, so the file must lie directly in it, as the saved
        // folder setting asks.
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{output});
    }

    // Ctrl-C (SIGTERM, a closed terminal) mid-batch: the tools stop, no unfinished output stays, exit 130.
    void interrupt_data()
    {
        // The signals reach the program in different ways but must all lead to the same orderly
        // end. The last row changes what happens to the file in progress.
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("keepUnfinished"); // "Delete unfinished files" off
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP (terminal gone)") << int(SIGHUP) << false;
        QTest::newRow("SIGINT, unfinished files kept") << int(SIGINT) << true;
    }

    // Only the program itself gets the signal here, whereas Ctrl-C in a terminal reaches the tools
    // too. It must therefore stop its running tool on its own.
    void interrupt()
    {
        QFETCH(int, signal);
        QFETCH(bool, keepUnfinished);
        const QString appData =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Durivo/");
        QVERIFY(QDir().mkpath(appData));
        // An empty file stands for the default settings, under which unfinished outputs are
        // deleted.
        QVERIFY(mediagen::WriteFile(appData + "info.dat", keepUnfinished ? "[Options]\r\nUnfinished=0\r\n" : ""));
        const auto cleanup = qScopeGuard([&] { QFile::remove(appData + "info.dat"); });
        const QString out = Out(QStringLiteral("stopped ") + QTest::currentDataTag());
        const QString a = FDir.filePath(QStringLiteral("long a.mkv"));
        const QString b = FDir.filePath(QStringLiteral("long b.mkv"));
        // Both clips are made in the first row and used again by the others; making them takes
        // longer than the rest of the preparation.
        if (!QFileInfo::exists(a))
            QVERIFY(MakeClip(a, 30) && MakeClip(b, 30));
        QProcess p;
        // One process, so the second file cannot start while the first runs. Otherwise the check
        // at the end that it never started would mean nothing.
        p.start(Cli, {"convert", "--profile", "Matroska H.264 1080p", "--output", out, "--processes", "1", a, b});
        QVERIFY(p.waitForStarted());
        // Signalled once the first file's tool runs and has begun its output.
        QString seen;
        // The text may arrive in pieces, so it is gathered until the line is complete. The loop
        // also ends when nothing more comes, and the check behind it then shows what was read.
        while (!seen.contains(QStringLiteral("started ") + a) && p.waitForReadyRead(Timeout))
            seen += QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(seen.contains(QStringLiteral("started ") + a), qPrintable(seen));
        // The "started" line can come before the tool has created its file. Waiting for the hidden
        // name makes sure there is an unfinished output to clean up.
        QTRY_VERIFY_WITH_TIMEOUT(!Find(out, QStringLiteral(".long a.unfinished.mkv")).isEmpty(), Timeout);
        ::kill(pid_t(p.processId()), signal);
        QVERIFY(p.waitForFinished(Timeout));
        seen += QString::fromUtf8(p.readAllStandardOutput());
        // The program has to catch the signal and leave by itself; a process ended by the signal
        // would not count as a normal exit.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // 130 is 128 plus the number of SIGINT, the shells' custom for Ctrl-C. It is used for the
        // other two signals as well.
        QVERIFY2(p.exitCode() == 130, qPrintable(seen + p.readAllStandardError()));
        QVERIFY2(seen.trimmed().endsWith(QStringLiteral("interrupted.")), qPrintable(seen));
        // The first file was stopped while its tool ran: gone, or kept as the setting says; the second
        // file never started.
        if (keepUnfinished)
            QCOMPARE(FilesIn(out), QStringList{QStringLiteral("long a.unfinished.mkv")});
        else
            QCOMPARE(FilesIn(out), QStringList());
        QVERIFY(!FilesIn(out).contains(QStringLiteral("long b.mkv")));
        // The second file is not even announced, so the stop also holds back work that was still
        // waiting.
        QVERIFY(!seen.contains(QStringLiteral("started ") + b));
    }

    // Each row is a complete command line with the words that FillIn replaces. The bare names get
    // their extension from the profile or from --format, which the expected output names spell
    // out.
    void tools_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output");
        QTest::addColumn<double>("seconds"); // 0: a GIF, not measured
        // From 0.5 to 1.5 seconds, with the two times written in the two accepted forms.
        QTest::newRow("gif") << QStringList{"gif", "VIDEO", "--output", "OUT/clip.gif", "--start", "0.5", "--end",
                                            "00:01.5", "--fps", "4"}
                             << "clip.gif" << 0.0;
        QTest::newRow("watermark") << QStringList{"watermark", "VIDEO", "IMAGE", "--output", "marked", "--folder", "OUT",
                                                  "--position", "bottom-right", "--profile", "Preview Quick MPEG-4 AVI"}
                                   << "marked.avi" << 2.0;
        QTest::newRow("dub") << QStringList{"dub", "VIDEO", "AUDIO", "--output", "dubbed", "--folder", "OUT", "--format",
                                            "mkv"}
                             << "dubbed.mkv" << 2.0;
        QTest::newRow("still") << QStringList{"still", "IMAGE", "AUDIO", "--output", "still", "--folder", "OUT",
                                              "--profile", "Preview Quick MPEG-4 AVI"}
                               << "still.avi" << 2.0;
    }

    // Runs each command twice, first with good inputs and then with the same arguments but a
    // missing file.
    void tools()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QFETCH(double, seconds);
        const QString out = Out(QStringLiteral("tool ") + QTest::currentDataTag());
        FillIn(arguments, out);
        const TRun r = RunCli(arguments);
        QVERIFY2(r.Exit == 0, qPrintable(r.Say()));
        QCOMPARE(r.Lines().last(), QStringLiteral("1 succeeded, 0 failed."));
        // Exactly one file: no palette, list or other by-product may stay beside the output.
        QCOMPARE(FilesIn(out), QStringList{output});
        if (seconds > 0)
            QVERIFY(qAbs(Seconds(Find(out, output)) - seconds) < 0.5);
        // A missing input names itself.
        arguments.replaceInStrings(FGood1, FDir.filePath("gone.mkv"));
        // The arguments hold real paths by now, so those are what is replaced. Each row has the
        // clip or the sound among its inputs, so each one loses at least one file.
        arguments.replaceInStrings(FMp3, FDir.filePath("gone.mkv"));
        const TRun gone = RunCli(arguments);
        // A missing input is found before the work starts and counts as wrong usage, 2, not as a
        // failed file, 1.
        QVERIFY2(gone.Exit == 2 && gone.Err.contains(FDir.filePath("gone.mkv")), qPrintable(gone.Say()));
    }

    // --output with a folder, an extension or both: where the file lands and what it is.
    void toolOutputs_data()
    {
        // The format is a piece of ffprobe's report, so a file that merely has the right extension
        // does not pass.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output"); // below the run's folder
        QTest::addColumn<QString>("format"); // in ffprobe's report of the container

        const QString preview = QStringLiteral("Preview Quick MPEG-4 AVI");
        // The profile alone would make an AVI; the extension in --output decides. The folder does
        // not exist yet, and the name holds quotes, a comma, a line break and a leading "-".
        QTest::newRow("watermark into a new folder as mkv")
            << QStringList{"watermark", "VIDEO", "IMAGE", "--output", "OUT/sub dir/-marked \"q\", x\ny.mkv", "--profile",
                           preview}
            << "sub dir/-marked \"q\", x\ny.mkv" << "format_name=matroska";
        QTest::newRow("still, bare name with extension")
            << QStringList{"still", "IMAGE", "AUDIO", "--output", "-still, 'a'.mp4", "--folder", "OUT", "--profile", preview}
            << "-still, 'a'.mp4" << "major_brand=isom";
        // The format in capitals and the extension in small letters mean the same and do not
        // exclude each other.
        QTest::newRow("dub, extension agrees with format")
            << QStringList{"dub", "VIDEO", "AUDIO", "--format", "MP4", "--output", "OUT/dubbed.mp4"} << "dubbed.mp4"
            << "major_brand=isom";
        // The extension is understood in capitals and is kept that way in the file's name. ffprobe
        // gives MP4 and MOV the same format name, so the rows tell them apart by the brand.
        QTest::newRow("dub, extension picks") << QStringList{"dub", "VIDEO", "AUDIO", "--output", "OUT/dubbed.MOV"}
                                              << "dubbed.MOV" << "major_brand=qt";
        // Relative to the program's working folder, which the test sets to the case's output
        // folder. With neither an extension nor --format a dub becomes an MKV.
        QTest::newRow("dub, relative folder") << QStringList{"dub", "VIDEO", "AUDIO", "--output", "rel/dubbed"}
                                              << "rel/dubbed.mkv" << "format_name=matroska";
        QTest::newRow("gif, folder and no extension")
            << QStringList{"gif", "VIDEO", "--output", "OUT/-a, \"b\"\nc", "--end", "1"} << "-a, \"b\"\nc.gif" << "format_name=gif";
    }

    void toolOutputs()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QFETCH(QString, format);
        const QString out = Out(QStringLiteral("outputs ") + QTest::currentDataTag());
        FillIn(arguments, out);
        // The output folder is also the working folder, so a relative --output can be found below
        // it.
        const TRun r = RunCli(arguments, out);
        QVERIFY2(r.Exit == 0, qPrintable(r.Say()));
        const QString file = out + u'/' + output;
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(r.Say()));
        // The name is compared to the letter, line break included, and no second file may lie
        // anywhere below the folder.
        QCOMPARE(FilesIn(out), QStringList{QFileInfo(output).fileName()});
        QProcess probe;
        // Prints plain "key=value" lines without section marks, the form in which the rows give
        // the format.
        probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=format_name:format_tags=major_brand",
                                                "-of", "default=nw=1", file});
        probe.waitForFinished(60000);
        const QString probed = QString::fromUtf8(probe.readAllStandardOutput());
        QVERIFY2(probed.contains(format), qPrintable(probed));
        // The GIF is cut to one second by its row and is not measured; the others keep the two
        // seconds of their inputs.
        if (!format.endsWith(QLatin1String("gif")))
            QVERIFY(qAbs(Seconds(file) - 2.0) < 0.5);
    }

    // Rips two chosen titles of a generated DVD folder whose path has a blank and quotes, into a
    // folder the program has to create.
    void rip()
    {
        const QString parent = FDir.filePath(QStringLiteral("dvd 'x'"));
        QString errors;
        QVERIFY2(dvdgen::MakeDvdFolder(parent, &errors), qPrintable(errors));
        const QString dvd = parent + QStringLiteral("/DVD");
        const QString out = Out(QStringLiteral("rip")) + QStringLiteral("/made by the rip"); // not there yet
        const TRun r = RunCli({"rip", dvd, "--title", "2", "--title", "3", "--no-subtitles", "--output", out,
                               "--profile", "Preview Quick MPEG-4 AVI"});
        QVERIFY2(r.Exit == 0, qPrintable(r.Say()));
        QCOMPARE(r.Lines().last(), QStringLiteral("2 succeeded, 0 failed."));
        const QStringList files = FilesIn(out);
        QCOMPARE(files.size(), 2);
        // The names carry the title number and are sorted, so the first one is title 2.
        QVERIFY(qAbs(Seconds(Find(out, files[0])) - dvdgen::TFacts::Title2Seconds) < 1);
        // A title the disc does not have is an error in the arguments, found before anything is
        // ripped.
        const TRun none = RunCli({"rip", dvd, "--title", "9", "--output", out});
        QVERIFY2(none.Exit == 2 && none.Err.contains("no title 9"), qPrintable(none.Say()));
    }

    // A rip killed on its way leaves its job list's journal for a resume, and no file under a final name.
    void ripKilledLeavesJournal()
    {
        const QString parent = FDir.filePath(QStringLiteral("dvd 'x'"));
        QString errors;
        // Uses the folder rip() has made, or makes it when this test is run by itself.
        if (!QFileInfo::exists(parent + QStringLiteral("/DVD")))
            QVERIFY2(dvdgen::MakeDvdFolder(parent, &errors), qPrintable(errors));
        const QString dvd = parent + QStringLiteral("/DVD");
        const QString out = Out(QStringLiteral("killed rip"));
        durivo::TRunEnvironment env;
        // Loads the environment as the program does, to learn in which folder it keeps its
        // journals.
        QVERIFY2(durivo::LoadRunEnvironment(QStringLiteral(DURIVO_PROGRAM_DIR), QStringLiteral("test"), &env, &errors),
                 qPrintable(errors));
        const QString journals = durivo::JournalFolder(env.Folders.AppDataFolder);
        // There must be none beforehand; only then is the single one found below certain to come
        // from this run.
        QVERIFY(durivo::InterruptedJournals(journals).isEmpty());
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(Cli, {"rip", dvd, "--title", "1", "--title", "2", "--no-subtitles", "--output", out, "--profile",
                      "Preview Quick MPEG-4 AVI"});
        // The name the first title is written under until it is checked, derived with the engine's
        // own function so that the two cannot drift apart.
        const QString unfinished = durivo::UnfinishedName(out + QStringLiteral("/DVD_title1_chapters1-3.avi"));
        // A file that does not exist has size 0, so this waits both for the file and for its first
        // data, which means the first title is being ripped.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(unfinished).size() > 0; }, Timeout));
        QVERIFY(QDir(out).entryList(QDir::Files).isEmpty()); // hidden files only
        // Unlike the signals in interrupt(), this one cannot be caught. The program gets no chance
        // to tidy up, so whatever a resume needs must already be on disk.
        p.kill();
        p.waitForFinished();

        const QList<durivo::TJournalRecord> left = durivo::InterruptedJournals(journals);
        QCOMPARE(left.size(), 1);
        const durivo::TJournalRecord& record = left.first();
        QCOMPARE(record.Kind, durivo::TJournalKind::DVD);
        QCOMPARE(record.Items.size(), 2);
        // The source names the title as on the command line, counted from 1.
        QCOMPARE(record.Items[0].Source, dvd + QStringLiteral("#1"));
        // The journal had noted the start of the first title before the program was killed.
        QCOMPARE(record.Items[0].State, durivo::TJournalItemState::Running);
        QCOMPARE(record.Items[1].Output, out + QStringLiteral("/DVD_title2_chapters1-1.avi"));
        // Counted from zero, so title 2 has index 1.
        QCOMPARE(record.Items[1].Data.value("titleIndex").toInt(), 1);
        QVERIFY(record.Settings.contains(QStringLiteral("[")));
        // Otherwise this journal would still count as interrupted, and the check at the top would
        // fail the next time.
        QVERIFY(durivo::SetJournalAside(record.Path));
    }

    // Downloads from a site served on the loopback, so neither the good nor the missing link needs
    // the network.
    void download()
    {
        TVideoSite site;
        QVERIFY2(site.Start(Timeout), "the video site did not start");
        const QString out = Out(QStringLiteral("download"));
        const QString good = site.Link("/watch/vid002");
        const QString missing = site.Link("/missing/vid004");
        // The links stand behind "--", which ends the options. The good one comes first; the
        // missing one after it must not undo it.
        const TRun r = RunCli({"download", "--output", out, "--format", "244", "--", good, missing});
        QVERIFY2(r.Exit == 1, qPrintable(r.Say()));
        QCOMPARE(r.Lines().last(), QStringLiteral("1 succeeded, 1 failed."));
        QVERIFY2(r.Out.contains(QStringLiteral("done ") + good), qPrintable(r.Say()));
        QVERIFY2(r.Out.contains(QStringLiteral("failed ") + missing), qPrintable(r.Say()));
        const QStringList files = FilesIn(out);
        // One file for two links: the failed one leaves nothing behind, not even a partial file.
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].endsWith(".webm"));

        // Again, with the file moved away: the output folder's archive holds the link.
        QVERIFY(QFile::remove(out + QStringLiteral("/Downloaded/") + files[0]));
        const TRun again = RunCli({"download", "--output", out, "--format", "244", "--", good});
        // A skipped link is no failure, so the exit status is 0.
        QVERIFY2(again.Exit == 0, qPrintable(again.Say()));
        QVERIFY2(again.Out.contains(QStringLiteral("skipped ") + good + QStringLiteral(": Already downloaded")),
                 qPrintable(again.Say()));
        // Still empty: the link really was not fetched again.
        QCOMPARE(FilesIn(out), QStringList());
    }
};

// A QCoreApplication without a display is enough here; the program under test runs in its own
// process.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
