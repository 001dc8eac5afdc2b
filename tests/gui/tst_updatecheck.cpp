// The main window's update check against a loopback server: started by the settings load, the
// "New Version" question, "Yes" opening the download page, the setting off, and closing mid-check.
#include "core/app/branding.h"
#include "core/app/inifile.h"
#include "core/app/log.h"
#include "core/app/updatecheckbase.h"
#include "gui/mainform.h"
#include "gui/messages.h"
#include "ondemand/ondemand.h"
#include "privatehome.h"

#include "../fixtures/versionserver.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace durivo;

namespace {

// Milliseconds. The waits return as soon as their event arrives, so the full minute is spent only
// when a check fails.
constexpr int kLimit = 60000;

} // namespace

// Stands in for the desktop's browser: records what the program asked to open.
class TOpenedLinks : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Links;
public slots:
    // QDesktopServices calls this by name with the URL as its argument, so it has to stay an
    // invokable slot taking a QUrl.
    void Open(const QUrl& url) { Links << url; }
};

// Each test builds its own window with Window(), then show() starts the check. Server, message
// handler and URL handlers are shared by all tests, so init() clears the records while each server
// test keeps to a path of its own.
class TestUpdateCheck : public QObject {
    Q_OBJECT

    QTemporaryDir FHome;
    TVersionServer FServer;
    TOpenedLinks FOpened;
    QList<TMessageRecord> FBoxes;
    // Read by the message handler when a box comes up, so a test sets it before the event loop
    // runs.
    QMessageBox::StandardButton FAnswer = QMessageBox::Yes;

