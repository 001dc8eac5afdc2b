// A batch cut short is offered at the next start: Yes runs the files that are not done with the options
// it ran with, and only one of two windows started at once asks.
#include "conversionwindow.h"
#include "privatehome.h"
#include "../integration/mediagen.h"

#include "core/engine/batchjournal.h"
#include "core/engine/conversionbatch.h"
#include "core/engine/resumeplan.h"
#include "gui/resumeoffer.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

#include <csignal>

using namespace durivo;
using namespace durivo::testing;

namespace {

// Names of the top-level windows on the X display.
QStringList WindowNames()
{
    // One entry per line of xwininfo output. If the tool cannot start or prints nothing within 10
    // s, the split gives a single empty string, so CountWindows returns 0 rather than failing by
    // itself.
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
}

// The name is searched with its quotes, as xwininfo prints titles, so "Durivo" does not match a
// longer title that merely begins with it. contains() gives a bool: a line adds at most 1, however
// often the name stands on it.
int CountWindows(const QString& name)
{
    int n = 0;
    for (const QString& line : WindowNames())
        n += line.contains(u'"' + name + u'"');
    return n;
}

} // namespace

// QtTest runs the slots in the order they are declared, and all of them share the home and clips
// made once in initTestCase. A journal left unanswered can therefore reach a later test;
// twoWindowsAskOnce leaves one, which is why its place at the end matters.
class TResumeTest : public TConversionTestBase {
    Q_OBJECT

private:
    QString Clip(int i) const { return FMedia + QStringLiteral("/clip%1.mkv").arg(i); }

private slots:
    void initTestCase()
    {
        QVERIFY(PrepareHome());
        QString error;
        // The length of 2 s is what windowResumesWhatIsNotDone later measures in the converted
        // files; change both together.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(mediagen::MakeVideo(Clip(i), 2, QStringLiteral("mpeg4"), QStringLiteral("aac"), &error),
                     qPrintable(error));
    }
    void cleanupTestCase() { ReleaseHome(); }

    void windowResumesWhatIsNotDone()
    {
        const QString out = NewOutput();
        QString journals;
        {
            // The scope destroys this window before the journals are read and before a second
            // window is made on the same home.
            TWindow w;
            journals = JournalFolder(w.Form->Folders().AppDataFolder);
            QVERIFY(w.AddFiles({Clip(0), Clip(1), Clip(2)}));
            w.Choose(acMp3, enFFmpeg, out, 1);
            // The spy is connected before the start, so the first ItemFinished cannot be missed.
            QSignalSpy items(w.Conversion()->Batch(), &TTaskRunner::ItemFinished);
            w.Conversion()->StartBtnClick();
            QVERIFY(w.Conversion()->IsConverting());
            QVERIFY(items.wait(kLimit));
            QCOMPARE(items.first().at(0).value<TItemResult>().Status, TItemStatus::isDone);
            // The window goes while the second file converts (as a crash would leave it, but tidily).
            w.Form->close();
        }
        const QList<TJournalRecord> interrupted = InterruptedJournals(journals);
        QCOMPARE(interrupted.size(), 1);
        // One of three files was reported done before the close: 3 - 1 = 2, the file cut short and
        // the one still waiting.
        QCOMPARE(interrupted.first().NotDone(), 2);

        TWindow w;
        // The offer comes some time after the window is made, so both pointers are polled, the
        // offer first because it may still be null.
        QTRY_VERIFY_WITH_TIMEOUT(w.Form->ResumeOffer() && w.Form->ResumeOffer()->Question(), 10000);
        QMessageBox* question = w.Form->ResumeOffer()->Question();
        QCOMPARE(question->text(),
                 QStringLiteral("The last conversion was interrupted: 2 of 3 files are not done. Resume it?"));
        QSignalSpy finished(w.Conversion(), &TConversionController::ConversionFinished);
        question->button(QMessageBox::Yes)->click();
        QVERIFY(w.Conversion()->IsConverting());
        // Only the two unfinished files return to the list; the finished one is not converted
        // again.
        QCOMPARE(w.Sources()->SourceList()->Count(), 2);
        QVERIFY(finished.wait(kLimit));
        QCOMPARE(finished.first().at(0).toInt(), 0);

        // Every file once under its own name, whole; nothing unfinished, nothing left to resume.
        QStringList names;
        // Hidden files and subfolders are searched too, so a leftover partial file would add a
        // name and break the comparison below.
        QDirIterator it(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            names << it.fileName();
            // A cut-off output fails here: 1.6 s is 0.4 away from 2.0, beyond the 0.3 allowed for
            // container rounding.
            QVERIFY2(qAbs(Duration(path) - 2.0) < 0.3, qPrintable(path));
        }
        names.sort();
        QCOMPARE(names, QStringList({"clip0.avi", "clip1.avi", "clip2.avi"}));
        QVERIFY(InterruptedJournals(journals).isEmpty());
    }

    void declinedBatchIsSetAside()
    {
        QString journals;
        {
            // This window only tells where the journals lie. It is gone before the journal is
            // written, so it cannot pick it up itself.
            TWindow w;
            journals = JournalFolder(w.Form->Folders().AppDataFolder);
        }
        TBatchJournal journal;
        QVERIFY(journal.Create(journals, TJournalKind::Conversion, QString(),
                               {TJournalItem{Clip(0), {}, TJournalItemState::Waiting, {}, {}}}));
        const QString path = journal.Path();
        journal.Release();

        TWindow w;
        QTRY_VERIFY_WITH_TIMEOUT(w.Form->ResumeOffer() && w.Form->ResumeOffer()->Question(), 10000);
        // The answer takes effect within the click, so the checks below need no waiting.
        w.Form->ResumeOffer()->Question()->button(QMessageBox::No)->click();
        QVERIFY(InterruptedJournals(journals).isEmpty());
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".dismissed")));
        QVERIFY(!w.Conversion()->IsConverting());
    }

    // Two real windows on the X display, started together: one question between them.
    void twoWindowsAskOnce()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display");
        QString journals;
        {
            TWindow w;
            journals = JournalFolder(w.Form->Folders().AppDataFolder);
        }
        TBatchJournal journal;
        QVERIFY(journal.Create(journals, TJournalKind::Conversion, QString(),
                               {TJournalItem{Clip(0), {}, TJournalItemState::Waiting, {}, {}}}));
        journal.Release();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The test itself may run on another Qt platform; the two programs must use X, or xwininfo
        // would not see their windows.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess first, second;
        for (QProcess* p : {&first, &second}) {
            p->setProcessEnvironment(env);
            p->start(QStringLiteral(DURIVO_PROGRAM_DIR "/durivo"), {});
        }
        QVERIFY(first.waitForStarted() && second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(CountWindows(QStringLiteral("Interrupted batch")) >= 1, 60000);
        // Both windows are up and have looked (each window's title is the program's name).
        QTRY_VERIFY_WITH_TIMEOUT(CountWindows(QStringLiteral("Durivo")) >= 2, 60000);
        // A second question could still be on its way when both windows are up; counting at once
        // might see 1 too early.
        QTest::qWait(2000);
        const int asked = CountWindows(QStringLiteral("Interrupted batch"));
        // Killed with the question unanswered. The count is compared only afterwards, because a
        // failing QCOMPARE leaves the function at once.
        for (QProcess* p : {&first, &second}) {
            ::kill(pid_t(p->processId()), SIGKILL);
            p->waitForFinished();
        }
        QCOMPARE(asked, 1);
    }
};

QTEST_MAIN(TResumeTest)
#include "tst_resume.moc"
