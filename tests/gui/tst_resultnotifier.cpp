// Where a batch's result is shown: the tray balloon, the desktop's notification service (a stand-in
// service on a private session bus) or the line in the window's status bar.

#include "../integration/privatebus.h"

#include "gui/resultnotifier.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QLabel>
#include <QMainWindow>
#include <QMutex>
#include <QSignalSpy>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>
#include <QtTest>

using namespace durivo;

namespace {

// Upper limit in milliseconds for a Shown signal. The wait ends as soon as the signal arrives, so
// a generous value costs time only in a failing run.
constexpr int Wait = 20000;
const QString Service = QStringLiteral("org.freedesktop.Notifications");

struct TNotifyCall {
    QString App;
    uint Replaces = 0;
    QString Icon;
    QString Summary;
    QString Body;
    QVariantMap Hints;
    int Timeout = 0;
};

// What the stand-in service was asked; shared with the service's thread.
struct TCallLog {
    // Notify fills the log on the service's thread while the test reads or resets it on its own,
    // so both sides take this lock.
    QMutex Lock;
    QList<TNotifyCall> Calls;
    bool Refuse = false;
    // Raised before it is returned, so the first notice of a test gets the id 42.
    uint NextId = 41;
};

// Plays the desktop's notification service on the private bus and records the calls it gets. It
// lives in a thread of its own, so it can answer while the test thread is blocked in a synchronous
// call. The class info gives the interface name that callers address, and QDBusContext lets a slot
// reply with an error. The log is held by reference and must outlive the object.
class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotifications(TCallLog& log)
        : FLog(log)
    {
    }

public slots:
    // QtDBus derives the method's D-Bus signature from these parameter types. Changing one, such
    // as uint to int, would stop matching calls from reaching the slot.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int timeout)
    {
        QMutexLocker locker(&FLog.Lock);
        // Recorded before the refusal is considered, so a refused call still counts as one that
        // arrived.
        FLog.Calls << TNotifyCall { app, replaces, icon, summary, body, hints, timeout };
        if (FLog.Refuse) {
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("refused"));
            // The error has already gone out as the reply, so QtDBus does not send this value.
            return 0;
        }
        return ++FLog.NextId;
    }

private:
    TCallLog& FLog;
};

} // namespace

// Shows results through TResultNotifier and checks which of three places they reach. The bus, the
// service and its thread are set up once, while each test gets a new window, tray icon and
// notifier. The notifier tells its choice later through the Shown signal, so a test creates the
// spy first, calls Show and then uses Route to wait. Tests steer the choice by replacing the tray
// check, making the service refuse, or taking its name off the bus.
class TestResultNotifier : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void trayWhereOneExists();
    void desktopNotification_data();
    void desktopNotification();
    void laterNoticeReplacesEarlier();
    void windowLineWithoutTrayOrService_data();
    void windowLineWithoutTrayOrService();

private:
    // Returns a copy made under the lock, so a test can look through it while the service's thread
    // keeps running.
    QList<TNotifyCall> Calls()
    {
        QMutexLocker locker(&FLog.Lock);
        return FLog.Calls;
    }
    // Waits only if no signal has come yet, then requires exactly one with the given route. A spy
    // used for a second result must be cleared first, or the count would be two.
    bool Route(QSignalSpy& shown, int route)
    {
        return (!shown.isEmpty() || shown.wait(Wait)) && shown.size() == 1 && shown.first().first().toInt() == route;
    }

    testing_bus::TPrivateBus FBus;
    QThread FServiceThread;
    TCallLog FLog;
    FakeNotifications* FService = nullptr;

    // The window is the parent of the tray icon and the notifier, so the raw pointers to them
    // become invalid when it is reset.
    std::unique_ptr<QMainWindow> FWindow;
    QSystemTrayIcon* FTray = nullptr;
    std::unique_ptr<TFreedesktopNotifications> FDesktop;
    TResultNotifier* FNotifier = nullptr;
};

void TestResultNotifier::initTestCase()
{
    QVERIFY2(FBus.Start(), qPrintable(FBus.Error()));
    const QString address = FBus.Address();

    QDBusConnection server = QDBusConnection::connectToBus(address, QStringLiteral("fake-notifications"));
    QVERIFY2(server.isConnected(), qPrintable(server.lastError().message()));
    FService = new FakeNotifications(FLog);
    // The service has no parent, which moveToThread requires. It is moved before being registered,
    // so calls are handled in its own thread from the first one on.
    FService->moveToThread(&FServiceThread);
    FServiceThread.start();
    QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), FService,
                                  QDBusConnection::ExportAllSlots));
    QVERIFY(server.registerService(Service));
    // Opened once under a name, and later picked up by that name. It is separate from the
    // service's connection, so the calls really cross the bus.
    QVERIFY(QDBusConnection::connectToBus(address, QStringLiteral("client")).isConnected());
}

