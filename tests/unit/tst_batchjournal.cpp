/*
 * Checks the record that a batch keeps on disk so that it can be resumed after a crash. A journal
 * starts with a header that holds the items, and state changes are added as further lines; reading
 * it applies those changes to the items in order. While a process holds a journal, a lock beside
 * it keeps the batch off the list of interrupted ones; releasing it, or the death of the process,
 * puts it there. A later process can claim or adopt such a journal and go on writing to it. The
 * resume plan then decides from states and outputs which items run again.
 */
#include "core/engine/batchjournal.h"
#include "core/engine/resumeplan.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace durivo;

namespace {

// The tests rely on there being three items and on their order. The second has quotes, a comma and
// a line break in its path and no output: written without escaping, the line break would split a
// record in a file that is read by lines.
QList<TJournalItem> ThreeItems()
{
    const auto item = [](const QString& source, const QString& output) {
        TJournalItem made;
        made.Source = source;
        made.Output = output;
        return made;
    };
    QList<TJournalItem> items{item(QStringLiteral("/media/a b.mkv"), QStringLiteral("/out/a b.avi")),
            item(QStringLiteral("/media/\"quoted\",\nline.mkv"), {}),
            item(QStringLiteral("/media/c.mkv"), QStringLiteral("/out/c.avi"))};
    // Only the first item carries data from the start, so a test can tell data from the header
    // apart from data given later.
    items[0].Data = QJsonObject{{QStringLiteral("trim"), 12}};
    return items;
}

// Gives empty data for a file that cannot be opened, the same as for an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content, so shorter data leaves no old tail behind; to append, callers pass
// the old data with the addition. A failed check returns from this helper and not from the test.
void WriteAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

} // namespace

class TBatchJournalTest : public QObject {
    Q_OBJECT
private slots:
    void recordsStatesAndReadsThemBack();
    void endedBatchLeavesNothing();
    void cutOffJournal_data();
    void cutOffJournal();
    void deadProcessLeavesAnInterruptedBatch();
    void oneClaimPerJournal();
    void fullDiskIsReported();
    void resumeRunsWhatIsNotDone();
};

void TBatchJournalTest::recordsStatesAndReadsThemBack()
{
    QTemporaryDir dir;
    TBatchJournal journal;
    QString error;
    QVERIFY2(journal.Create(dir.path(), TJournalKind::Conversion, QStringLiteral("[Options]\nVEncoder=1\n"),
                            ThreeItems(), &error), qPrintable(error));
    // Two changes for one item: the later one must win when the journal is read.
    QVERIFY(journal.SetState(0, TJournalItemState::Running));
    QVERIFY(journal.SetState(0, TJournalItemState::Done));
    // This change also gives a new output and new data, which replace those of the header. The
    // output again has quotes and a line break, so change lines need escaping too.
    QVERIFY(journal.SetState(1, TJournalItemState::Running, {}, QStringLiteral("/out/\"quoted\",\nline.avi"),
                             QJsonObject{{QStringLiteral("trim"), 3}}));
    QVERIFY(journal.SetState(2, TJournalItemState::Failed, QStringLiteral("Output is too short")));

    TJournalRecord record;
    // The journal is read while it is still open for writing, so a change must have reached the
    // file by the time SetState returns.
    QVERIFY(ReadJournal(journal.Path(), &record));
    QCOMPARE(record.Kind, TJournalKind::Conversion);
    QCOMPARE(record.Settings, QStringLiteral("[Options]\nVEncoder=1\n"));
    QVERIFY(record.Started.isValid());
    QCOMPARE(record.Items.size(), 3);
    QCOMPARE(record.Items[0].State, TJournalItemState::Done);
    QCOMPARE(record.Items[1].State, TJournalItemState::Running);
    QCOMPARE(record.Items[1].Source, ThreeItems()[1].Source);
    QCOMPARE(record.Items[1].Output, QStringLiteral("/out/\"quoted\",\nline.avi"));
    // Data from the header, and from a later change.
    QCOMPARE(record.Items[0].Data.value(QStringLiteral("trim")).toInt(), 12);
    QCOMPARE(record.Items[1].Data.value(QStringLiteral("trim")).toInt(), 3);
    QCOMPARE(record.Items[2].State, TJournalItemState::Failed);
    QCOMPARE(record.Items[2].Reason, QStringLiteral("Output is too short"));
    // The failure gave only a reason; the output from the header must not be wiped by a change
    // that names none.
    QCOMPARE(record.Items[2].Output, QStringLiteral("/out/c.avi"));
    // One item is running and one failed. Both count as not done, so just the finished one is left
    // out.
    QCOMPARE(record.NotDone(), 2);
    QVERIFY(!record.Ended);
    QCOMPARE(record.DroppedLines, 0);

    // A batch that still runs is not interrupted; once its process lets go it is.
    QVERIFY(InterruptedJournals(dir.path()).isEmpty());
    // Gives up the lock but leaves the file, which is the state a stopped process leaves behind.
    journal.Release();
    const QList<TJournalRecord> found = InterruptedJournals(dir.path());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].Items, record.Items);

    // Set aside: no longer offered.
    QVERIFY(SetJournalAside(found[0].Path));
    QVERIFY(InterruptedJournals(dir.path()).isEmpty());
}

