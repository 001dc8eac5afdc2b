// One running instance per user: the private folder of its socket, the hand-over of a later start's
// files, a socket left by a crashed instance, and requests that are not a start's.
#include "../gui/instancesocket.h"
#include "core/app/instancechannel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace durivo;

namespace {

// The tests spell out the names built from this one, Durivo.socket, Durivo.alive and durivo-<uid>,
// so a change here needs the same change in those literals.
const QString kName = QStringLiteral("Durivo");

// Permission bits of the path itself: lstat does not follow a link, so a link cannot pass for the
// folder behind it. A missing path gives -1, which no masked mode can equal.
int Mode(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A later start in a thread of its own (it waits for the answer the listener gives from this thread's
// event loop).
struct TLaterStart {
    TInstanceChannel::TOutcome Outcome = TInstanceChannel::ioUnavailable;
    QString Error;
    // Declared last on purpose: members are initialised in this order, and the thread starts
    // writing Outcome and Error as soon as it is constructed. Read both only after a join.
    std::thread Thread;
    explicit TLaterStart(const QStringList& paths)
        : Thread([this, paths] {
            // Created and destroyed inside the thread, so the channel stays on the thread that
            // uses it.
            TInstanceChannel channel(kName);
            Outcome = channel.Start(paths, &Error);
        })
    {
    }
    ~TLaterStart()
    {
        // A failed QVERIFY leaves the test function early. Destroying a thread that is still
        // joinable would then end the whole test program.
        if (Thread.joinable())
            Thread.join();
    }
};

} // namespace

// Runs real channels against folders made for the test. Before each row, init() points
// XDG_RUNTIME_DIR and TMPDIR at places inside one temporary folder; the tests then start a
// listener, approach it as a later start, a raw client or another user, and check the outcome and
// the PathsReceived signal. The listener answers from the test thread's event loop, so whatever
// waits for its answer must either sit in another thread or keep that loop turning.
class TInstanceChannelTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FTemp;
    QString FRuntime;

private slots:
    void init()
    {
        QVERIFY(FTemp.isValid());
        // The row "fresh folder" gets runtime-fresh_folder. Tests without rows have no tag and
        // share one name, which is why the folder is emptied first.
        FRuntime = FTemp.filePath(QStringLiteral("runtime-%1").arg(QTest::currentDataTag()).replace(u' ', u'_'));
        QDir(FRuntime).removeRecursively();
        QVERIFY(QDir().mkpath(FRuntime));
        QVERIFY(QFile::setPermissions(FRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Set again for each row, because the "no runtime folder" row unsets it and the test with
        // another user points it elsewhere.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntime));
        qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
    }

    void runtimeFolder_data()
    {
        QTest::addColumn<QString>("runtime"); // "private", "open" (others may enter) or "" (unset)
        QTest::addColumn<QString>("fallback"); // what is at the fallback's place first: "", "open", "link"
        // Not looked at when "refused" is true: the test returns before comparing folders.
        QTest::addColumn<bool>("usesRuntime");
        QTest::addColumn<bool>("refused");
        QTest::newRow("private runtime folder") << "private"
                                                << "" << true << false;
        QTest::newRow("runtime folder others may enter") << "open"
                                                         << "" << false << false;
        QTest::newRow("no runtime folder") << ""
                                           << "" << false << false;
        // An own folder with loose rights is not refused: it is expected to be used, with its mode
        // brought down to 0700.
        QTest::newRow("fallback left open to others") << ""
                                                      << "open" << false << false;
        QTest::newRow("fallback is a link") << ""
                                            << "link" << false << true;
    }
    void runtimeFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, fallback);
        QFETCH(bool, usesRuntime);
        QFETCH(bool, refused);
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else if (runtime == u"open")
            QVERIFY(QFile::setPermissions(
                FRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        const QString expected = FTemp.filePath(QStringLiteral("durivo-%1").arg(::geteuid()));
        // The fallback's place is the same for each row, so both kinds of leftover are cleared: a
        // folder by the first call, a link by the second.
        QDir(expected).removeRecursively();
        QFile::remove(expected);
        if (fallback == u"open") {
            QVERIFY(QDir().mkpath(expected));
            // chmod sets the mode exactly, whereas the mode mkpath leaves depends on the process's
            // umask.
            QVERIFY(::chmod(QFile::encodeName(expected).constData(), 0777) == 0);
        } else if (fallback == u"link") {
            // The link leads to a private folder of the same user, so only its being a link can be
            // the reason for the refusal.
            QVERIFY(QFile::link(FRuntime, expected));
        }

        QString error;
        const QString folder = PrivateRuntimeFolder(kName, &error);
        if (refused) {
            QVERIFY(folder.isEmpty());
            QVERIFY(error.contains(expected));
            TInstanceChannel channel(kName);
            QCOMPARE(channel.Start({QStringLiteral("/a.mkv")}), TInstanceChannel::ioUnavailable);
            return;
        }
        QVERIFY2(!folder.isEmpty(), qPrintable(error));
        QCOMPARE(folder, usesRuntime ? FRuntime : expected);
        QCOMPARE(Mode(folder), 0700);
        QFile::remove(expected);
    }

    // A later start hands its paths over and learns that they were taken; a start without paths only
    // learns that another instance runs. Whatever lies at the socket's place from before is replaced.
    void handOver_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::newRow("fresh folder") << "";
        QTest::newRow("socket of a crashed instance") << "socket";
        QTest::newRow("plain file at the socket's place") << "file";
    }
    void handOver()
    {
        QFETCH(QString, leftover);
        const QString socketPath = FRuntime + QStringLiteral("/Durivo.socket");
        if (leftover == u"socket") {
            QVERIFY(LeaveDeadSocket(socketPath));
            // Creates an empty Durivo.alive that is closed again at the end of this block. Its
            // mere presence must not count as a running instance.
            QFile lock(FRuntime + QStringLiteral("/Durivo.alive"));
            QVERIFY(lock.open(QIODevice::WriteOnly));
        } else if (leftover == u"file") {
            QFile file(socketPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        // Held by pointer so that the test can end this instance midway with reset().
        auto first = std::make_unique<TInstanceChannel>(kName);
        QString error;
        QCOMPARE(first->Start({}, &error), TInstanceChannel::ioListening);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(first->SocketPath(), socketPath);
        QCOMPARE(Mode(socketPath) & 0777, 0600);
        QSignalSpy received(first.get(), &TInstanceChannel::PathsReceived);

        const QStringList paths{QStringLiteral("/media/clip ä.mkv"), QStringLiteral("/media/folder")};
        {
            TLaterStart later(paths);
            // Waiting turns this thread's event loop, in which the listener takes the request.
            // Joining first would block the loop the later start depends on.
            QVERIFY(received.wait(60000));
            later.Thread.join();
            QCOMPARE(later.Outcome, TInstanceChannel::ioHandedOver);
            QVERIFY2(later.Error.isEmpty(), qPrintable(later.Error));
        }
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0][0].toStringList(), paths);

        // Not put in a thread of its own: with no paths to hand over, the test expects an outcome
        // without turning the event loop here.
        TInstanceChannel withoutPaths(kName);
        QCOMPARE(withoutPaths.Start({}, &error), TInstanceChannel::ioOtherRuns);
        QVERIFY(!withoutPaths.IsListening());

        // Once the first is gone, its socket is too, and the next start listens.
        first.reset();
        QVERIFY(!QFileInfo::exists(socketPath));
        TInstanceChannel next(kName);
        // Paths do not change the outcome when nobody else runs: this start becomes the listener
        // itself.
        QCOMPARE(next.Start({QStringLiteral("/x.mkv")}), TInstanceChannel::ioListening);
    }

    // Only a start's own message is answered; relative paths in it are left out.
    void otherRequests()
    {
        TInstanceChannel first(kName);
        QCOMPARE(first.Start({}), TInstanceChannel::ioListening);
        QSignalSpy received(&first, &TInstanceChannel::PathsReceived);

        // Sends raw bytes and returns all that comes back before the connection ends. An empty
        // result means it was closed without an answer; "no connection" and "no end" match neither
        // expected answer, so they fail the comparison with a readable reason.
        const auto ask = [&](const QByteArray& request) {
            const int fd = ConnectTo(first.SocketPath());
            if (fd < 0)
                return QByteArray("no connection");
            ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
            ::shutdown(fd, SHUT_WR);
            QByteArray answer;
            // The listener answers from this thread's event loop: read without blocking until the end.
            const bool ended = QTest::qWaitFor(
                [&] {
                    char buffer[16];
                    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                    if (n > 0)
                        answer.append(buffer, n);
                    // Zero is the end of the stream and EAGAIN means nothing has arrived yet.
                    // After a piece of data the result is false, so the next poll reads on;
                    // another error ends the wait.
                    return n == 0 || (n < 0 && errno != EAGAIN);
                },
                60000);
            if (!ended)
                answer = "no end";
            ::close(fd);
            return answer;
        };
        QCOMPARE(ask("GET / HTTP/1.0\r\n\r\n"), QByteArray());
        QCOMPARE(received.size(), 0);
        // The request as a whole is still accepted with OK, although one of its two paths is
        // dropped.
        QCOMPARE(
            ask(EncodeOpenRequest({QStringLiteral("relative.mkv"), QStringLiteral("/abs/ä.mkv")})), QByteArray("OK\n"));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0][0].toStringList(), QStringList{QStringLiteral("/abs/ä.mkv")});
    }

