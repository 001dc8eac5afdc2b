// The actions that end a finished batch: the session requests (logind over D-Bus, checked
// against a stand-in login service on a private bus) and the finish sound.

#include "privatebus.h"

#include "platform/sessionactions.h"
#include "platform/soundplayer.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <unistd.h>

using namespace durivo;

namespace {

// FakeManager returns this path from its lookup and FSession is registered under it, so both must
// stay the same. Its last part, "_31", appears in the expected calls.
const QString SessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// What the stand-in service was asked, in order; shared by the service objects' thread.
struct CallLog {
    // Guards both other fields: the test thread clears and reads them while the service thread
    // appends calls and looks at Refuse.
    QMutex Lock;
    QStringList Calls;
    bool Refuse = false;
};

// The class info sets the D-Bus interface name, and the public slots become its methods on
// registration. QDBusContext lets a slot answer with an error.
class FakeManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeManager(CallLog& log)
        : FLog(log)
    {
    }

public slots:
    // The argument goes into the log, so "PowerOff false" also proves that the request was sent as
    // non-interactive.
    void PowerOff(bool interactive) { Record(QStringLiteral("PowerOff ") + (interactive ? "true" : "false")); }
    void Reboot(bool interactive) { Record(QStringLiteral("Reboot ") + (interactive ? "true" : "false")); }
    void TerminateSession(const QString& id) { Record(QStringLiteral("TerminateSession ") + id); }
    // The process id differs on each run, so the caller's own id is logged as "own". Client and
    // service share this process, which makes getpid() the right value to compare with. Refuse has
    // no effect here.
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        const bool own = pid == uint(getpid());
        QMutexLocker locker(&FLog.Lock);
        FLog.Calls << QStringLiteral("GetSessionByPID ") + (own ? QStringLiteral("own") : QString::number(pid));
        return QDBusObjectPath(SessionPath);
    }

private:
    void Record(const QString& call)
    {
        QMutexLocker locker(&FLog.Lock);
        FLog.Calls << call;
        // The error takes the place of the normal empty reply. The call is logged before that, so
        // refused rows still see it.
        if (FLog.Refuse)
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("refused"));
    }
    CallLog& FLog;
};

class FakeSession : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
public:
    explicit FakeSession(CallLog& log)
        : FLog(log)
    {
    }

public slots:
    void Terminate()
    {
        QMutexLocker locker(&FLog.Lock);
        // Logs only the last part of the path the call was sent to, giving "Session.Terminate _31"
        // and showing that the looked-up session was the one addressed.
        FLog.Calls << QStringLiteral("Session.Terminate ") + message().path().section('/', -1);
        if (FLog.Refuse)
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("refused"));
    }

private:
    CallLog& FLog;
};

bool writeScript(const QString& path, const QString& body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(("#!/bin/sh\n" + body + "\n").toUtf8()) < 0)
        return false;
    // Closing writes out the buffered text and releases the file; a program still open for writing
    // cannot be executed.
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

class TestSessionActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void logindRequests_data();
    void logindRequests();
    void withoutBusNothingHappens();
    void postEncodeChoices_data();
    void postEncodeChoices();

    void playsWithFirstPlayerFound_data();
    void playsWithFirstPlayerFound();

private:
    testing_bus::TPrivateBus FBus;
    // Runs the slots of both service objects, so a request that blocks the test thread while it
    // waits for the reply can still be answered.
    QThread FServiceThread;
    CallLog FLog;
    FakeManager* FManager = nullptr;
    FakeSession* FSession = nullptr;
    QByteArray FSessionId;
    // qgetenv() returns an empty value for an unset variable as well, so this flag is what lets
    // cleanup() unset it again.
    bool FHadSessionId = false;
    QByteArray FPath;
};