void TBatchJournalTest::endedBatchLeavesNothing()
{
    QTemporaryDir dir;
    TBatchJournal journal;
    QVERIFY(journal.Create(dir.path(), TJournalKind::Download, {}, ThreeItems()));
    const QString path = journal.Path();
    QVERIFY(journal.SetState(1, TJournalItemState::Done));
    // A regular end removes the journal together with its lock, so nothing is left to offer.
    QVERIFY(journal.End());
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    QVERIFY(InterruptedJournals(dir.path()).isEmpty());

    // An end line that reached the disk while the removal did not: still nothing to resume.
    TBatchJournal second;
    QVERIFY(second.Create(dir.path(), TJournalKind::DVD, {}, ThreeItems()));
    const QString kept = second.Path();
    second.Release();
    QByteArray data = ReadAll(kept);
    // Imitates a stop between writing the end line and removing the file. The line alone has to
    // mark the batch as finished.
    WriteAll(kept, data + "{\"end\":true}\n");
    TJournalRecord record;
    QVERIFY(ReadJournal(kept, &record));
    QVERIFY(record.Ended);
    QVERIFY(InterruptedJournals(dir.path()).isEmpty());
}

void TBatchJournalTest::cutOffJournal_data()
{
    QTest::addColumn<int>("cut");          // bytes cut from the end of the last line (-1: inside the header)
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("doneItems");
    QTest::addColumn<int>("dropped");
    QTest::newRow("whole") << 0 << true << 2 << 0;
    // Without its line end the last line counts as cut off, even though its text is complete. The
    // change is dropped and its item falls back to not done.
    QTest::newRow("line end of the last line missing") << 1 << true << 1 << 1;
    QTest::newRow("half of the last line") << 12 << true << 1 << 1;
    // The header holds the items, so without it nothing can be recovered and reading fails as a
    // whole.
    QTest::newRow("inside the header") << -1 << false << 0 << 0;
}