    // Another user cannot reach the socket (as root the test can be that other user).
    void otherUserCannotConnect()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user");
        // A short folder, so the address is the path itself.
        QTemporaryDir runtime(QStringLiteral("/tmp/durivo-test-XXXXXX"));
        QVERIFY(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        TInstanceChannel first(kName);
        QCOMPARE(first.Start({}), TInstanceChannel::ioListening);
        // Proves that the socket accepts its owner, so the child's failure below comes from
        // missing rights and not from a dead socket.
        QVERIFY(Listens(first.SocketPath()));
        const QByteArray path = QFile::encodeName(first.SocketPath());
        // Strictly smaller, to leave room for the terminating zero that the zeroed address
        // supplies after the copy.
        QVERIFY(path.size() < qsizetype(sizeof(sockaddr_un::sun_path)));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The group goes first: once the user id is given up, the process may no longer change
            // its group.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // Only EACCES counts as success. A missing socket or a failed socket() call also makes
            // connect fail, but with another errno and so exit code 1. The child leaves by _exit,
            // which skips the cleanup that belongs to the parent.
            const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
            ::_exit(rc < 0 && errno == EACCES ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The exit code means something only after a normal exit; a child killed by a signal fails
        // here.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

// The listener needs an application object for its event loop, but no display.
QTEST_GUILESS_MAIN(TInstanceChannelTest)
#include "tst_instancechannel.moc"
