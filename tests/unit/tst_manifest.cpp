// The manifest as text and the placeholders of its paths: round trips with awkward names, the refusal
// of paths that cannot be put back, and the messages for files that are no (whole) manifest.
#include "core/engine/manifest.h"
#include "core/engine/outputnames.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace durivo;

namespace {

// A source, output and temp folder whose names hold what shells and JSON trip over.
TManifestPaths AwkwardPaths(const QString& name)
{
    // The name "a" gives the source "/media/in a/a.mp4" and the output folder "/srv/out {a}". The
    // output folder thus has braces of its own, the very characters that mark a placeholder. The
    // temp and tools folders stay the same for each name.
    return {QStringLiteral("/media/in %1/%1.mp4").arg(name), QStringLiteral("/srv/out {%1}").arg(name),
        QStringLiteral("/tmp/cli-1"), QStringLiteral("/opt/durivo")};
}

// An item of one file as the batch plans it: a MEncoder job and a renaming tool's list.
TFileJobs PlannedFile(const TManifestPaths& p)
{
    TFileJobs f;
    // For clip.mp4 the unfinished name is .clip.unfinished.mp4 in the same folder. The 2 comes
    // back as ExpectedSeconds.
    f.Check = {p.Output + QStringLiteral("/clip.mp4"), UnfinishedName(p.Output + QStringLiteral("/clip.mp4")), 2, 0};
    TEncodeJob enc;
    enc.ProcessPath = p.Tools + QStringLiteral("/MEncoder/mencoder");
    enc.Tool = TToolKind::MEncoder;
    enc.ProcessType = TProcessType::mencoder;
    // The braces in scale={w} are plain text for the tool and must survive both directions. The
    // source stands last, where itemRunsElsewhere() looks for it.
    enc.Arguments = {QStringLiteral("-vf"), QStringLiteral("scale={w}:-2"), QStringLiteral("-o"),
        p.Temp + QStringLiteral("/raw.avi"), p.Input};
    enc.EncodingOutputFilePath = p.Temp + QStringLiteral("/raw.avi");
    enc.IdlePriority = true;
    TEncodeJob ren;
    ren.ProcessPath = p.Tools + QStringLiteral("/renametool");
    ren.Tool = TToolKind::RenameTool;
    ren.ProcessType = TProcessType::renametool;
    ren.Arguments = {p.Temp + QStringLiteral("/list.txt")};
    ren.ListFile = p.Temp + QStringLiteral("/list.txt");
    // The list's text holds paths too, one from the temp and one from the output folder, so
    // replacing them in the arguments alone would not be enough.
    ren.ListLines = {p.Temp + QStringLiteral("/raw.avi|") + f.Check.Unfinished};
    ren.FinalFilePath = f.Check.Unfinished;
    f.Jobs = {enc, ren};
    f.TempFiles = {p.Temp + QStringLiteral("/raw.avi"), p.Temp + QStringLiteral("/list.txt")};
    return f;
}

} // namespace

// Follows a planned file through the manifest: WithPlaceholders and ExpandPlaceholders on single
// texts, ManifestItemOf and RunnableFile on a whole file, ManifestText and ParseManifest on the
// complete text. AwkwardPaths() supplies the folders and PlannedFile() the jobs, and both ends of
// a comparison must use the same name. Each data function only builds rows for the test of the
// same name; the failing cases also check the message, so that a refusal for the wrong reason does
// not pass.
class TestManifest : public QObject {
    Q_OBJECT

private slots:
    void placeholdersRoundTrip_data();
    void placeholdersRoundTrip();
    void badPlaceholders_data();
    void badPlaceholders();
    void itemRunsElsewhere();
    void refusals_data();
    void refusals();
    void textRoundTrip();
    void damagedFiles_data();
    void damagedFiles();
};