void TBatchJournalTest::cutOffJournal()
{
    QFETCH(int, cut);
    QFETCH(bool, readable);
    QFETCH(int, doneItems);
    QFETCH(int, dropped);
    QTemporaryDir dir;
    TBatchJournal journal;
    QVERIFY(journal.Create(dir.path(), TJournalKind::Conversion, {}, ThreeItems()));
    QVERIFY(journal.SetState(0, TJournalItemState::Done));
    // This is the last line, the one the cuts hit. When it is lost, item 2 goes back to not done
    // and one finished item remains.
    QVERIFY(journal.SetState(2, TJournalItemState::Done, {}, QStringLiteral("/out/c_1.avi")));
    const QString path = journal.Path();
    journal.Release();
    QByteArray data = ReadAll(path);
    // For -1 all but the first half of the header is removed: with its line end at 400 in a file
    // of 600 bytes, 600 - 200 = 400 bytes go and 200 stay.
    data.chop(cut >= 0 ? cut : data.size() - data.indexOf('\n') / 2);
    WriteAll(path, data);

    TJournalRecord record;
    QCOMPARE(ReadJournal(path, &record), readable);
    if (!readable)
        return;
    QCOMPARE(record.Items.size(), 3);
    QCOMPARE(3 - record.NotDone(), doneItems);
    QCOMPARE(record.DroppedLines, dropped);

    // Taken over after the cut: the next change is a line of its own and reads back.
    TBatchJournal resumed;
    // The file may end in half a line here. Adding the next change straight after it would join
    // the two into one unreadable line and lose the new change as well.
    QVERIFY(resumed.Adopt(path));
    QVERIFY(resumed.SetState(1, TJournalItemState::Done));
    QVERIFY(ReadJournal(path, &record));
    QCOMPARE(record.Items[1].State, TJournalItemState::Done);
    QCOMPARE(3 - record.NotDone(), doneItems + 1);
}

void TBatchJournalTest::deadProcessLeavesAnInterruptedBatch()
{
    QTemporaryDir dir;
    TBatchJournal journal;
    QVERIFY(journal.Create(dir.path(), TJournalKind::Conversion, {}, ThreeItems()));
    const QString path = journal.Path();
    journal.Release();

    // The lock of a process that was killed: its file stays behind, naming a process that is gone.
    QProcess gone;
    // A command that exits at once supplies a process number that was real and is now free.
    gone.start(QStringLiteral("true"), {});
    QVERIFY(gone.waitForStarted());
    // Has to be read before the wait: QProcess gives 0 once the process has ended.
    const qint64 pid = gone.processId();
    QVERIFY(gone.waitForFinished());
    // The lock file holds the process number, the program's name and the host name, a line each.
    // The host must be this one, since a process number says nothing about another machine.
    WriteAll(path + QStringLiteral(".lock"),
             QByteArray::number(pid) + "\ndurivo\n" + QSysInfo::machineHostName().toUtf8() + "\n");

    const QList<TJournalRecord> found = InterruptedJournals(dir.path());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].NotDone(), 3);

    // A lock whose process lives (this one) keeps the batch out of the list.
    WriteAll(path + QStringLiteral(".lock"), QByteArray::number(QCoreApplication::applicationPid()) + "\n"
                                                 + QCoreApplication::applicationName().toUtf8() + "\n"
                                                 + QSysInfo::machineHostName().toUtf8() + "\n");
    // Makes sure the lock file is in place before the list is asked for, so that an empty list is
    // due to the lock.
    QFile lockFile(path + QStringLiteral(".lock"));
    QVERIFY(lockFile.open(QIODevice::ReadOnly));
    QVERIFY(InterruptedJournals(dir.path()).isEmpty());
}

void TBatchJournalTest::oneClaimPerJournal()
{
    QTemporaryDir dir;
    {
        TBatchJournal older;
        QVERIFY(older.Create(dir.path(), TJournalKind::Conversion, {}, ThreeItems()));
        // Both journals are released, as a held one could not be claimed below.
        older.Release();
        QTest::qWait(5); // another millisecond in the name and the start time
        TBatchJournal newer;
        QVERIFY(newer.Create(dir.path(), TJournalKind::Conversion, QStringLiteral("newer"), ThreeItems()));
        newer.Release();
    }
    TBatchJournal first;
    TBatchJournal second;
    TBatchJournal third;
    TJournalRecord record;
    // The newest comes first, recognised by its settings. A claim also holds the journal, so the
    // second call gets the older one and the third finds nothing, although both files are still
    // there.
    QVERIFY(ClaimNewestInterrupted(dir.path(), &first, &record));
    QCOMPARE(record.Settings, QStringLiteral("newer"));
    QVERIFY(ClaimNewestInterrupted(dir.path(), &second, &record));
    QCOMPARE(record.Settings, QString());
    QVERIFY(!ClaimNewestInterrupted(dir.path(), &third, &record));
    QVERIFY(first.SetState(0, TJournalItemState::Done));
    // Ending removes the newer journal while releasing keeps the older one, so exactly one is
    // offered again.
    QVERIFY(first.End());
    second.Release();
    QCOMPARE(InterruptedJournals(dir.path()).size(), 1);
}