void TestSessionActions::initTestCase()
{
    FHadSessionId = qEnvironmentVariableIsSet("XDG_SESSION_ID");
    FSessionId = qgetenv("XDG_SESSION_ID");
    FPath = qgetenv("PATH");

    QVERIFY2(FBus.Start(), qPrintable(FBus.Error()));
    const QString address = FBus.Address();

    QDBusConnection server = QDBusConnection::connectToBus(address, QStringLiteral("fake-login1"));
    QVERIFY2(server.isConnected(), qPrintable(server.lastError().message()));
    // Created without a parent, because an object with one cannot be moved to another thread.
    // cleanupTestCase() deletes both.
    FManager = new FakeManager(FLog);
    FSession = new FakeSession(FLog);
    FManager->moveToThread(&FServiceThread);
    FSession->moveToThread(&FServiceThread);
    FServiceThread.start();
    // Both objects are registered before the service name is claimed, so whoever finds the name on
    // the bus also finds the objects behind it.
    QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/login1"), FManager, QDBusConnection::ExportAllSlots));
    QVERIFY(server.registerObject(SessionPath, FSession, QDBusConnection::ExportAllSlots));
    QVERIFY(server.registerService(QStringLiteral("org.freedesktop.login1")));
    // A second connection under its own name; logindRequests() picks it up as "client", so
    // requests travel over the bus from one connection to the other.
    QVERIFY(QDBusConnection::connectToBus(address, QStringLiteral("client")).isConnected());
}

// The order matters: disconnecting stops new calls, then the thread ends, and only after wait()
// can the objects be deleted from here without a slot still running. The bus goes last.
void TestSessionActions::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-login1"));
    FServiceThread.quit();
    FServiceThread.wait();
    delete FManager;
    delete FSession;
    FBus.Stop();
}

void TestSessionActions::cleanup()
{
    if (FHadSessionId)
        qputenv("XDG_SESSION_ID", FSessionId);
    else
        qunsetenv("XDG_SESSION_ID");
    qputenv("PATH", FPath);
    // The recorder in postEncodeChoices() lives on that function's stack. Resetting here also
    // covers a comparison that failed and returned early.
    SetSessionActions(nullptr);
}

void TestSessionActions::logindRequests_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("power off") << "PowerOff" << "" << false << QStringList { "PowerOff false" };
    QTest::newRow("reboot") << "Reboot" << "" << false << QStringList { "Reboot false" };
    QTest::newRow("log off, session named") << "LogOff" << "c7" << false << QStringList { "TerminateSession c7" };
    // Without a session id in the environment two calls are expected, in this order: the lookup by
    // process id, then the end of the session it returned.
    QTest::newRow("log off, own session looked up")
        << "LogOff" << "" << false << QStringList { "GetSessionByPID own", "Session.Terminate _31" };
    // The refused rows expect a false result and the call exactly once, so neither a repeat nor
    // another route may follow.
    QTest::newRow("power off refused") << "PowerOff" << "" << true << QStringList { "PowerOff false" };
    QTest::newRow("reboot refused") << "Reboot" << "" << true << QStringList { "Reboot false" };
    QTest::newRow("log off refused") << "LogOff" << "c7" << true << QStringList { "TerminateSession c7" };
}

void TestSessionActions::logindRequests()
{
    QFETCH(QString, action);
    QFETCH(QString, sessionId);
    QFETCH(bool, refuse);
    QFETCH(QStringList, calls);

    // An empty column means the variable is absent, not empty; a desktop session running the tests
    // may well have set it.
    if (sessionId.isEmpty())
        qunsetenv("XDG_SESSION_ID");
    else
        qputenv("XDG_SESSION_ID", sessionId.toUtf8());
    {
        // The lock has to be released before the request is made: the service slot takes the same
        // mutex and could not answer while it is held.
        QMutexLocker locker(&FLog.Lock);
        FLog.Calls.clear();
        FLog.Refuse = refuse;
    }
    TLogindSessionActions logind(QDBusConnection(QStringLiteral("client")));
    const bool done = action == "PowerOff" ? logind.PowerOff() : action == "Reboot" ? logind.Reboot() : logind.LogOff();
    QCOMPARE(done, !refuse);
    QMutexLocker locker(&FLog.Lock);
    QCOMPARE(FLog.Calls, calls);
}