    // The main window with the loopback server as its home page; update checks on or off in info.dat.
    std::unique_ptr<TMainForm> Window(const QString& homePage, bool checkUpdates,
                                      const QString& programFolder = QStringLiteral(DURIVO_PROGRAM_DIR))
    {
        TMainFormEnvironment env;
        env.ProgramFolder = programFolder;
        QString error;
        if (!LoadBranding(BrandingFilePath(env.ProgramFolder), &env.Branding, &error))
            qFatal("%s", qPrintable(error));
        env.Branding.HelpHomePageLink = homePage;
        env.Arguments = { env.ProgramFolder + QStringLiteral("/durivo") };
        env.Quit = [](int) {};
        auto form = std::make_unique<TMainForm>(std::move(env));
        // Written after the form exists, because the form names the file, and before the caller's
        // show(), which loads the setting. The window is therefore returned unshown.
        TIniFile(form->InfoFile()).WriteBool(QStringLiteral("Options"), QStringLiteral("Update"), checkUpdates);
        return form;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(UsePrivateHome(FHome));
        QVERIFY(FServer.Start());
        // The download page is a local file here, so "file" needs a handler as much as the web
        // schemes; without it the real desktop would open the page.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &FOpened, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &FOpened, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &FOpened, "Open");
        SetMessageHandler([this](const TMessageRecord& r) {
            FBoxes << r;
            return FAnswer;
        });
    }
    void cleanupTestCase()
    {
        // The handler captures this object and would otherwise outlive it.
        SetMessageHandler(nullptr);
        for (const char* scheme : { "file", "http", "https" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    void init()
    {
        FBoxes.clear();
        FOpened.Links.clear();
        FAnswer = QMessageBox::Yes;
    }

    void newVersionAsksAndOpensDownloadPage_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void newVersionAsksAndOpensDownloadPage()
    {
        QFETCH(bool, yes);
        FAnswer = yes ? QMessageBox::Yes : QMessageBox::No;
        // The server's request list runs on across the rows, so one shared path would count 2 in
        // the second row instead of 1.
        const QByteArray folder = yes ? "/yes" : "/no";
        FServer.Serve(folder + "/Durivo_Version.txt", "2\n");
        auto form = Window(FServer.Link(QString::fromLatin1(folder)), true);
        form->show();
        QVERIFY(form->UpdateChecker());
        // The checker exists only after show(), so the spy comes late; it still catches the signal
        // because the reply needs the event loop, which first runs in wait().
        QSignalSpy finished(form->UpdateChecker(), &TUpdateCheckerBase::Finished);
        QVERIFY(finished.wait(kLimit));
        QCOMPARE(FServer.Requests().count(folder + "/Durivo_Version.txt"), 1);
        QCOMPARE(FBoxes.size(), 1);
        QCOMPARE(FBoxes[0].Caption, QStringLiteral("New Version"));
        QCOMPARE(FBoxes[0].Text, QStringLiteral("There is a new version. Would you like to download it?"));
        QCOMPARE(FBoxes[0].Icon, QMessageBox::Question);
        // "Yes" opens the branding's download page (a page of the program folder here); nothing else opens.
        const QUrl page = QUrl::fromLocalFile(QStringLiteral(DURIVO_PROGRAM_DIR "/") + form->Branding().HelpCheckForUpdatesLink);
        QCOMPARE(FOpened.Links, yes ? QList<QUrl> { page } : QList<QUrl> {});
        form->close();
    }

    void sameVersionIsSilent()
    {
        // The home page ends in a slash here and in the other tests does not; the request count
        // below shows both give the same single path.
        FServer.Serve("/same/Durivo_Version.txt", "1");
        auto form = Window(FServer.Link("/same/"), true);
        form->show();
        QSignalSpy finished(form->UpdateChecker(), &TUpdateCheckerBase::Finished);
        QVERIFY(finished.wait(kLimit));
        QCOMPARE(finished.first().first().toBool(), false);
        // Proves the silence follows a real request and not a check that never asked.
        QCOMPARE(FServer.Requests().count("/same/Durivo_Version.txt"), 1);
        QVERIFY(FBoxes.isEmpty());
        QVERIFY(FOpened.Links.isEmpty());
    }

    void settingOffSendsNothing()
    {
        FServer.Serve("/off/Durivo_Version.txt", "2");
        // The counter covers the whole run, so only the difference tells. Connections are counted
        // because one opened without a request would also break the rule.
        const int before = FServer.Connections();
        auto form = Window(FServer.Link("/off"), false);
        form->show();
        QVERIFY(!form->UpdateChecker() || !form->UpdateChecker()->IsRunning());
        // Gives a start that was merely queued the chance to show itself before the count is
        // compared.
        QCoreApplication::processEvents();
        QCOMPARE(FServer.Connections(), before);
        QVERIFY(FBoxes.isEmpty());
    }

    void localHomePageSendsNothing()
    {
        // The shipped branding's home page is a page of the program folder: no web server to ask, and no
        // checker made (its module is not loaded).
        const int before = FServer.Connections();
        auto form = Window(QStringLiteral("doc/index.html"), true);
        form->show();
        QVERIFY(!form->UpdateChecker());
        QCoreApplication::processEvents();
        QCOMPARE(FServer.Connections(), before);
    }

    void closingEndsSilentServerCheck()
    {
        FServer.Hang("/silent/Durivo_Version.txt");
        auto form = Window(FServer.Link("/silent"), true);
        form->show();
        TUpdateCheckerBase* checker = form->UpdateChecker();
        QVERIFY(checker->IsRunning());
        // A second start while one runs is refused.
        QVERIFY(!form->StartUpdateCheck());
        // Waits until the request has arrived, so that close() meets a check awaiting its reply
        // and not one still connecting.
        QTRY_COMPARE_WITH_TIMEOUT(FServer.Requests().count("/silent/Durivo_Version.txt"), 1, kLimit);
        QSignalSpy finished(checker, &TUpdateCheckerBase::Finished);
        QVERIFY(form->close());
        // No event loop runs between close() and this line, so Finished has to be emitted inside
        // close() itself, exactly once.
        QCOMPARE(finished.size(), 1);
        // The form is closed but not destroyed until the end of the test, which keeps the pointer
        // usable here.
        QVERIFY(!checker->IsRunning());
        QVERIFY(FBoxes.isEmpty());
    }

    void missingModuleEndsSilently()
    {
        // The program folder as built, its on-demand module left out.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QDir built(QStringLiteral(DURIVO_PROGRAM_DIR));
        for (const QString& name : built.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (name != QLatin1String(kOnDemandModuleName))
                QVERIFY(QFile::link(built.filePath(name), folder.filePath(name)));
        FServer.Serve("/nomodule/Durivo_Version.txt", "2");
        const int before = FServer.Connections();
        auto form = Window(FServer.Link("/nomodule"), true, folder.path());
        // Drops the lines logged while the window was built, so the later call returns what show()
        // added.
        form->LogSink()->TakeBacklog(liMain);
        form->show();
        QVERIFY(!form->UpdateChecker());
        const QStringList log = form->LogSink()->TakeBacklog(liMain);
        // The filters are chained, so one line has to hold both the message and the module's name;
        // a failure prints the whole log.
        QVERIFY2(log.filter(QStringLiteral("] The update check cannot run: ")).filter(kOnDemandModuleName).size() == 1,
                 qPrintable(log.join(u'\n')));
        QCoreApplication::processEvents();
        QCOMPARE(FServer.Connections(), before);
        QVERIFY(FBoxes.isEmpty());
        form->close();
    }
};

// Creates the QApplication before the test object. The .moc include has to follow the classes, as
// their Q_OBJECT code is generated from this source file.
QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
