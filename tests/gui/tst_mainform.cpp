// The main window's shell rules: function pages, command-line arguments, the small windows,
// the busy cursor, the start-up log lines and what a running job locks.
#include "../integration/dvdgen.h"
#include "../integration/mediagen.h"
#include "conversionwindow.h"
#include "privatehome.h"
#include "worklocks.h"
#include "core/app/branding.h"
#include "core/app/log.h"
#include "core/dvd/dvdripprocess.h"
#include "core/media/sourcelistmodel.h"
#include "gui/addform.h"
#include "gui/logform.h"
#include "gui/mainform.h"
#include "gui/pages/conversioncontroller.h"
#include "gui/pages/converterpage.h"
#include "gui/pages/sourcelistcontroller.h"
#include "gui/pages/downloadpage.h"
#include "gui/pages/dvdpage.h"
#include "gui/messages.h"
#include "gui/shellservices.h"
#include "gui/videoaddingform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace durivo;

// Drives real main windows through clicks, page changes and timers, then compares the state of
// their controls. Many cases share the window built once in initTestCase, so a case selects the
// page it needs first; cases about first showing, branding, start arguments or running jobs build
// a window of their own. The handler installed at the start records each message in FBoxes and
// answers it, and cases that look for a particular message clear that list beforehand. The slots
// run in declaration order, and some lean on that.
class TMainFormTest : public QObject {
    Q_OBJECT

private:
    // Declared before FForm and so destroyed after it: the folder outlives the shared window that
    // works in it.
    QTemporaryDir FHome;
    // Messages in the order they were raised. init() does not empty the list, so a message left by
    // one case is still there in the next, and hiddenPagesBuiltOnFirstShow expects none.
    QList<TMessageRecord> FBoxes;
    std::unique_ptr<TMainForm> FForm;
    QString FDvd; // a DVD-Video folder, made by the first test that needs it
    enum TEnd { enDone, enStopped, enFailed }; // how a job in runningWorkLocksTheWindow ends