void TestManifest::placeholdersRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Three rows for each name: a path that is replaced whole, a folder with more path behind it,
    // and a folder in the middle of a filter. Braces that are not placeholders are written
    // doubled, so {y} becomes {{y}}.
    for (const QString& name :
        {QStringLiteral("a b"), QStringLiteral("say \"hi\""), QStringLiteral("it's"), QStringLiteral("cost $5"),
            QStringLiteral("x,y"), QStringLiteral("-lead"), QStringLiteral("two\nlines"), QStringLiteral("{x}")}) {
        const TManifestPaths p = AwkwardPaths(name);
        QTest::addRow("input %s", qPrintable(name)) << name << p.Input << QStringLiteral("{input}");
        QTest::addRow("output inside %s", qPrintable(name))
            << name << p.Output + QStringLiteral("/{y}.avi") << QStringLiteral("{output}/{{y}}.avi");
        QTest::addRow("filter %s", qPrintable(name))
            << name << QStringLiteral("movie=") + p.Temp + QStringLiteral("/logo.png,scale={w}")
            << QStringLiteral("movie={temp}/logo.png,scale={{w}}");
    }
    const TManifestPaths p = AwkwardPaths(QStringLiteral("a"));
    // "/srv/out {a}x/y" begins with the output folder's text, but an x follows where a separator
    // would have to be. It is another folder, so only its braces are doubled.
    QTest::newRow("a sibling of the output folder stays")
        << QStringLiteral("a") << p.Output + QStringLiteral("x/y") << QStringLiteral("/srv/out {{a}}x/y");
    QTest::newRow("the tools folder") << QStringLiteral("a") << p.Tools + QStringLiteral("/fonts/f.ttf")
                                      << QStringLiteral("{tools}/fonts/f.ttf");
}

void TestManifest::placeholdersRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const TManifestPaths planned = AwkwardPaths(name);
    const QString written = WithPlaceholders(text, planned);
    QCOMPARE(written, expected);
    QString back;
    QString error;
    // Expanding with the planned folders must give the first text back character for character,
    // including quotes and line breaks.
    QVERIFY2(ExpandPlaceholders(written, planned, &back, &error), qPrintable(error));
    QCOMPARE(back, text);
}

void TestManifest::badPlaceholders_data()
{
    QTest::addColumn<QString>("text");
    // Well formed, but not a known name. It has to be an error, since passing it on would hand the
    // tool a path that does not exist.
    QTest::newRow("unknown") << QStringLiteral("{home}/x");
    QTest::newRow("lone open") << QStringLiteral("a{b");
    QTest::newRow("lone close") << QStringLiteral("a}b");
    // A good placeholder comes first, and the last brace has no character after it to pair with.
    QTest::newRow("open at the end") << QStringLiteral("{input}{");
}

void TestManifest::badPlaceholders()
{
    QFETCH(QString, text);
    QString out;
    QString error;
    QVERIFY(!ExpandPlaceholders(text, AwkwardPaths(QStringLiteral("a")), &out, &error));
    QVERIFY2(error.contains(QLatin1String("placeholder")), qPrintable(error));
}

