// durivo-cli plan over clips with awkward names, then durivo-cli run item by item as a job array would:
// outputs checked under their final names, a second run converts nothing, a moved copy runs with
// --input/--output-dir, and a damaged source leaves nothing under the final name.
#include "manifestfixture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace manifestfixture;
using durivo::TManifest;

// The slots build on each other in the order they are declared: initTestCase() plans the batch,
// runsEveryItemOnce() converts it, and the rows of choosesTheItem() that expect "already
// converted" need those outputs. The last two write to folders of their own and leave the planned
// outputs alone.
class TestManifestRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void runsEveryItemOnce();
    void choosesTheItem_data();
    void choosesTheItem();
    void movedCopy();
    void damagedSource();

private:
    QTemporaryDir FDir;
    QString FManifest;
    // The plan as the fixture hands it back; the tests take sources and output names from it
    // instead of working them out again.
    TManifest FPlanned;
    // The path where an item must end up: its output is stored relative to the manifest's output
    // folder. The index has to be within the list.
    QString Output(int index) const { return FPlanned.OutputFolder + u'/' + FPlanned.Items.at(index).Output; }
};

void TestManifestRun::initTestCase()
{
    QVERIFY(FDir.isValid());
    QString say;
    QVERIFY2(MakeClips(FDir.filePath(QStringLiteral("src")), AwkwardNames(), &say), qPrintable(say));
    FManifest = FDir.filePath(QStringLiteral("batch.jsonl"));
    QVERIFY2(
        Plan({FDir.filePath(QStringLiteral("src"))}, FDir.filePath(QStringLiteral("out")), FManifest, &FPlanned, &say),
        qPrintable(say));
    // One item per clip. The range "0 to 4" in the messages of choosesTheItem() rests on there
    // being five names.
    QCOMPARE(FPlanned.Items.size(), AwkwardNames().size());
    // Planning converts nothing.
    QVERIFY(QDir(FDir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestManifestRun::runsEveryItemOnce()
{
    for (int i = 0; i < FPlanned.Items.size(); ++i) {
        // The last one as a Slurm array task, with its events.
        const bool last = i == FPlanned.Items.size() - 1;
        // Both ways of choosing are used: --index for all but the last item, and for that one only
        // the array variable, holding the same zero-based number.
        const TRun r = last
            ? RunCli({QStringLiteral("run"), QStringLiteral("--manifest"), FManifest, QStringLiteral("--json")},
                {{QStringLiteral("SLURM_ARRAY_TASK_ID"), QString::number(i)}})
            : RunCli({QStringLiteral("run"), QStringLiteral("--manifest"), FManifest, QStringLiteral("--index"),
                QString::number(i)});
        QVERIFY2(r.Exit == 0, qPrintable(r.Say()));
        QVERIFY2(HoldsUp(Output(i), 1), qPrintable(Output(i)));
        if (last) {
            const QList<QJsonObject> events = r.Events();
            // The first event says which item was chosen and on which machine; the last one sums
            // up, and counts 1 because a run converts a single item.
            QCOMPARE(events.first().value(QLatin1String("index")).toInt(), i);
            QVERIFY(events.first().value(QLatin1String("machine")).toString().contains(u'@'));
            QCOMPARE(events.last().value(QLatin1String("succeeded")).toInt(), 1);
        }
    }
    QCOMPARE(UnfinishedFiles(FPlanned.OutputFolder), QStringList());

    // Again: every output is there, nothing is converted or touched.
    const QFileInfo before(Output(1));
    const TRun again = RunCli({QStringLiteral("run"), QStringLiteral("--manifest"), FManifest,
        QStringLiteral("--index"), QStringLiteral("1"), QStringLiteral("--json")});
    QVERIFY2(again.Exit == 0, qPrintable(again.Say()));
    // The item's own event is the second, after the one that names the index. It says "already",
    // and no "started" event may appear at all.
    QCOMPARE(again.Events().at(1).value(QLatin1String("already")).toBool(), true);
    QCOMPARE(QFileInfo(Output(1)).lastModified(), before.lastModified());
    QVERIFY(!again.Out.contains(QLatin1String("\"started\"")));
    // Without --json the same answer has to come as readable text, again with exit code 0.
    const TRun plain = RunCli({QStringLiteral("run"), QStringLiteral("--manifest"), FManifest,
        QStringLiteral("--index"), QStringLiteral("0")});
    QVERIFY2(plain.Exit == 0 && plain.Out.contains(QLatin1String("already converted")), qPrintable(plain.Say()));
    int files = 0;
    // Hidden files are counted too, so a temporary file left anywhere below the folder would make
    // the number larger than that of the items.
    for (QDirIterator it(FPlanned.OutputFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();
         it.next())
        ++files;
    QCOMPARE(files, FPlanned.Items.size());
}

// Exit code 2 stands for a choice of item that is refused, 0 for one that is accepted. The
// accepted rows pick items already converted, so they test the choice without waiting for an
// encode.
void TestManifestRun::choosesTheItem_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");
    QTest::newRow("no index") << QStringList() << QString() << QString() << 2 << QStringLiteral("no item given");
    // Items count from 0, so with five of them 5 is the first number past the end.
    QTest::newRow("past the end") << QStringList{QStringLiteral("--index"), QStringLiteral("5")} << QString()
                                  << QString() << 2 << QStringLiteral("no item of the manifest (0 to 4)");
    // Written as one argument, because a separate "-1" could be read as another option.
    QTest::newRow("negative") << QStringList{QStringLiteral("--index=-1")} << QString() << QString() << 2
                              << QStringLiteral("no item");
    // The message must name the variable and its value: in a job array nobody typed the number, so
    // the user has to learn where it came from.
    QTest::newRow("slurm past the end") << QStringList() << QStringLiteral("SLURM_ARRAY_TASK_ID") << QStringLiteral("9")
                                        << 2 << QStringLiteral("SLURM_ARRAY_TASK_ID \"9\"");
    QTest::newRow("kubernetes index") << QStringList() << QStringLiteral("JOB_COMPLETION_INDEX") << QStringLiteral("2")
                                      << 0 << QStringLiteral("already converted");
    // The variable holds 9, which is refused in the row above; success here shows that it does not
    // count once --index is given.
    QTest::newRow("--index wins") << QStringList{QStringLiteral("--index"), QStringLiteral("0")}
                                  << QStringLiteral("SLURM_ARRAY_TASK_ID") << QStringLiteral("9") << 0
                                  << QStringLiteral("already converted");
}

void TestManifestRun::choosesTheItem()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(int, exit);
    QFETCH(QString, message);
    QList<std::pair<QString, QString>> variables;
    // An empty name means that the row sets no variable.
    if (!variable.isEmpty())
        variables << std::pair{variable, value};
    const TRun r =
        RunCli(QStringList{QStringLiteral("run"), QStringLiteral("--manifest"), FManifest} + arguments, variables);
    // Both streams are searched together, so a row need not know whether its message is an error
    // or ordinary output.
    QVERIFY2(r.Exit == exit && (r.Out + r.Err).contains(message), qPrintable(r.Say()));
}

void TestManifestRun::movedCopy()
{
    // Another machine's paths: the source copied under another awkward name, a new output folder.
    const QString copy = FDir.filePath(QStringLiteral("elsewhere/-x 'y' $z.mp4"));
    // QFile::copy() does not create folders, so this has to come first.
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QVERIFY(QFile::copy(FPlanned.Items.at(2).Source, copy));
    // "{1}" is a placeholder to GNU parallel; here it must stay an ordinary part of the folder's
    // name.
    const QString there = FDir.filePath(QStringLiteral("there/out {1}"));
    const TRun r = RunCli({QStringLiteral("run"), QStringLiteral("--manifest"), FManifest, QStringLiteral("--index"),
        QStringLiteral("2"), QStringLiteral("--input"), copy, QStringLiteral("--output-dir"), there});
    QVERIFY2(r.Exit == 0, qPrintable(r.Say()));
    // The output keeps the name planned for item 2, although the copy it was made from is called
    // something else.
    QVERIFY(HoldsUp(there + u'/' + FPlanned.Items.at(2).Output, 1));
    QCOMPARE(UnfinishedFiles(there), QStringList());
}

void TestManifestRun::damagedSource()
{
    QFile source(FPlanned.Items.at(3).Source);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QString damaged = FDir.filePath(QStringLiteral("damaged.mp4"));
    // The first 2000 bytes only: the file exists and can be opened, so the run fails on its
    // content and not on its path.
    QVERIFY(mediagen::WriteFile(damaged, source.read(2000)));
    const QString there = FDir.filePath(QStringLiteral("failed"));
    const TRun r = RunCli(
        {QStringLiteral("run"), QStringLiteral("--manifest"), FManifest, QStringLiteral("--index"), QStringLiteral("3"),
            QStringLiteral("--input"), damaged, QStringLiteral("--output-dir"), there, QStringLiteral("--json")});
    QVERIFY2(r.Exit == 1, qPrintable(r.Say()));
    // The last event is the summary, so the item's own result is the one before it.
    QCOMPARE(r.Events().at(r.Events().size() - 2).value(QLatin1String("event")).toString(), QStringLiteral("failed"));
    QVERIFY(!QFileInfo::exists(there + u'/' + FPlanned.Items.at(3).Output));
    QCOMPARE(UnfinishedFiles(there), QStringList());
    // A source that is not there at all.
    const TRun missing = RunCli({QStringLiteral("run"), QStringLiteral("--manifest"), FManifest,
        QStringLiteral("--index"), QStringLiteral("3"), QStringLiteral("--input"),
        FDir.filePath(QStringLiteral("gone.mp4")), QStringLiteral("--output-dir"), there});
    // A missing source counts as a failed item, exit code 1, and not as a wrong choice of item,
    // which would be 2.
    QVERIFY2(missing.Exit == 1 && missing.Out.contains(QLatin1String("no such file")), qPrintable(missing.Say()));
}

QTEST_GUILESS_MAIN(TestManifestRun)
#include "tst_manifestrun.moc"