void TestResultNotifier::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    // The thread must have ended before the service that lives in it is deleted from here. The bus
    // is stopped last, after both connections have been closed.
    FServiceThread.quit();
    FServiceThread.wait();
    delete FService;
    FBus.Stop();
}

void TestResultNotifier::init()
{
    {
        QMutexLocker locker(&FLog.Lock);
        FLog.Calls.clear();
        FLog.Refuse = false;
        FLog.NextId = 41;
    }
    FWindow = std::make_unique<QMainWindow>();
    FWindow->resize(640, 200);
    FTray = new QSystemTrayIcon(FWindow.get());
    FNotifier = new TResultNotifier(FTray, FWindow->statusBar(), FWindow.get());
    // Keeps the outcome independent of whether the machine running the test has a system tray.
    FNotifier->SetTrayCheck([] { return false; });
    FDesktop = std::make_unique<TFreedesktopNotifications>(QDBusConnection(QStringLiteral("client")));
    FNotifier->SetDesktopNotifications(FDesktop.get());
    FWindow->show();
}

void TestResultNotifier::cleanup()
{
    // The window goes first because its child, the notifier, still points to the FDesktop object.
    FWindow.reset();
    FDesktop.reset();
    // Puts the name back for tests that took it off the bus, including one that failed before
    // restoring it.
    QDBusConnection(QStringLiteral("fake-notifications")).registerService(Service);
}

void TestResultNotifier::trayWhereOneExists()
{
    FNotifier->SetTrayCheck([] { return true; });
    QSignalSpy shown(FNotifier, &TResultNotifier::Shown);
    FNotifier->Show("Durivo", "Durivo finished converting your files.", QSystemTrayIcon::Information);
    QVERIFY(Route(shown, TResultNotifier::rtTray));
    QVERIFY(FTray->isVisible());
    QVERIFY(FNotifier->WindowLine()->isHidden());
    // Calls on one connection arrive in order: a stray notice would come before this one.
    QDBusMessage flush = QDBusMessage::createMethodCall(Service, "/org/freedesktop/Notifications", Service, "Notify");
    // The argument types form the D-Bus signature: the replaced id has to be unsigned, hence 0u,
    // and the timeout at the end a signed integer.
    flush.setArguments({ "test", 0u, "", "flush", "", QStringList(), QVariantMap(), 0 });
    // This call blocks until the service has answered, so its entry is in the log by the next
    // line. A log with "flush" alone then shows that the tray route sent nothing to the desktop.
    QCOMPARE(QDBusConnection(QStringLiteral("client")).call(flush).type(), QDBusMessage::ReplyMessage);
    const QList<TNotifyCall> calls = Calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].Summary, QStringLiteral("flush"));
}

void TestResultNotifier::desktopNotification_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("iconName");
    QTest::addColumn<int>("urgency");
    QTest::addColumn<QString>("body"); // as the service receives it

    // In the notification protocol urgency 2 is critical and 1 is normal, so a failure stands out
    // from a finished batch.
    QTest::newRow("failure") << int(QSystemTrayIcon::Critical) << "Durivo failed to convert 2 files. Please check logs."
                             << "dialog-error" << 2 << "Durivo failed to convert 2 files. Please check logs.";
    QTest::newRow("success") << int(QSystemTrayIcon::Information) << "Durivo finished converting your files."
                             << "dialog-information" << 1 << "Durivo finished converting your files.";
    // The service may read the body as markup; a title with markup characters is shown as written.
    QTest::newRow("markup characters") << int(QSystemTrayIcon::Information) << "Tom & <b>Jerry</b> finished."
                                       << "dialog-information" << 1 << "Tom &amp; &lt;b&gt;Jerry&lt;/b&gt; finished.";
}

void TestResultNotifier::desktopNotification()
{
    QFETCH(int, icon);
    QFETCH(QString, text);
    QFETCH(QString, iconName);
    QFETCH(int, urgency);
    QFETCH(QString, body);

    QSignalSpy shown(FNotifier, &TResultNotifier::Shown);
    FNotifier->Show("Durivo", text, QSystemTrayIcon::MessageIcon(icon));
    QCOMPARE(shown.size(), 0); // the window never waits for the bus
    QVERIFY(Route(shown, TResultNotifier::rtDesktop));
    const QList<TNotifyCall> calls = Calls();
    QCOMPARE(calls.size(), 1);
    QVERIFY(!calls[0].App.isEmpty());
    // 0 asks for a new notice, as there is no earlier one to replace.
    QCOMPARE(calls[0].Replaces, 0u);
    QCOMPARE(calls[0].Icon, iconName);
    QCOMPARE(calls[0].Summary, QStringLiteral("Durivo"));
    QCOMPARE(calls[0].Body, body);
    QCOMPARE(calls[0].Hints.value("urgency").toInt(), urgency);
    QCOMPARE(calls[0].Timeout, 5000);
    QVERIFY(FNotifier->WindowLine()->isHidden());
    QVERIFY(!FTray->isVisible());
}