void TBatchJournalTest::fullDiskIsReported()
{
    // The device exists on Linux: it can be opened, but writing to it fails for lack of space.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full");
    QTemporaryDir dir;
    TBatchJournal journal;
    QVERIFY(journal.Create(dir.path(), TJournalKind::Conversion, {}, ThreeItems()));
    const QString path = journal.Path();
    journal.Release();
    // The journal's file now stands on a device that is always full.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
    // Adopting must succeed, since the file opens normally; the trouble appears with the first
    // write.
    QVERIFY(journal.Adopt(path));
    QVERIFY(!journal.SetState(0, TJournalItemState::Done));
    QVERIFY2(journal.LastError().contains(QStringLiteral("space"), Qt::CaseInsensitive),
             qPrintable(journal.LastError()));
    QVERIFY(!journal.SetState(1, TJournalItemState::Done)); // goes on failing, first error kept
    QVERIFY(journal.LastError().contains(QStringLiteral("space"), Qt::CaseInsensitive));

    // A folder that cannot be made: no journal, the reason said.
    QString error;
    TBatchJournal none;
    // The device is not a folder, so no folder can be made below it.
    QVERIFY(!none.Create(QStringLiteral("/dev/full/journals"), TJournalKind::Conversion, {}, ThreeItems(), &error));
    QVERIFY(!error.isEmpty());
}

void TBatchJournalTest::resumeRunsWhatIsNotDone()
{
    // Each item: its state and whether its recorded output is there and holds up.
    struct TCase {
        TJournalItemState State;
        bool HasOutput;
        // The answer the output check gives for this item when the plan asks.
        bool Passes;
        const char* Expected; // "skip", "run", "found"
    };
    const QList<TCase> cases{
        {TJournalItemState::Done, true, true, "skip"},
        {TJournalItemState::Done, true, false, "run"},     // gone or damaged since
        {TJournalItemState::Waiting, false, false, "run"},
        {TJournalItemState::Waiting, true, false, "run"},
        {TJournalItemState::Running, true, true, "found"}, // renamed just before the batch died
        {TJournalItemState::Waiting, true, true, "found"},
        {TJournalItemState::Failed, true, true, "run"},    // its name holds someone else's file
        {TJournalItemState::Failed, true, false, "run"},
    };
    TJournalRecord record;
    // Each item gets a path built from its index, which makes them all different; the check below
    // depends on that.
    for (int i = 0; i < cases.size(); ++i)
        record.Items << TJournalItem{QStringLiteral("/m/%1.mkv").arg(i),
                                     cases[i].HasOutput ? QStringLiteral("/o/%1.avi").arg(i) : QString(),
                                     cases[i].State, {}, {}};
    // The check receives an item without its index, so it finds the case by comparing items. Two
    // equal items would both get the answer of the first.
    const TResumePlan plan = PlanResume(record, [&](const TJournalItem& item) {
        return cases[record.Items.indexOf(item)].Passes;
    });
    for (int i = 0; i < cases.size(); ++i) {
        // An item in neither list is one the plan leaves alone: it was done and its output holds
        // up. Such an item is not reported as found.
        const QByteArray got = plan.Items.contains(i) ? "run" : plan.FoundDone.contains(i) ? "found" : "skip";
        QVERIFY2(got == cases[i].Expected, qPrintable(QStringLiteral("item %1: %2").arg(i).arg(QString::fromLatin1(got))));
    }
    // Fills the record up with default items, because the question takes the total from its size.
    // The number not done is passed in, so the states of the items do not matter here.
    record.Items.resize(12);
    QCOMPARE(InterruptedBatchQuestion(record, 8),
             QStringLiteral("The last conversion was interrupted: 8 of 12 files are not done. Resume it?"));
}

QTEST_GUILESS_MAIN(TBatchJournalTest)
#include "tst_batchjournal.moc"