void TestManifest::itemRunsElsewhere()
{
    // Planned with one set of folders and run with another: what still holds an old path
    // afterwards shows up in the comparisons below.
    const TManifestPaths planned = AwkwardPaths(QStringLiteral("it's $x"));
    TManifestItem item;
    QString error;
    QVERIFY2(ManifestItemOf(PlannedFile(planned), 4, planned, &item, &error), qPrintable(error));
    QCOMPARE(item.Index, 4);
    QCOMPARE(item.Output, QStringLiteral("clip.mp4"));
    QCOMPARE(item.Unfinished, QStringLiteral(".clip.unfinished.mp4"));
    // Only the file name of the program is kept, because the tools folder differs from machine to
    // machine.
    QCOMPARE(item.Jobs.at(0).Program, QStringLiteral("mencoder"));
    QCOMPARE(item.Jobs.at(0).Arguments.last(), QStringLiteral("{input}"));
    QCOMPARE(item.Jobs.at(1).ListLines, QStringList{QStringLiteral("{temp}/raw.avi|{output}/.clip.unfinished.mp4")});

    // Another machine: its own folders and tools, found by kind or by file name.
    QTemporaryDir tools;
    // The order is ffmpeg, mencoder, MP4Box and the renaming tool, which is read back as
    // DVDRename.
    const TBatchTools here{tools.filePath(QStringLiteral("ffmpeg")), tools.filePath(QStringLiteral("mencoder")),
        tools.filePath(QStringLiteral("MP4Box")), tools.filePath(QStringLiteral("renametool"))};
    // Empty files are enough, as the test only looks the tools up and does not run them.
    for (const QString& path : {here.FFmpeg, here.MEncoder, here.MP4Box, here.DVDRename}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const TManifestPaths there{
        QStringLiteral("/w/-x y.mp4"), QStringLiteral("/w/o"), QStringLiteral("/w/t"), tools.path()};
    TFileJobs file;
    QVERIFY2(RunnableFile(item, here, there, &file, &error), qPrintable(error));
    QCOMPARE(file.Jobs.at(0).ProcessPath, here.MEncoder);
    // Both rules at work in one job: the doubled {{w}} is a plain {w} again, while {temp} and
    // {input} have become the new machine's paths.
    QCOMPARE(file.Jobs.at(0).Arguments,
        (QStringList{QStringLiteral("-vf"), QStringLiteral("scale={w}:-2"), QStringLiteral("-o"),
            QStringLiteral("/w/t/raw.avi"), there.Input}));
    QVERIFY(file.Jobs.at(0).IdlePriority);
    QCOMPARE(file.Jobs.at(1).ProcessPath, here.DVDRename);
    QCOMPARE(file.Jobs.at(1).ListLines, QStringList{QStringLiteral("/w/t/raw.avi|/w/o/.clip.unfinished.mp4")});
    QCOMPARE(file.Check.Path, QStringLiteral("/w/o/clip.mp4"));
    QCOMPARE(file.Check.Unfinished, QStringLiteral("/w/o/.clip.unfinished.mp4"));
    QCOMPARE(file.Check.ExpectedSeconds, 2);
    QCOMPARE(file.TempFiles, (QStringList{QStringLiteral("/w/t/raw.avi"), QStringLiteral("/w/t/list.txt")}));

    // A machine without the tool says so.
    QVERIFY(!RunnableFile(item, TBatchTools{here.FFmpeg, {}, {}, {}}, there, &file, &error));
    // Only ffmpeg is given here, and the first job needs mencoder; the message has to name the
    // missing tool.
    QVERIFY2(error.contains(QLatin1String("no mencoder")), qPrintable(error));
}

void TestManifest::refusals_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");
    const TManifestPaths p = AwkwardPaths(QStringLiteral("it's"));
    const QString out = p.Output + QStringLiteral("/clip.mp4");
    // The filter writes the folder as it\'s, so the planned path does not occur literally and
    // cannot be replaced. Left in, it would point at the planning machine.
    QTest::newRow("source escaped in a filter")
        << QStringLiteral("subtitles='/media/in it\\'s/it\\'s.srt'") << out << QStringLiteral("cannot be moved");
    // Only the source file itself has a placeholder, not its folder, so a neighbour of it has no
    // portable form.
    QTest::newRow("a file beside the source")
        << QStringLiteral("/media/in it's/it's.srt") << out << QStringLiteral("cannot be moved");
    QTest::newRow("output folder escaped")
        << QStringLiteral("movie=/srv/out {it\\'s}/x.png") << out << QStringLiteral("cannot be moved");
    // The path could be written with {temp}, but no job of the item creates this file. On another
    // machine the folder would be there and the file not.
    QTest::newRow("a link made while planning")
        << p.Temp + QStringLiteral("/subtitle0.srt") << out << QStringLiteral("made while planning");
    // The argument is harmless here; the output alone causes the refusal.
    QTest::newRow("output outside the folder") << QStringLiteral("-y") << QStringLiteral("/elsewhere/clip.mp4")
                                               << QStringLiteral("not inside the output folder");
}