// The second result takes the place of the first, on the desktop and in the window.
void TestResultNotifier::laterNoticeReplacesEarlier()
{
    QSignalSpy shown(FNotifier, &TResultNotifier::Shown);
    FNotifier->Show("Durivo", "first", QSystemTrayIcon::Information);
    QVERIFY(Route(shown, TResultNotifier::rtDesktop));
    // Route accepts exactly one signal, so the first has to be removed before the second is
    // awaited.
    shown.clear();
    FNotifier->Show("Durivo", "second", QSystemTrayIcon::Critical);
    QVERIFY(Route(shown, TResultNotifier::rtDesktop));
    const QList<TNotifyCall> calls = Calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[1].Replaces, 42u); // the id the service gave the first

    // A result shown in the window goes when the next one reaches the desktop.
    QVERIFY(QDBusConnection(QStringLiteral("fake-notifications")).unregisterService(Service));
    shown.clear();
    FNotifier->Show("Durivo", "third", QSystemTrayIcon::Critical);
    // The service object keeps running, but without its name on the bus the notice cannot be
    // delivered and the window takes it over.
    QVERIFY(Route(shown, TResultNotifier::rtWindow));
    QVERIFY(FNotifier->WindowLine()->isVisible());
    QVERIFY(QDBusConnection(QStringLiteral("fake-notifications")).registerService(Service));
    shown.clear();
    FNotifier->Show("Durivo", "fourth", QSystemTrayIcon::Information);
    QVERIFY(Route(shown, TResultNotifier::rtDesktop));
    QVERIFY(FNotifier->WindowLine()->isHidden());
}

void TestResultNotifier::windowLineWithoutTrayOrService_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("service refuses") << "refuse";
    QTest::newRow("no service on the bus") << "no service";
    QTest::newRow("no session bus") << "no bus";
}

void TestResultNotifier::windowLineWithoutTrayOrService()
{
    QFETCH(QString, why);
    if (why == "refuse") {
        QMutexLocker locker(&FLog.Lock);
        FLog.Refuse = true;
    } else if (why == "no service") {
        QVERIFY(QDBusConnection(QStringLiteral("fake-notifications")).unregisterService(Service));
    } else {
        // No connection was opened under this name, so the object gets one that is not connected.
        // The assignment destroys the object handed over in init, so the notifier must be given
        // the new one before it is used again.
        FDesktop = std::make_unique<TFreedesktopNotifications>(QDBusConnection(QStringLiteral("no such bus")));
        FNotifier->SetDesktopNotifications(FDesktop.get());
    }

    QSignalSpy shown(FNotifier, &TResultNotifier::Shown);
    const QString text = "Durivo failed to convert 1 files. Please check logs.";
    FNotifier->Show("Durivo", text, QSystemTrayIcon::Critical);
    // Even without a bus the fallback is not reported from inside Show, so callers can rely on the
    // signal coming later in all three cases.
    QCOMPARE(shown.size(), 0);
    QVERIFY(Route(shown, TResultNotifier::rtWindow));
    // A refusing service has received the call, while in the other two cases nothing can reach it.
    QCOMPARE(Calls().size(), why == "refuse" ? 1 : 0);

    QFrame* line = FNotifier->WindowLine();
    QVERIFY(line->isVisible());
    QCOMPARE(line->parentWidget(), FWindow->statusBar());
    QCOMPARE(line->findChild<QLabel*>("ResultLineText")->text(), text);
    QVERIFY(!line->findChild<QLabel*>("ResultLineIcon")->pixmap().isNull());
    // The line has to have a width and lie wholly inside the status bar, so a long text must not
    // push it or its close button out of the 640 pixel window.
    QVERIFY(line->geometry().width() > 0 && FWindow->statusBar()->rect().contains(line->geometry()));
    // It stays until dismissed.
    auto* close = line->findChild<QToolButton*>("ResultLineClose");
    QVERIFY(!close->icon().isNull());
    close->click();
    QVERIFY(line->isHidden());
}

QTEST_MAIN(TestResultNotifier)
#include "tst_resultnotifier.moc"
