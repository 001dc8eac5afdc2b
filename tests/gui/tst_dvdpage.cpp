// The DVD ripper page over a DVD-Video folder made at test time: reading it fills the lists, queued
// jobs rip with the real tools, and bad input ends in a clear message.
#include "../integration/dvdgen.h"
#include "conversionwindow.h"

#include "core/dvd/dvdripprocess.h"
#include "core/engine/batchjournal.h"
#include "core/engine/outputcheck.h"
#include "core/engine/progresslist.h"
#include "gui/pages/conversionview.h"
#include "gui/pages/dvdpage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace durivo;
using namespace durivo::testing;

// Drives the DVD page inside a TWindow of its own in each test: controls are found by object name,
// set and clicked, and then the lists, the message boxes and the files on disk are compared. The
// disc folder is made once and shared. Boxes reach a handler that records them instead of waiting
// for a person, so a test can check both that a box came and that none did. The tests that rip use
// separate output folders, so file lists do not mix.
class TDVDPageTest : public QObject {
    Q_OBJECT
private:
    // The disc and the output folders lie below it, and it is removed with the test object.
    QTemporaryDir FHome;
    // Set once, after the disc has been made; the tests only read from it.
    QString FDvd;
    // Filled by the message handler and emptied before each test, so a size check counts boxes
    // since the last clear.
    QList<TMessageRecord> FBoxes;

    template <typename T>
    static T* Control(TWindow& w, const char* name)
    {
        // The search covers the whole form and needs both the exact object name, odd spellings
        // included, and the right type. It gives null otherwise, and callers use the result
        // unchecked.
        return w.Form->findChild<T*>(QLatin1String(name));
    }
    TDVDPage* OpenPage(TWindow& w)
    {
        w.Form->findChild<QTabWidget*>(QStringLiteral("FuncPages"))->setCurrentIndex(TMainForm::fpDVDRipper);
        TDVDPage* page = w.Form->DVDPage();
        // Must come before the first lookup of a control on this page.
        page->EnsureBuilt();
        return page;
    }
    // The panel covers the page while MPlayer reads; the page is enabled again when it is done.
    static bool Read(TWindow& w, const QString& folder)
    {
        Control<QLineEdit>(w, "DVDFolderEdit")->setText(folder);
        w.Form->DVDPage()->ReadDVDBtnClick();
        // qWaitFor keeps the event loop running, so the read can go on and report. True means only
        // that the page is enabled again, not that titles were found: an empty VIDEO_TS folder
        // ends in true as well.
        return QTest::qWaitFor([&w] { return w.Form->DVDPage()->Host()->isEnabled(); }, kLimit);
    }
    void Shot(const QString& name)
    {
        // Under a real X server (QT_QPA_PLATFORM=xcb) the screen can be kept for a look.
        const QString folder = qEnvironmentVariable("DURIVO_SHOT_DIR");
        // With the variable unset there is neither a wait nor a child process, so normal runs lose
        // no time here.
        if (folder.isEmpty())
            return;
        QTest::qWait(300); // a picture for a person: the X server paints first
        // Takes the whole screen, not just the window. execute blocks until the tool ends, and its
        // exit code is dropped, so a failed picture does not fail the test.
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), folder + u'/' + name});
    }