    // Builds what a window needs to start, with the branding read from the real program folder. It
    // returns a value, so a failure ends the run through qFatal; QVERIFY returns without a value
    // and would not compile here.
    static TMainFormEnvironment Environment(const QStringList& arguments = {})
    {
        TMainFormEnvironment env;
        env.ProgramFolder = QStringLiteral(DURIVO_PROGRAM_DIR);
        QString error;
        if (!LoadBranding(BrandingFilePath(env.ProgramFolder), &env.Branding, &error))
            qFatal("%s", qPrintable(error));
        // The program path goes first, as in argv, so callers pass only what a user would type
        // after it.
        env.Arguments = QStringList{env.ProgramFolder + QStringLiteral("/durivo")} + arguments;
        // A window that asks to quit must not end the test process.
        env.Quit = [](int) {};
        return env;
    }
    // Finds a control of the shared window by object name at any depth. A missing name or a wrong
    // type stops the run with that name, so callers use the result without a null check. Cases
    // with their own window call findChild on it instead.
    template <typename T>
    T* Control(const char* name) const
    {
        T* c = FForm->findChild<T*>(QLatin1String(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    // Creates or overwrites a file in the private home. The content is the same one line whatever
    // the name, so in startArguments clip.mkv and list.txt differ only by name, and the name must
    // decide which is accepted.
    QString WriteFile(const QString& name)
    {
        const QString path = FHome.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write("/no/such/file.mkv\n");
        return path;
    }

private slots:
    void initTestCase()
    {
        // Every folder the window touches lives under this test's own home.
        QVERIFY(UsePrivateHome(FHome));
        // Questions are answered Yes, so a confirmed action such as stopping a rip goes ahead;
        // other messages get Ok. Installed before the window is built, so that messages raised
        // during start-up are caught by the check below.
        SetMessageHandler([this](const TMessageRecord& r) {
            FBoxes << r;
            return r.Icon == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok;
        });
        FForm = std::make_unique<TMainForm>(Environment());
        FForm->show();
        QVERIFY(FBoxes.isEmpty());
        QVERIFY(!FForm->TerminationRequested());
    }
    void cleanupTestCase()
    {
        // The window goes first, while the handler is still in place for anything it says on its
        // way out. The handler captures this object and must not stay installed after it.
        FForm.reset();
        SetMessageHandler(nullptr);
    }
    // Each window starts with an empty list, whatever an earlier test's window kept.
    void init() { QVERIFY(ForgetKeptFileList()); }

    // The rows run in order on one window. The last returns to page 0 to show that controls hidden
    // or disabled by the other pages come back.
    void pageRules_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("converter") << 0;
        QTest::newRow("downloader") << 1;
        QTest::newRow("DVD ripper") << 2;
        QTest::newRow("back to converter") << 0;
    }
    void pageRules()
    {
        QFETCH(int, page);
        FForm->FuncPages()->setCurrentIndex(page);
        const bool converter = page == 0;
        for (const char* name : {"UseSourceChkBtn", "ExportScriptBtn", "EnableSubBtn", "EncoderList"})
            QVERIFY2(Control<QWidget>(name)->isEnabled() == converter, name);
        // isHidden() reads the widget's own flag, so the result does not depend on whether its
        // parents are on screen.
        QCOMPARE(FForm->PlayerArea()->isHidden(), !converter);
        QCOMPARE(Control<QWidget>("StartBtn")->isHidden(), !converter);
        QCOMPARE(Control<QWidget>("StartDownloadBtn")->isHidden(), page != 1);
        QCOMPARE(Control<QWidget>("StopDownloadBtn")->isHidden(), page != 1);
        QCOMPARE(Control<QWidget>("DVDBatchStartBtn")->isHidden(), page != 2);
        QCOMPARE(Control<QWidget>("DVDBatchStopBtn")->isHidden(), page != 2);
        QCOMPARE(Control<QWidget>("SubOptionsBtn")->isEnabled(), converter);
    }

    // Each timer stands for one kind of work. Starting it is enough to make the window count as
    // busy, so no real job is needed.
    void pageRulesWaitWhileWorkRuns_data()
    {
        QTest::addColumn<QString>("timer");
        QTest::newRow("conversion") << QStringLiteral("PositionTimer");
        QTest::newRow("download") << QStringLiteral("VideoDownloaderPosTimer");
        QTest::newRow("DVD rip") << QStringLiteral("DVDPosTimer");
    }
    // The page rules must stay as they were while a timer runs. Page 0 is set first, the timer
    // starts, then page 2 is chosen: StartBtn stays shown and DVDBatchStartBtn hidden, the
    // opposite of what pageRules expects for page 2 when idle.
    void pageRulesWaitWhileWorkRuns()
    {
        QFETCH(QString, timer);
        FForm->FuncPages()->setCurrentIndex(0);
        auto* t = FForm->findChild<QTimer*>(timer);
        QVERIFY(t);
        t->start();
        // Also runs when a check below returns early; otherwise the shared window would stay busy
        // and spoil the cases after this one.
        const auto stop = qScopeGuard([t] { t->stop(); });
        FForm->FuncPages()->setCurrentIndex(2);
        QVERIFY(!Control<QWidget>("StartBtn")->isHidden());
        QVERIFY(Control<QWidget>("DVDBatchStartBtn")->isHidden());
        QVERIFY(Control<QWidget>("EnableSubBtn")->isEnabled());
    }

    // The downloader and DVD pages are built on their first showing, also while other work runs, and a
    // window whose hidden pages (and conversion view) were never built closes normally.
    void hiddenPagesBuiltOnFirstShow()
    {
        // A fresh window is needed because pageRules has already shown every page of the shared
        // one.
        TMainForm form(Environment());
        form.show();
        QVERIFY(!form.DownloadPage()->IsBuilt());
        QVERIFY(!form.DVDPage()->IsBuilt());
        QVERIFY(!form.ConverterPage()->Conversion()->HasConversionView());
        QVERIFY(!form.findChild<QWidget*>(QStringLiteral("ConvertingPanel")));
        QVERIFY(!form.findChild<QWidget*>(QStringLiteral("DVDJobList")));
        // The batch button exists before the DVD page is built, whereas DVDJobList does not, so
        // only the page's content waits for the first showing.
        QVERIFY(form.findChild<QWidget*>(QStringLiteral("DVDBatchStartBtn"))->isHidden());

        // The download timer can be started although its page is unbuilt. It runs only across the
        // page change, which makes the DVD page build itself while other work appears active.
        form.DownloadPage()->PositionTimer()->start();
        form.FuncPages()->setCurrentIndex(TMainForm::fpDVDRipper);
        form.DownloadPage()->PositionTimer()->stop();
        QVERIFY(form.DVDPage()->IsBuilt());
        QVERIFY(!form.DownloadPage()->IsBuilt());
        QVERIFY(form.findChild<QWidget*>(QStringLiteral("DVDJobList")));
        auto* folder = form.findChild<QWidget*>(QStringLiteral("DVDFolderEdit"));
        QVERIFY(folder);
        QTRY_VERIFY(folder->isVisible());
        auto* read = form.findChild<QWidget*>(QStringLiteral("ReadDVDBtn"));
        QVERIFY(read && read->isEnabled());

        // By now the DVD page is built, but the download page and the conversion view are not.
        // Closing must neither build them nor raise a message.
        QVERIFY(form.close());
        QVERIFY(!form.DownloadPage()->IsBuilt());
        QVERIFY(!form.ConverterPage()->Conversion()->HasConversionView());
        QVERIFY(FBoxes.isEmpty());
    }

    // The keys count from 1 and the tabs from 0: 2Checked=0 hides tab 1. A missing Checked key
    // leaves the tab visible, a missing caption gives an empty text, and a hidden tab still keeps
    // its caption, as "Download" does in the first row.
    void brandingPages_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QList<bool>>("visible");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("downloader hidden")
            << QStringLiteral("[SYSTEM]\nName=Durivo\n2Checked=0\n1Checked_Caption=Convert\n"
                              "2Checked_Caption=Download\n3Checked_Caption=Rip")
            << QList<bool>{true, false, true}
            << QStringList{QStringLiteral("Convert"), QStringLiteral("Download"), QStringLiteral("Rip")};
        QTest::newRow("missing caption is empty")
            << QStringLiteral("[SYSTEM]\nName=Durivo\n2Checked_Caption=Download\n3Checked_Caption=Rip")
            << QList<bool>{true, true, true} << QStringList{QString(), QStringLiteral("Download"), QStringLiteral("Rip")};
        QTest::newRow("only the DVD ripper")
            << QStringLiteral("[SYSTEM]\nName=Durivo\n1Checked=0\n2Checked=0\n3Checked_Caption=Rip")
            << QList<bool>{false, false, true} << QStringList{QString(), QString(), QStringLiteral("Rip")};
    }
    void brandingPages()
    {
        QFETCH(QString, ini);
        QFETCH(QList<bool>, visible);
        QFETCH(QStringList, captions);
        TMainFormEnvironment env = Environment();
        // Replaces the branding loaded from the program folder as a whole, so keys left out of a
        // row do not fall back to the real values.
        env.Branding = BrandingFromIni(ini);
        TMainForm form(env);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(form.FuncPages()->isTabVisible(i), visible[i]);
            QCOMPARE(form.FuncPages()->tabText(i), captions[i]);
        }
    }