// No connection of this name was ever made, so the object is disconnected, and each request has to
// report failure.
void TestSessionActions::withoutBusNothingHappens()
{
    TLogindSessionActions logind(QDBusConnection(QStringLiteral("no such connection")));
    QVERIFY(!logind.PowerOff());
    QVERIFY(!logind.Reboot());
    QVERIFY(!logind.LogOff());
}

// Each choice does what its caption says.
void TestSessionActions::postEncodeChoices_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("0 Nothing") << 0 << QStringList();
    QTest::newRow("1 Close") << 1 << QStringList();
    QTest::newRow("2 Open Output Folder") << 2 << QStringList();
    QTest::newRow("3 Shutdown PC") << 3 << QStringList { "PowerOff" };
    QTest::newRow("4 Log Off") << 4 << QStringList { "LogOff" };
    QTest::newRow("5 Restart") << 5 << QStringList { "Reboot" };
}

void TestSessionActions::postEncodeChoices()
{
    QFETCH(int, index);
    QFETCH(QStringList, calls);

    TRecordingSessionActions recorder;
    SetSessionActions(&recorder);
    // The result must be true exactly when a session request is made. Choices 0 to 2 therefore
    // return false and leave the recorder empty.
    QCOMPARE(RunPostEncodeExit(index), !calls.isEmpty());
    QCOMPARE(recorder.Calls, calls);
}

void TestSessionActions::playsWithFirstPlayerFound_data()
{
    QTest::addColumn<QStringList>("players");
    QTest::addColumn<bool>("soundFile");
    QTest::addColumn<QString>("played"); // empty: nothing may start

    // Listed in the reverse of the expected preference, so the order in which the scripts are
    // created cannot explain which one is chosen.
    const QStringList all { "aplay", "paplay", "pw-play" };
    QTest::newRow("pw-play first") << all << true << "pw-play %1";
    QTest::newRow("paplay before aplay") << QStringList { "aplay", "paplay" } << true << "paplay %1";
    QTest::newRow("aplay quietly") << QStringList { "aplay" } << true << "aplay -q %1";
    QTest::newRow("no player") << QStringList() << true << "";
    QTest::newRow("no sound file") << all << false << "";
}

void TestSessionActions::playsWithFirstPlayerFound()
{
    QFETCH(QStringList, players);
    QFETCH(bool, soundFile);
    QFETCH(QString, played);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bin = dir.filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    const QString log = dir.filePath("played.txt");
    for (const QString& player : players)
        QVERIFY(writeScript(bin + '/' + player, QStringLiteral("echo \"%1 $*\" > \"%2\"").arg(player, log)));
    const QString sound = dir.filePath("done.wav");
    if (soundFile)
        QVERIFY(QFile::copy(QStringLiteral(DURIVO_SOURCE_DIR "/resources/done.wav"), sound));
    // Replaces PATH instead of extending it, so players installed on the machine cannot be found.
    // cleanup() restores it.
    qputenv("PATH", bin.toUtf8());

    QCOMPARE(PlaySoundFile(sound), !played.isEmpty());
    if (played.isEmpty()) {
        QVERIFY(!QFile::exists(log));
        return;
    }
    const auto playedLine = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    };
    // The player may still be running when PlaySoundFile() returns, so the log is polled for up to
    // 20 seconds. "aplay -q %1" becomes "aplay -q" and the sound's full path; a missing or still
    // empty log just means another try.
    QTRY_COMPARE_WITH_TIMEOUT(playedLine(), played.arg(sound), 20000);
}

QTEST_GUILESS_MAIN(TestSessionActions)
#include "tst_sessionactions.moc"