private slots:
    void initTestCase()
    {
        // A failed check in initTestCase skips the tests, so none runs without its home folder or
        // disc.
        QVERIFY(UsePrivateHome(FHome));
        SetMessageHandler([this](const TMessageRecord& r) {
            FBoxes << r;
            // Yes lets the question asked by the Clear button go through; other boxes are simply
            // acknowledged.
            return r.Icon == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok;
        });
        QString errors;
        // The folder name has a space, so paths handed to the tools are tried with one.
        QVERIFY2(dvdgen::MakeDvdFolder(FHome.filePath(QStringLiteral("disc one")), &errors), qPrintable(errors));
        FDvd = FHome.filePath(QStringLiteral("disc one/DVD"));
    }
    void init() { FBoxes.clear(); }
    // The handler captures this object, so it must be taken out before the object goes.
    void cleanupTestCase() { SetMessageHandler(nullptr); }

    void readAndRip()
    {
        TWindow w;
        TDVDPage* page = OpenPage(w);
        QVERIFY(Read(w, FDvd));
        QVERIFY(FBoxes.isEmpty());
        auto* titles = Control<QComboBox>(w, "TitlesList");
        QCOMPARE(titles->count(), 3);
        // Index 0 is title 1: list positions are one below the title number.
        QCOMPARE(titles->itemText(0), QStringLiteral("Title 1, Duration: 00:00:06.000"));
        auto* audio = Control<QComboBox>(w, "DVDAudioTracksList");
        QCOMPARE(audio->count(), 2);
        // The number in the label is not the list index: the second entry is the one that reads 0.
        QCOMPARE(audio->itemText(1), QStringLiteral("0, MPEG1 (STEREO), DE"));
        QCOMPARE(Control<QComboBox>(w, "DVDSubtitleTracksList")->itemText(0), QStringLiteral("0, EN"));
        // Every chapter, numbered from 1 with its start; the whole title is chosen.
        auto* startChapter = Control<QComboBox>(w, "StartChaperList");
        auto* endChapter = Control<QComboBox>(w, "EndChapterList");
        QCOMPARE(startChapter->count(), 3);
        QCOMPARE(startChapter->itemText(0), QStringLiteral("1, 00:00:00.000"));
        // Three chapters of two seconds fill the six-second title, so they start at 0, 2 and 4.
        QCOMPARE(endChapter->itemText(2), QStringLiteral("3, 00:00:04.000"));
        QCOMPARE(endChapter->currentIndex(), 2);
        QCOMPARE(Control<QLineEdit>(w, "OutputFileNameEdit")->text(), QStringLiteral("DVD_title1_chapters1-3"));
        Shot(QStringLiteral("dvd-read.png"));
        // ">" moves to title 2: one audio stream, one chapter.
        Control<QPushButton>(w, "DVDNextTitleBtn")->click();
        // The same combo boxes are refilled: audio falls from two entries to one, which shows that
        // the entries of title 1 were removed first.
        QCOMPARE(audio->count(), 1);
        QCOMPARE(startChapter->count(), 1);
        QCOMPARE(Control<QLineEdit>(w, "OutputFileNameEdit")->text(), QStringLiteral("DVD_title2_chapters1-1"));

        // Title 2 twice: two jobs, two files.
        const QString out = FHome.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        w.Choose(vcXvid, acMp3, ctAVI, enMEncoder, out);
        Control<QPushButton>(w, "DVDAddtoBatchBtn")->click();
        // Nothing has been ripped yet, so the second name cannot be told apart by looking at the
        // disk alone. The waiting job already claims the first name, and this one gets "_1".
        Control<QPushButton>(w, "DVDAddtoBatchBtn")->click();
        // value(0) gives a default record when the list is empty, where an index would be out of
        // range.
        QVERIFY2(FBoxes.isEmpty(), qPrintable(FBoxes.value(0).Text));
        auto* jobs = Control<QTreeWidget>(w, "DVDJobList");
        QCOMPARE(jobs->topLevelItemCount(), 2);
        QCOMPARE(jobs->topLevelItem(0)->text(1), QStringLiteral("Waiting"));
        QVERIFY(jobs->topLevelItem(1)->text(0).endsWith(QStringLiteral("to \"DVD_title2_chapters1-1_1.avi\"")));

        // The spy must exist before Start, or a quick end could be missed.
        QSignalSpy finished(w.Form->DVDPage()->RipProcess(), &TTaskRunner::Finished);
        page->StartButton()->click();
        // These checks run before the event loop turns again, so the click itself must have set
        // the busy state, the buttons and the tab.
        QVERIFY(page->IsBusy());
        QVERIFY(page->StopButton()->isEnabled());
        QVERIFY(!Control<QPushButton>(w, "DVDAddtoBatchBtn")->isEnabled());
        QCOMPARE(Control<QTabWidget>(w, "DVDPages")->currentIndex(), 1);
        QVERIFY(finished.wait(kLimit));
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
        Shot(QStringLiteral("dvd-done.png"));
        QVERIFY(!page->IsBusy());
        QCOMPARE(jobs->topLevelItem(0)->text(1), QStringLiteral("100"));
        QCOMPARE(jobs->topLevelItem(1)->text(1), QStringLiteral("100"));
        // The listing is sorted by name, and "." sorts before "_", so the plain name comes first.
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{QStringLiteral("DVD_title2_chapters1-1.avi"), QStringLiteral("DVD_title2_chapters1-1_1.avi")}));
        QVERIFY(w.LogHas(QStringLiteral("Ripping took ")));
        QVERIFY(w.LogHas(QStringLiteral(" could locate all output files.")));
        QVERIFY(Control<QPushButton>(w, "DVDAddtoBatchBtn")->isEnabled());

        // Clear (answered Yes), then Start with nothing queued.
        Control<QPushButton>(w, "DVDBatchClearBtn")->click();
        QCOMPARE(jobs->topLevelItemCount(), 0);
        // The Clear question was recorded too; without this the count below would be 2.
        FBoxes.clear();
        page->StartButton()->click();
        QCOMPARE(FBoxes.size(), 1);
        QCOMPARE(FBoxes[0].Text, QStringLiteral("Please create DVD jobs first."));
    }

    // Each row shows its job's state image, as the conversion list does: waiting, running, done, failed
    // and stopped. The chosen chapters are what is ripped.
    void jobStateImages()
    {
        TWindow w;
        TDVDPage* page = OpenPage(w);
        QVERIFY(Read(w, FDvd));
        const QString out = FHome.filePath(QStringLiteral("images"));
        QDir().mkpath(out);
        w.Choose(vcXvid, acMp3, ctAVI, enMEncoder, out);
        auto* add = Control<QPushButton>(w, "DVDAddtoBatchBtn");
        auto* folder = Control<QLineEdit>(w, "DVDFolderEdit");
        // Chapter 2 of title 1 only.
        Control<QComboBox>(w, "StartChaperList")->setCurrentIndex(1);
        // Equal start and end choose a single chapter; index 1 is chapter 2.
        Control<QComboBox>(w, "EndChapterList")->setCurrentIndex(1);
        Control<QLineEdit>(w, "OutputFileNameEdit")->setText(QStringLiteral("chapter2"));
        add->click();
        // The end is a length, not a position in the title: chapter 2 runs from second 2 to second
        // 4, and the command says 2.000, not 4.000.
        QVERIFY(page->DVDJobs().at(0).CommandLogLines.at(0).contains(QStringLiteral(" -chapter 2 -endpos 2.000 dvd://1 ")));
        // A folder gone by the time the job runs: it fails.
        folder->setText(FHome.filePath(QStringLiteral("gone")));
        Control<QLineEdit>(w, "OutputFileNameEdit")->setText(QStringLiteral("gone"));
        add->click();
        // A job keeps the folder it was added with, so putting the right one back does not mend
        // the second job.
        folder->setText(FDvd);
        Control<QComboBox>(w, "TitlesList")->setCurrentIndex(2);
        add->click();
        QVERIFY2(FBoxes.isEmpty(), qPrintable(FBoxes.value(0).Text));

        const TStateIcons icons;
        auto* jobs = Control<QTreeWidget>(w, "DVDJobList");
        const auto shows = [jobs, &icons](int row, int image) {
            const QImage shown = jobs->topLevelItem(row)->icon(0).pixmap(16).toImage();
            // Two null images compare equal, so an icon that is missing on both sides has to be
            // ruled out first.
            return !shown.isNull() && shown == icons.Icon(image).pixmap(16).toImage();
        };
        for (int row = 0; row < 3; ++row)
            QVERIFY(shows(row, TProgressListModel::siWaiting));
        // The first job starts at once.
        QSignalSpy finished(w.Form->DVDPage()->RipProcess(), &TTaskRunner::Finished);
        page->StartButton()->click();
        // Checked straight after the click, before any event is handled.
        QVERIFY(shows(0, TProgressListModel::siRunning));
        QVERIFY(shows(1, TProgressListModel::siWaiting));
        QVERIFY(finished.wait(kLimit));
        Shot(QStringLiteral("dvd-states.png"));
        QVERIFY(shows(0, TProgressListModel::siDone));
        QVERIFY(shows(1, TProgressListModel::siFailed));
        // A failed job does not end the list: the third one still runs.
        QVERIFY(shows(2, TProgressListModel::siDone));
        // Exactly chapter 2: two seconds of the six.
        const double seconds = ReadMediaDuration(QDir(out).filePath(QStringLiteral("chapter2.avi")), w.Form->ToolPaths().FFMpegPath);
        // The margin is well below one chapter: a rip that ran on to the end of the title would
        // last about 4 seconds, the whole title 6.
        QVERIFY2(qAbs(seconds - 2.0) < 0.25, qPrintable(QString::number(seconds)));

        // Stopped in the first job: that row is stopped, the later ones wait again.
        QSignalSpy stopped(w.Form->DVDPage()->RipProcess(), &TTaskRunner::Finished);
        page->StartButton()->click();
        // Start takes the finished and the failed rows again, so their old images must give way.
        for (int row = 0; row < 3; ++row)
            QVERIFY(shows(row, row == 0 ? TProgressListModel::siRunning : TProgressListModel::siWaiting));
        // Waits for a live process, so that Stop has something to end.
        QTRY_VERIFY_WITH_TIMEOUT(w.Form->DVDPage()->RipProcess()->ProcessID() != 0, kLimit);
        page->StopButton()->click();
        QVERIFY(stopped.wait(kLimit));
        QVERIFY(shows(0, TProgressListModel::siStopped));
        QVERIFY(shows(1, TProgressListModel::siWaiting));
        QVERIFY(shows(2, TProgressListModel::siWaiting));
    }

    // The window closes while the list rips: its journal stays, and a resume rips the list again, from
    // the job that was cut off, recorded in the same journal until it ends.
    void closeThenResume()
    {
        TWindow w;
        TDVDPage* page = OpenPage(w);
        QVERIFY(Read(w, FDvd));
        const QString out = FHome.filePath(QStringLiteral("resumed"));
        QDir().mkpath(out);
        w.Choose(vcXvid, acMp3, ctAVI, enMEncoder, out);
        Control<QComboBox>(w, "TitlesList")->setCurrentIndex(1);
        Control<QPushButton>(w, "DVDAddtoBatchBtn")->click();
        Control<QComboBox>(w, "TitlesList")->setCurrentIndex(2);
        Control<QPushButton>(w, "DVDAddtoBatchBtn")->click();
        QVERIFY2(FBoxes.isEmpty(), qPrintable(FBoxes.value(0).Text));
        QStringList names;
        // Taken from the jobs before the run, as the names to expect after the resume.
        for (const TDVDJob& job : page->DVDJobs())
            names << QFileInfo(job.FilesToCheck.first()).fileName();
        const QString folder = JournalFolder(w.Form->Folders().AppDataFolder);
        QSignalSpy stopped(page->RipProcess(), &TTaskRunner::Finished);
        page->StartButton()->click();
        QCOMPARE(InterruptedJournals(folder).size(), 0); // held by the running list
        // Closing only after the process has started is what makes the first item Running in the
        // journal below.
        QTRY_VERIFY_WITH_TIMEOUT(page->RipProcess()->ProcessID() != 0, kLimit);
        page->Close();
        // wait counts only signals that arrive while it runs, so Finished has to come after Close
        // has returned.
        QVERIFY(stopped.wait(kLimit));

        const QList<TJournalRecord> left = InterruptedJournals(folder);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].Kind, TJournalKind::DVD);
        QCOMPARE(left[0].Items.size(), 2);
        // The source is the folder, "#" and the title number; list index 1 gave title 2.
        QCOMPARE(left[0].Items[0].Source, FDvd + QStringLiteral("#2"));
        QCOMPARE(left[0].Items[0].State, TJournalItemState::Running);
        QCOMPARE(left[0].Items[1].State, TJournalItemState::Waiting);
        // Hidden files are listed too, so a partial output under a hidden name would show up here.
        QVERIFY(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty());

        auto journal = std::make_unique<TBatchJournal>();
        TJournalRecord record;
        // Fills both the journal and the record, which go to Resume together.
        QVERIFY(ClaimNewestInterrupted(folder, journal.get(), &record));
        QSignalSpy finished(page->RipProcess(), &TTaskRunner::Finished);
        // The page takes over the journal here; the local pointer is empty afterwards.
        page->Resume(std::move(journal), record);
        QVERIFY(page->IsBusy());
        QCOMPARE(Control<QTreeWidget>(w, "DVDJobList")->topLevelItemCount(), 2);
        QVERIFY(finished.wait(kLimit));
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
        // The listing is sorted by name and the jobs were added as title 2, then title 3, so both
        // lists have the same order.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), names);
        QVERIFY(InterruptedJournals(folder).isEmpty());
        // A list that ran to its end leaves no journal file behind.
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    }

    // A run of another page that starts while the folder is read keeps this page locked after the read.
    void readEndsInsideAnotherRun()
    {
        TWindow w;
        TDVDPage* page = OpenPage(w);
        Control<QLineEdit>(w, "DVDFolderEdit")->setText(FDvd);
        page->ReadDVDBtnClick();
        QVERIFY(!page->Host()->isEnabled());
        page->SetLocked(true);
        // Read() cannot be used here, as it waits for the page to be enabled, which the lock
        // prevents. The filled title list marks the end of the read instead.
        QVERIFY(QTest::qWaitFor([&w] { return Control<QComboBox>(w, "TitlesList")->count() > 0; }, kLimit));
        QVERIFY(!page->Host()->isEnabled());
        page->SetLocked(false);
        // The read is over by now, so lifting the lock is enough to enable the page.
        QVERIFY(page->Host()->isEnabled());
    }
    void badFolders()
    {
        TWindow w;
        OpenPage(w);
        Control<QLineEdit>(w, "DVDFolderEdit")->setText(FHome.filePath(QStringLiteral("no such folder")));
        // Called directly, without waiting: the box must be there when the click handler returns.
        w.Form->DVDPage()->ReadDVDBtnClick();
        QCOMPARE(FBoxes.size(), 1);
        QCOMPARE(FBoxes[0].Text, QStringLiteral("Selected DVD folder doesn't exist."));
        FBoxes.clear();
        // The folder exists and has the right name but no files, so it passes the check for
        // existence and fails only in the read.
        const QString empty = FHome.filePath(QStringLiteral("empty/VIDEO_TS"));
        QDir().mkpath(empty);
        QVERIFY(Read(w, empty));
        QCOMPARE(FBoxes.size(), 1);
        QVERIFY2(FBoxes[0].Text.startsWith(QStringLiteral("No DVD titles found in ")), qPrintable(FBoxes[0].Text));
        QCOMPARE(Control<QComboBox>(w, "TitlesList")->count(), 0);
        // Nothing to rip without a title.
        FBoxes.clear();
        // With a name filled in, the missing title is what the message must be about.
        Control<QLineEdit>(w, "OutputFileNameEdit")->setText(QStringLiteral("x"));
        Control<QPushButton>(w, "DVDAddtoBatchBtn")->click();
        QCOMPARE(FBoxes.value(0).Text, QStringLiteral("Please select a title."));
    }
};

// Makes the application object and runs the private slots as tests. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TDVDPageTest)
#include "tst_dvdpage.moc"
