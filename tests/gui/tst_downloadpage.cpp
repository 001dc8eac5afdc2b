// The downloader page with the real downloader against the loopback video site.
#include "conversionwindow.h"
#include "worklocks.h"

#include "core/download/downloadjournal.h"
#include "core/download/downloadrun.h"
#include "core/engine/batchjournal.h"
#include "core/engine/outputnames.h"
#include "core/download/linkadder.h"
#include "gui/batchaddform.h"
#include "gui/settingsform.h"
#include "gui/videoaddingform.h"
#include "gui/pages/downloadpage.h"

#include "../fixtures/videosite.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace durivo;
using namespace durivo::testing;

// Takes the downloader page from a typed or pasted link to a finished, converted file, with a
// local video site as the source. The home folder, the site and the list of messages are shared by
// all tests, while the window, its page and their run are built anew inside the test. Reading a
// link and downloading both go on in the background, so a test starts one, waits until IsBusy()
// turns false, and then looks at the items, the files or the log. The message handler answers
// questions with Yes and records them, so a test takes or clears the recorded messages before it
// relies on their positions.
class TestDownloadPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(UsePrivateHome(FHome));
        QVERIFY2(FSite.Start(kLimit), "the video site did not start");
        // Messages are kept as "Caption: Text", for example "Stop: Stop downloading?". The Yes
        // returned here is what lets the stop test get past its question with nobody at the
        // screen.
        SetMessageHandler([this](const TMessageRecord& record) {
            FMessages << record.Caption + ": " + record.Text;
            return QMessageBox::Yes;
        });
        // No sound player here: a stand-in first on the path tells what the run played.
        const QString bin = FHome.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        QFile player(bin + "/pw-play");
        QVERIFY(player.open(QIODevice::WriteOnly));
        // The shell joins the arguments with blanks and appends them as one line, so a second play
        // would show up as a second line. The quotes around the target path keep a folder name
        // with blanks in one piece.
        player.write("#!/bin/sh\necho \"$*\" >> \"" + FHome.filePath("played.txt").toUtf8() + "\"\n");
        // Closing writes out the buffered text, and Linux refuses to run a file that is still open
        // for writing.
        player.close();
        // A newly written file has no execute permission, and a search along PATH passes over
        // files that cannot be run.
        QVERIFY(player.setPermissions(player.permissions() | QFileDevice::ExeOwner));
        qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
    }

    // Each test starts with an empty download list.
    void init()
    {
        // The search goes through the subfolders, so the test need not know where below "data" the
        // list lies. Before the first list is saved it finds nothing and the loop is skipped.
        // Settings and recorded messages are left as they are.
        QDirIterator lists(FHome.filePath("data"), { "downloads.json" }, QDir::Files, QDirIterator::Subdirectories);
        while (lists.hasNext())
            QVERIFY(QFile::remove(lists.next()));
    }

    void addLinkAndDownload()
    {
        TWindow window;
        TMainForm& form = *window.Form;
        TSettingsForm* settings = window.AddSettingsWindow();
        form.FuncPages()->setCurrentIndex(TMainForm::fpDownloader);
        TDownloadPage* page = form.DownloadPage();
        QVERIFY(page->IsBuilt());
        const QString out = FHome.filePath("out");
        form.findChild<QLineEdit*>("DirectoryEdit")->setText(out);

        // With an empty list the click must end in a message and start nothing; the message is
        // taken out of the record so that later checks do not meet it.
        page->StartDownloadBtnClick();
        QCOMPARE(FMessages.takeLast(), QStringLiteral("Error: Please add links first."));

        // "Settings" opens the settings window on its downloader page.
        form.findChild<QPushButton*>("DownloadSettingsBtn")->click();
        QVERIFY(settings->isVisible());
        QCOMPARE(settings->findChild<QTabWidget*>("SettingsPages")->currentIndex(), int(TSettingsForm::spVideoDownloader));
        settings->hide();

        page->LinkEdit()->setText("  " + FSite.Link("/watch/vid001") + " ");
        // The signal is raised directly, which needs neither keyboard focus nor a shown window.
        // Its slots run before the call returns, so the busy state can be checked on the next
        // line.
        QMetaObject::invokeMethod(page->LinkEdit(), "returnPressed");
        QVERIFY(page->IsBusy());
        // Reading a link disables the whole window, unlike a download, during which the Stop
        // button has to stay usable.
        QVERIFY(!form.isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), kLimit);
        QVERIFY(form.isEnabled());
        QCOMPARE(page->DownloadItems().size(), 1);
        const TDownloadItem& item = page->DownloadItems().first();
        // The preferred "mp4, 1920x1080, DASH, video" is not offered: the last format is chosen.
        QCOMPARE(item.FormatIndex, item.Formats.size() - 1);
        QCOMPARE(item.SelectedCode(), QStringLiteral("137"));
        // The site's 480x360 thumbnail, shrunk into the row: at most 200 pixels wide, proportional.
        QVERIFY(QFileInfo(item.ImagePath).isFile());
        const QPixmap thumbnail = page->Host()->findChild<QLabel*>("PrevievImg")->pixmap();
        // A third of 480x360 is 160x120, which keeps the 4:3 shape. Filling the full 200 pixels of
        // width would have taken a height of 150.
        QCOMPARE(thumbnail.size(), QSize(160, 120));
        // The format list opens wide enough to read the longest format whole.
        const auto* formats = page->Host()->findChild<QComboBox*>("FormatList");
        int widest = 0;
        for (const QString& format : item.Formats)
            widest = qMax(widest, formats->fontMetrics().horizontalAdvance(format));
        // The measured advance covers the bare text, so the view has to be strictly wider to leave
        // room for what surrounds it.
        QVERIFY(formats->view()->minimumWidth() > widest);

        // While it runs: the window is locked as for a conversion, and the tray shows the progress.
        const TLockWatch locks(form, page);
        page->StartDownloadBtnClick();
        // No events are processed between the click and these checks, so the lock, the buttons and
        // the tray icon must be in place when the click returns.
        QVERIFY(page->IsBusy());
        QVERIFY(!page->StartButton()->isEnabled());
        QVERIFY(page->StopButton()->isEnabled());
        QCOMPARE(locks.Usable(), QString());
        QVERIFY(form.TrayIcon()->isVisible());
        QVERIFY2(form.TrayIcon()->toolTip().endsWith(u'%'), qPrintable(form.TrayIcon()->toolTip()));
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), kLimit);
        QCOMPARE(locks.Changed(), QString());
        QCOMPARE(form.TrayIcon()->toolTip(), form.Title());
        const QString file = out + "/Downloaded/" + item.DownloadedFileName();
        // Probe prints one codec per line, so "h264", "aac" and a trailing line break become
        // "h264,aac". A file that had received the video stream alone would give "h264".
        QCOMPARE(Probe({ "-show_entries", "stream=codec_name" }, file).split('\n', Qt::SkipEmptyParts).join(','),
                 QStringLiteral("h264,aac"));
        // "Convert downloaded videos" is on: the download is converted with the main window's codecs too.
        QCOMPARE(page->ProgressLabel()->text(), QStringLiteral("Progress: 5/5"));
        // The listing does not descend into folders, so the download in "Downloaded" is not
        // counted and the one file found is the converted one.
        const QFileInfoList converted = QDir(out).entryInfoList(QDir::Files);
        QCOMPARE(converted.size(), 1);
        QVERIFY(converted.first().size() > 0);
        QVERIFY(window.Log.join('\n').contains(" could locate all output files."));
        // "Play a sound after encoding" is on: the program folder's done.wav.
        QFile played(FHome.filePath("played.txt"));
        // The player is a process of its own and may write after the page has become idle. The
        // shell creates the file before echo fills it, so existence alone is not enough to wait
        // for.
        QTRY_VERIFY_WITH_TIMEOUT(played.exists() && played.size() > 0, kLimit);
        QVERIFY(played.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(played.readAll()).trimmed(), QStringLiteral(DURIVO_PROGRAM_DIR "/done.wav"));
        QVERIFY(page->StartButton()->isEnabled());

        // The variable holds the path for a picture of the window, whose format follows the file
        // suffix; without it nothing is saved.
        if (qEnvironmentVariableIsSet("DURIVO_SHOT"))
            form.grab().save(qEnvironmentVariable("DURIVO_SHOT"));
    }

    // A stopped run gives the window back and takes the tray icon away.
    void stoppedRunUnlocks()
    {
        TWindow window;
        TMainForm& form = *window.Form;
        window.AddSettingsWindow();
        form.FuncPages()->setCurrentIndex(TMainForm::fpDownloader);
        TDownloadPage* page = form.DownloadPage();
        form.findChild<QLineEdit*>("DirectoryEdit")->setText(FHome.filePath("stopped"));
        page->AddLink(FSite.Link("/slow/watch/vid002"));
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), kLimit);
        QCOMPARE(page->DownloadItems().size(), 1);

        // Made while the page is idle: a watch made after the click would start from the locked
        // window, and the comparison after the run would mean nothing.
        const TLockWatch locks(form, page);
        page->StartDownloadBtnClick();
        QCOMPARE(locks.Usable(), QString());
        QVERIFY(form.TrayIcon()->isVisible());
        // Waits for the downloader process to exist, so that the stop has to end a real process
        // and not just a run being prepared.
        QTRY_VERIFY_WITH_TIMEOUT(page->DownloadRun()->ProcessID() != 0, kLimit);
        // Earlier messages are dropped so that the stop question is the first entry; value(0)
        // gives an empty text instead of failing hard if none came.
        FMessages.clear();
        page->StopDownloadBtnClick(); // answered Yes
        QCOMPARE(FMessages.value(0), QStringLiteral("Stop: Stop downloading?"));
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), kLimit);
        QCOMPARE(locks.Changed(), QString());
        QVERIFY(!form.TrayIcon()->isVisible());
        QCOMPARE(form.TrayIcon()->toolTip(), form.Title());
    }

    // The list comes back with a new window: each row's link and choices.
    void listSurvivesRestart()
    {
        {
            // This window is destroyed at the closing brace, so what the second window shows must
            // have come from disk.
            TWindow window;
            window.Form->FuncPages()->setCurrentIndex(TMainForm::fpDownloader);
            TDownloadPage* page = window.Form->DownloadPage();
            page->AddLink(FSite.Link("/watch/vid002"));
            // The second link waits until the first is read, which fixes the row order checked
            // below.
            QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), kLimit);
            page->AddLink(FSite.Link("/watch/vid003"));
            QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), kLimit);
            QCOMPARE(page->DownloadItems().size(), 2);
            // The rows share this object name and findChild returns the first match, here the box
            // of the vid002 row.
            page->Host()->findChild<QComboBox*>("SubtitleList")->setCurrentIndex(1);
        }
        TWindow window;
        window.Form->FuncPages()->setCurrentIndex(TMainForm::fpDownloader);
        TDownloadPage* page = window.Form->DownloadPage();
        QCOMPARE(page->DownloadItems().size(), 2);
        QCOMPARE(page->Rows().size(), 2);
        QCOMPARE(page->DownloadItems().at(0).Link, FSite.Link("/watch/vid002"));
        QCOMPARE(page->DownloadItems().at(0).SubIndex, 1);
        QCOMPARE(page->DownloadItems().at(1).Link, FSite.Link("/watch/vid003"));
        QCOMPARE(page->Host()->findChildren<QComboBox*>("SubtitleList").value(0)->currentIndex(), 1);
        QVERIFY(!page->RowDone(0));
        // The window stays open while another is made, so the removal must already be saved at
        // this point and cannot wait for closing.
        page->RemoveRow(page->Rows().at(0));
        TWindow again;
        again.Form->FuncPages()->setCurrentIndex(TMainForm::fpDownloader);
        QCOMPARE(again.Form->DownloadPage()->DownloadItems().size(), 1);
        QCOMPARE(again.Form->DownloadPage()->DownloadItems().at(0).Link, FSite.Link("/watch/vid003"));
    }

    // The window closes mid-download: the journal and the partial download stay; the next window resumes
    // the run, which continues from the partial file and marks the row done.
    void resumeAfterClose()
    {
        const QString out = FHome.filePath("resume");
        QString journals;
        QString video;
        {
            TWindow window;
            TMainForm& form = *window.Form;
            window.AddSettingsWindow();
            form.FuncPages()->setCurrentIndex(TMainForm::fpDownloader);
            TDownloadPage* page = form.DownloadPage();
            form.findChild<QLineEdit*>("DirectoryEdit")->setText(out);
            // Without conversion the run ends with the download itself, which keeps the resumed
            // part to one step.
            page->ConvertDownloadedBtn()->setChecked(false);
            page->AddLink(FSite.Link("/slow/watch/vid001"));
            QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), kLimit);
            video = UnfinishedName(out + "/Downloaded/" + page->DownloadItems().first().DownloadedFileName());
            journals = JournalFolder(form.Folders().AppDataFolder);
            page->StartDownloadBtnClick();
            // Some bytes must have arrived before closing, or there would be nothing to continue
            // from and the log line checked later would not appear.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(video + ".part").size() > 0, kLimit);
            page->Close();
            QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), kLimit);
        }
        QVERIFY(QFileInfo(video + ".part").size() > 0);
        auto journal = std::make_unique<TBatchJournal>();
        TJournalRecord record;
        QVERIFY(ClaimNewestInterrupted(journals, journal.get(), &record));
        QCOMPARE(record.Items.size(), 1);

        TWindow window;
        TMainForm& form = *window.Form;
        window.AddSettingsWindow();
        form.FuncPages()->setCurrentIndex(TMainForm::fpDownloader);
        TDownloadPage* page = form.DownloadPage();
        // The journal passes to the page and must not be used here afterwards. The output folder
        // is not set on this window, yet the file is expected below the earlier one.
        page->Resume(std::move(journal), record);
        QVERIFY(page->IsBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), kLimit);
        // The downloader's own log tells a continued download from one begun again, since both
        // would end in the same file.
        QVERIFY2(page->DownloadRun()->GetConsoleOutput().join('\n').contains("Resuming download at byte"),
                 qPrintable(page->DownloadRun()->GetConsoleOutput().join('\n')));
        const QString file = out + "/Downloaded/" + page->DownloadItems().first().DownloadedFileName();
        QCOMPARE(Probe({ "-show_entries", "stream=codec_name" }, file).split('\n', Qt::SkipEmptyParts).join(','),
                 QStringLiteral("h264,aac"));
        QVERIFY(page->RowDone(0));
        QVERIFY(InterruptedJournals(journals).isEmpty());
        // Read back from the file while the window is still open, so the done mark must be stored
        // by the end of the run.
        const QList<TSavedDownload> saved = LoadDownloadList(DownloadListPath(form.Folders().AppDataFolder));
        QCOMPARE(saved.size(), 1);
        QVERIFY(saved.first().Done);
    }

    // What the "Please wait..." window says while a link is read, by the way the link came; the batch
    // window stays open when "OK" finds no link.
    void addingTexts_data()
    {
        // The number selects the branch of the switch in the test: 0 is the field, 1 the first
        // menu entry, and 2 falls to the default branch with the second entry.
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("text");
        QTest::newRow("link field") << 0 << QStringLiteral("Adding given URL to list...");
        QTest::newRow("Add a link") << 1 << QStringLiteral("Adding given URL to list...");
        QTest::newRow("Add links in batch") << 2 << QStringLiteral("Adding videos to the list...(1/1)");
    }
    void addingTexts()
    {
        QFETCH(int, way);
        QFETCH(QString, text);
        TWindow window;
        TMainForm& form = *window.Form;
        TVideoAddingForm adding(&form);
        form.SetVideoAddingForm(&adding);
        // Locals go in reverse order: the form is detached first, then the adding window is
        // destroyed, then its parent. This also holds when a failed check returns early.
        const auto detach = qScopeGuard([&form] { form.SetVideoAddingForm(nullptr); });
        form.FuncPages()->setCurrentIndex(TMainForm::fpDownloader);
        TDownloadPage* page = form.DownloadPage();
        // Set up before the link is added, because a spy records only signals raised after its
        // creation.
        QSignalSpy busy(page->LinkAdder(), &TLinkAdder::Busy);
        const QString link = FSite.Link("/watch/vid003");
        const QList<QAction*> menu = page->Host()->findChild<QMenu*>("AddLinkMenu")->actions();
        FMessages.clear();
        switch (way) {
        case 0:
            page->LinkEdit()->setText(link);
            QMetaObject::invokeMethod(page->LinkEdit(), "returnPressed");
            break;
        case 1:
            // Queued before the menu entry is triggered, since the modal dialog blocks there; the
            // timer fires inside the dialog's own event loop, types the link and accepts.
            QTimer::singleShot(0, &form, [link] {
                if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
                    dialog->setTextValue(link);
                    dialog->accept();
                }
            });
            menu.at(0)->trigger();
            break;
        default: {
            menu.at(1)->trigger();
            TBatchAddForm* batch = page->BatchAddForm();
            QVERIFY(batch->isVisible());
            QCOMPARE(batch->PMode(), TBatchAddForm::singlelink);
            // Blank lines count as no link, so OK must report an error, keep the window open and
            // start no reading.
            batch->LinksList()->setPlainText(" \n\n");
            batch->OkBtn()->click();
            QCOMPARE(FMessages, QStringList{QStringLiteral("Error: You need to add links to proceed.")});
            QVERIFY(batch->isVisible());
            QVERIFY(!page->IsBusy());
            batch->LinksList()->setPlainText(link);
            batch->OkBtn()->click();
            QVERIFY(!batch->isVisible());
            break;
        }
        }
        QVERIFY(page->IsBusy());
        // Read before events are processed, so the label still has its first text; the text for
        // this way of adding is there after the wait.
        QCOMPARE(adding.InfoLabel()->text(), QStringLiteral("Please wait..."));
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsBusy(), kLimit);
        QCOMPARE(busy.size(), 1);
        QCOMPARE(busy.at(0).at(0).toString(), text);
        QCOMPARE(adding.InfoLabel()->text(), text);
        QCOMPARE(page->DownloadItems().size(), 1);
    }

private:
    QTemporaryDir FHome;
    TVideoSite FSite;
    QStringList FMessages;
};

QTEST_MAIN(TestDownloadPage)
#include "tst_downloadpage.moc"