void TestManifest::refusals()
{
    QFETCH(QString, argument);
    QFETCH(QString, output);
    QFETCH(QString, message);
    // The same name as in refusals_data(). With another one the rows' paths would not belong to
    // the planned folders.
    const TManifestPaths planned = AwkwardPaths(QStringLiteral("it's"));
    TFileJobs f = PlannedFile(planned);
    // Added to a file that itemRunsElsewhere() shows to be accepted in this shape, so the refusal
    // comes from the row's change.
    f.Jobs[0].Arguments.prepend(argument);
    f.Check.Path = output;
    // Derived again from the new output, so that the finished and unfinished names still belong
    // together.
    f.Check.Unfinished = UnfinishedName(output);
    TManifestItem item;
    QString error;
    QVERIFY(!ManifestItemOf(f, 0, planned, &item, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestManifest::textRoundTrip()
{
    TManifest m;
    // Quotes and line breaks in the settings must be escaped. A raw line break would split the
    // header and spoil the count of three below.
    m.Settings = QStringLiteral("[Options]\nOut=/srv/out \"q\"\n");
    m.OutputFolder = QStringLiteral("/srv/out \"q\"");
    const TManifestPaths planned = AwkwardPaths(QStringLiteral("a \"b\" $c, -d\ne"));
    for (int i = 0; i < 2; ++i) {
        TManifestItem item;
        QString error;
        QVERIFY2(ManifestItemOf(PlannedFile(planned), i, planned, &item, &error), qPrintable(error));
        m.Items << item;
    }
    const QByteArray text = ManifestText(m);
    QCOMPARE(text.count('\n'), 3); // a header and one line per item
    QVERIFY(text.startsWith("{\"format\":\"durivo-manifest\""));
    TManifest back;
    QString error;
    QVERIFY2(ParseManifest(text, &back, &error), qPrintable(error));
    QCOMPARE(back, m);
    // Writing the parsed manifest again gives the same bytes, so the order of keys and the
    // escaping do not depend on where the manifest came from.
    QCOMPARE(ManifestText(back), text); // stable
}

void TestManifest::damagedFiles_data()
{
    TManifest m;
    m.OutputFolder = QStringLiteral("/o");
    const TManifestPaths planned = AwkwardPaths(QStringLiteral("a"));
    for (int i = 0; i < 3; ++i) {
        TManifestItem item;
        QString error;
        ManifestItemOf(PlannedFile(planned), i, planned, &item, &error);
        m.Items << item;
    }
    const QByteArray good = ManifestText(m);
    const QList<QByteArray> lines = good.split('\n');
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("not a manifest");
    QTest::newRow("other JSON") << QByteArray("{\"format\":\"x\"}\n") << QStringLiteral("not a manifest");
    QTest::newRow("not JSON") << QByteArray("clip.mp4\n") << QStringLiteral("not a manifest");
    // The rest of the text stays good, so the version has to be what is reported.
    QByteArray v2 = good;
    v2.replace("\"version\":1", "\"version\":2");
    QTest::newRow("version 2") << v2 << QStringLiteral("unknown manifest version 2");
    QTest::newRow("line 3 cut") << lines[0] + '\n' + lines[1] + '\n' + lines[2].left(40) + '\n' + lines[3] + '\n'
                                << QStringLiteral("damaged line 3");
    // The third line is whole, but it holds the item with index 2 where index 1 is due. The gap is
    // reported at the line where it shows.
    QTest::newRow("an item missing") << lines[0] + '\n' + lines[1] + '\n' + lines[3] + '\n'
                                     << QStringLiteral("damaged line 3");
    // Each remaining line is good and in order; only the count of items in the header reveals the
    // loss.
    QTest::newRow("the last item missing") << lines[0] + '\n' + lines[1] + '\n' + lines[2] + '\n'
                                           << QStringLiteral("promises 3 items, the file holds 2");
}

void TestManifest::damagedFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    TManifest m;
    QString error;
    QVERIFY(!ParseManifest(text, &m, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestManifest)
#include "tst_manifest.moc"