    // The two results are independent: the media file row yields no list but still sets RunAsap.
    // The word matches in any letter case, while "run" is not enough.
    void startArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("listAccepted");
        QTest::addColumn<bool>("runAsap");
        const QString upper = WriteFile(QStringLiteral("list.TXT"));
        const QString lower = WriteFile(QStringLiteral("list.txt"));
        const QString media = WriteFile(QStringLiteral("clip.mkv"));
        QTest::newRow("list with capital extension, RunAsap") << QStringList{upper, QStringLiteral("RunAsap")} << true << true;
        QTest::newRow("list, runasap") << QStringList{lower, QStringLiteral("runasap")} << true << true;
        QTest::newRow("list alone") << QStringList{lower} << true << false;
        QTest::newRow("media file ignored") << QStringList{media, QStringLiteral("RUNASAP")} << false << true;
        QTest::newRow("missing list ignored") << QStringList{FHome.filePath(QStringLiteral("gone.txt"))} << false << false;
        // This path exists and ends in .txt, so only a check that it is a regular file can reject
        // it.
        QDir().mkpath(FHome.filePath(QStringLiteral("folder.txt")));
        QTest::newRow("folder named .txt ignored")
            << QStringList{FHome.filePath(QStringLiteral("folder.txt"))} << false << false;
        QTest::newRow("other second argument") << QStringList{lower, QStringLiteral("run")} << true << false;
        QTest::newRow("none") << QStringList{} << false << false;
    }
    void startArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, listAccepted);
        QFETCH(bool, runAsap);
        TMainForm form(Environment(arguments));
        form.show();  // arguments are read on the first showing
        // The stored path is absolute. arguments[0] is evaluated only for rows that expect a list,
        // so the row without arguments does not index an empty list.
        QCOMPARE(form.StartArguments().ListFile, listAccepted ? QFileInfo(arguments[0]).absoluteFilePath() : QString());
        QCOMPARE(form.StartArguments().RunAsap, runAsap);
    }

    void startupLogLines()
    {
        TMainForm form(Environment());
        // Discards what construction logged, so that the next read holds only lines written by
        // show().
        form.LogSink()->TakeBacklog(liMain);
        form.show();
        const QStringList lines = form.LogSink()->TakeBacklog(liMain);
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[0].endsWith(QStringLiteral("] Version: ") + form.Branding().Version), qPrintable(lines[0]));
        QVERIFY2(lines[1].contains(QStringLiteral("] OS: ")), qPrintable(lines[1]));
        QVERIFY2(lines[2].contains(QStringLiteral("] CPU: ")), qPrintable(lines[2]));
        // The block ends with an empty line, which counts as the fourth.
        QCOMPARE(lines[3], QString());
        // The backlog was emptied by the read above, so any line found after this second showing
        // would be new.
        form.hide();
        form.show();
        QVERIFY2(form.LogSink()->TakeBacklog(liMain).isEmpty(), "only the first showing writes them");
    }

    // The hint follows the model by itself: 0, then 2 after two appends, then 0 after Clear(). The
    // items are bare paths and the files need not exist. The columns must then fill the viewport
    // exactly.
    void fileListHintAndColumns()
    {
        QTreeView* list = FForm->FileList();
        QCOMPARE(list->toolTip(), QStringLiteral("List of files (0 files)"));
        for (const char* name : {"/a.mkv", "/b.mkv"}) {
            TFileInfoItem item;
            item.FilePath = QLatin1String(name);
            FForm->ConverterPage()->Sources()->SourceList()->Append(item);
        }
        QCOMPARE(list->toolTip(), QStringLiteral("List of files (2 files)"));
        FForm->ConverterPage()->Sources()->SourceList()->Clear();
        QCOMPARE(list->toolTip(), QStringLiteral("List of files (0 files)"));

        FForm->FuncPages()->setCurrentIndex(0);
        FForm->resize(1200, 760);
        // Lets pending resize and layout events run; without this the widths could be measured
        // before the new size has taken effect.
        QCoreApplication::processEvents();
        int total = 0;
        for (int i = 0; i < list->header()->count(); ++i)
            total += list->columnWidth(i);
        QCOMPARE(total, list->viewport()->width());
    }

    void sameAsSource()
    {
        auto* box = Control<QCheckBox>("UseSourceChkBtn");
        FForm->FuncPages()->setCurrentIndex(0);
        // click() toggles the box as a user would and emits clicked, which setChecked() does not.
        // The second click further down leaves the shared window unticked again.
        box->click();
        QVERIFY(box->isChecked());
        for (const char* name : {"DirectoryEdit", "SelectBtn", "OpenOutDirBtn"})
            QVERIFY2(!Control<QWidget>(name)->isEnabled(), name);
        box->click();
        for (const char* name : {"DirectoryEdit", "SelectBtn", "OpenOutDirBtn"})
            QVERIFY2(Control<QWidget>(name)->isEnabled(), name);
    }

    void openMissingOutputFolder()
    {
        FBoxes.clear();
        Control<QLineEdit>("DirectoryEdit")->setText(FHome.filePath(QStringLiteral("no-such-folder")));
        FForm->OpenOutDirBtnClick();
        QCOMPARE(FBoxes.size(), 1);
        QCOMPARE(FBoxes[0].Caption, QStringLiteral("Error"));
        QCOMPARE(FBoxes[0].Text, QStringLiteral("Cannot open output folder because it does not exist!"));
    }

    void menuStateAndWaitWindows()
    {
        TAddForm add(FForm.get());
        TVideoAddingForm adding(FForm.get());
        FForm->SetAddForm(&add);
        FForm->SetVideoAddingForm(&adding);
        // Declared after both windows and so run before they are destroyed: the main window does
        // not keep pointers to dead stack objects, even after a failed check.
        const auto detach = qScopeGuard([this] {
            FForm->SetAddForm(nullptr);
            FForm->SetVideoAddingForm(nullptr);
        });

        // One call covers two things: it disables every top-level menu and turns the link window's
        // progress bar into a marquee. MenuState(true) undoes both.
        FForm->MenuState(false);
        for (QAction* a : FForm->menuBar()->actions())
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        QVERIFY(adding.IsMarquee());
        FForm->MenuState(true);
        for (QAction* a : FForm->menuBar()->actions())
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        QVERIFY(!adding.IsMarquee());

        // "Please wait": Abort stops the add loop; closing restores the text and the main window.
        QSignalSpy addAborted(&add, &TAddForm::AbortRequested);
        // Puts the main window in the disabled state that closing the wait window must end. The
        // file name set next likewise gives closing a text to replace.
        FForm->setEnabled(false);
        add.StatusLabel()->setText(QStringLiteral("clip.mkv"));
        add.show();
        add.AbortBtn()->click();
        QCOMPARE(addAborted.count(), 1);
        add.close();
        QCOMPARE(add.StatusLabel()->text(), QStringLiteral("Adding files, please wait..."));
        QVERIFY(FForm->isEnabled());

        // "Please wait...": Abort stops link adding; closing enables the main window.
        QSignalSpy linkAborted(&adding, &TVideoAddingForm::AbortRequested);
        FForm->setEnabled(false);
        adding.show();
        QVERIFY2(adding.AbortBtn()->isEnabled(), "a disabled main window must not disable it");
        adding.AbortBtn()->click();
        QCOMPARE(linkAborted.count(), 1);
        adding.close();
        QVERIFY(FForm->isEnabled());
    }

    // A conversion, a DVD rip and (in the downloader page's test) a download lock the same controls
    // through one busy state, and give every one of them back at the end, after a stop or a failure too.
    void runningWorkLocksTheWindow_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("end");
        QTest::newRow("conversion") << int(TMainForm::fpConverter) << int(enDone);
        QTest::newRow("DVD rip") << int(TMainForm::fpDVDRipper) << int(enDone);
        QTest::newRow("DVD rip stopped") << int(TMainForm::fpDVDRipper) << int(enStopped);
        QTest::newRow("DVD rip failing") << int(TMainForm::fpDVDRipper) << int(enFailed);
    }
    // Prepares a job on one page, starts it, checks the locks while it runs, ends it as the row
    // says, then checks that the controls are as before. It uses its own window, so a failed row
    // cannot leave the shared one locked.
    void runningWorkLocksTheWindow()
    {
        QFETCH(int, page);
        QFETCH(int, end);
        testing::TWindow w;
        TMainForm& form = *w.Form;
        // Each row writes to its own folder, for example "locks-DVD rip stopped", so no row meets
        // another's output.
        const QString out = FHome.filePath(QStringLiteral("locks-") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(out));
        form.FuncPages()->setCurrentIndex(page);
        TPageController* working = form.Pages().at(page);
        std::unique_ptr<QSignalSpy> ended;
        std::unique_ptr<testing::TLockWatch> locks;
        QString gone; // the DVD folder, moved away so that the rip fails
        // The three DVD rows share one disc folder. The failing row moves it away, and this puts
        // it back even if a check returns early.
        const auto restore = qScopeGuard([&] {
            if (!gone.isEmpty())
                QDir().rename(gone, FDvd);
        });
        if (page == TMainForm::fpConverter) {
            QString error;
            const QString clip = FHome.filePath(QStringLiteral("lock.avi"));
            QVERIFY2(QFileInfo::exists(clip) || mediagen::MakeColourClip(clip, 2, QStringLiteral("0x20A020"), &error),
                     qPrintable(error));
            QVERIFY(w.AddFiles({clip}));
            w.Choose(acMp3, enFFmpeg, out);
            // The spy is attached before the start, so an end signal sent during the start itself
            // is not lost.
            ended = std::make_unique<QSignalSpy>(form.ConverterPage()->Conversion(), &TConversionController::ConversionFinished);
            locks = std::make_unique<testing::TLockWatch>(form, working);
            form.ConverterPage()->Conversion()->StartBtnClick();
        } else {
            // The disc is made once and reused by later rows. FDvd is set only after success, so
            // after a failure the next row tries again.
            if (FDvd.isEmpty()) {
                QString errors;
                QVERIFY2(dvdgen::MakeDvdFolder(FHome.filePath(QStringLiteral("disc")), &errors), qPrintable(errors));
                FDvd = FHome.filePath(QStringLiteral("disc/DVD"));
            }
            TDVDPage* dvd = form.DVDPage();
            form.findChild<QLineEdit*>(QStringLiteral("DVDFolderEdit"))->setText(FDvd);
            dvd->ReadDVDBtnClick();
            QTRY_VERIFY_WITH_TIMEOUT(dvd->Host()->isEnabled(), testing::kLimit);
            form.findChild<QPushButton*>(QStringLiteral("DVDNextTitleBtn"))->click(); // title 2, three seconds
            w.Choose(vcXvid, acMp3, ctAVI, enMEncoder, out);
            form.findChild<QPushButton*>(QStringLiteral("DVDAddtoBatchBtn"))->click();
            QCOMPARE(dvd->DVDJobs().size(), 1);
            // The folder is moved only after the title was read and the job added, so those steps
            // succeed and the rip itself is what fails.
            if (end == enFailed) {
                gone = FDvd + QStringLiteral("-gone");
                QVERIFY(QDir().rename(FDvd, gone));
            }
            ended = std::make_unique<QSignalSpy>(form.DVDPage()->RipProcess(), &TTaskRunner::Finished);
            { // before the rip, the menu's key reaches its command
                // This gives the later count of 0 its meaning: the same key in the same window
                // works when idle, so silence during the rip comes from the lock and not from a
                // key that never arrived. The window is made active because shortcuts depend on
                // it.
                QSignalSpy settings(form.MenuActions().Settings, &QAction::triggered);
                QApplication::setActiveWindow(&form);
                QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
                QCOMPARE(settings.count(), 1);
            }
            // Created after all choices are made and right before the start, so the setup above
            // does not count among the changes checked at the end.
            locks = std::make_unique<testing::TLockWatch>(form, working);
            dvd->StartButton()->click();
        }
        if (end != enFailed) { // a rip without its DVD folder fails at once
            QVERIFY(working->IsBusy());
            QCOMPARE(locks->Usable(), QString());
            // Nor do the menus' keys reach their commands.
            QSignalSpy settings(form.MenuActions().Settings, &QAction::triggered);
            QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(settings.count(), 0);
            // Looking at another page changes nothing: it stays locked, and so does everything else.
            form.FuncPages()->setCurrentIndex(page == TMainForm::fpConverter ? TMainForm::fpDownloader
                                                                              : TMainForm::fpConverter);
            QCOMPARE(locks->Usable(), QString());
            // Returns to the job's own page, where the stop button is clicked in the stopped row.
            form.FuncPages()->setCurrentIndex(page);
        }
        if (end == enStopped) {
            FBoxes.clear();
            form.findChild<QPushButton*>(QStringLiteral("DVDBatchStopBtn"))->click(); // answered Yes
            // value(0) yields a default record if no message came, so the comparison fails instead
            // of reading past the end.
            QCOMPARE(FBoxes.value(0).Text, QStringLiteral("Do you want to stop DVD ripping?"));
        }
        // wait() notices only signals that arrive after it is called. A failing rip may already
        // have finished during the click, so the spy is looked at first; otherwise the wait would
        // run to its limit.
        QVERIFY(!ended->isEmpty() || ended->wait(testing::kLimit));
        // The signal's first argument is above zero only in the failing row; a stop by the user
        // must not be reported that way.
        QCOMPARE(ended->at(0).at(0).toInt() > 0, end == enFailed);
        // The busy state may be cleared after the signal is sent, so this polls before the
        // controls are compared.
        QTRY_VERIFY(!working->IsBusy());
        QCOMPARE(locks->Changed(), QString());
        QVERIFY(form.findChild<QWidget*>(QStringLiteral("OptionsPanel"))->isEnabled());
        for (const char* start : {"StartBtn", "StartDownloadBtn", "DVDBatchStartBtn"})
            QVERIFY2(form.findChild<QPushButton*>(QLatin1String(start))->isEnabled(), start);
    }

    void generateLogsMenuWritesBundle()
    {
        // The menu reaches the log window, which writes the archive through the program folder's module.
        TLogForm logs(FForm->LogSink(), FForm->Folders(), FForm->Runners(), FForm.get());
        FForm->SetLogForm(&logs);
        // Detaches the log window before it is destroyed, since the guard is declared after it.
        const auto detach = qScopeGuard([this] { FForm->SetLogForm(nullptr); });
        FBoxes.clear();
        FForm->findChild<QAction*>(QStringLiteral("GenerateLogsMenu"))->trigger();
        QCOMPARE(FBoxes.size(), 1);
        QCOMPARE(FBoxes[0].Text, QStringLiteral("\"Durivo_log.zip\" is created at your desktop."));
        // The size of a missing file is 0, so this checks both that the archive exists and that it
        // has content. The folder string is joined directly and must end with a separator.
        QVERIFY(QFileInfo(FForm->Folders().DesktopFolder + QStringLiteral("Durivo_log.zip")).size() > 0);
        FBoxes.clear();
    }

    // Depth goes 0, 1, 2, 1, 0. The wait cursor must last until the outermost End, and one End too
    // many must leave the depth at 0 and not at -1, or the next Begin would not show the cursor.
    void nestedBusyCursor()
    {
        QVERIFY(!QApplication::overrideCursor());
        BeginBusyCursor();
        BeginBusyCursor();
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EndBusyCursor();
        QVERIFY2(QApplication::overrideCursor(), "the outer level still holds the wait cursor");
        EndBusyCursor();
        QVERIFY(!QApplication::overrideCursor());
        EndBusyCursor();  // unbalanced: ignored
        QCOMPARE(BusyCursorDepth(), 0);
        // A link of blanks only is refused, and the refusal must not leave a busy level behind.
        QVERIFY(!OpenLink(QStringLiteral("  "), QString()));
        QCOMPARE(BusyCursorDepth(), 0);
    }
};

// Creates the QApplication that the widgets need, then runs the private slots.
QTEST_MAIN(TMainFormTest)
#include "tst_mainform.moc"
