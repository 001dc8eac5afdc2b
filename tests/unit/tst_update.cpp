// The update check: the version file's address, its body, redirects, and the checker against loopback servers.
#include "core/app/updatecheck.h"

#include "../fixtures/versionserver.h"

#include <QSignalSpy>
#include <QtTest>

using namespace durivo;

namespace {

// Only guards against a hang; nothing is asserted about time.
constexpr int kLimit = 60000;

} // namespace

// The first tests call plain functions, the later ones run TUpdateChecker against two local
// servers. Those servers live as long as the test object and their request logs keep growing, so
// each test uses paths of its own or counts from a value taken before it starts.
class TestUpdate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(FPlain.Start());
        // A failure in initTestCase stops the whole program, so without a certificate even the
        // tests that need no TLS do not run.
        QVERIFY2(FTls.Start(true), "no TLS server (openssl could not make a certificate)");
    }

    void versionFileAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("address");
        // The file name is the given name plus "_Version.txt", joined to the base by exactly one
        // slash whether or not the base ends with one.
        QTest::newRow("plain") << "https://example.org/durivo" << "https://example.org/durivo/Durivo_Version.txt";
        QTest::newRow("ends with slash") << "https://example.org/" << "https://example.org/Durivo_Version.txt";
        QTest::newRow("blanks") << " https://example.org " << "https://example.org/Durivo_Version.txt";
    }
    void versionFileAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, address);
        QCOMPARE(VersionFileAddress(base, "Durivo"), address);
    }

    void body_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("newer");
        // A body counts as newer only if it is a whole number above 1, followed by at most one
        // line break, LF or CR LF.
        QTest::newRow("2") << QByteArray("2") << true;
        QTest::newRow("2 LF") << QByteArray("2\n") << true;
        QTest::newRow("2 CR LF") << QByteArray("2\r\n") << true;
        QTest::newRow("10") << QByteArray("10") << true;
        QTest::newRow("1") << QByteArray("1") << false;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("01") << QByteArray("01") << false;
        QTest::newRow("1.5") << QByteArray("1.5") << false;
        // The number itself would be newer. The blank alone makes the body invalid, before or
        // after the digit.
        QTest::newRow("blank 2") << QByteArray(" 2") << false;
        QTest::newRow("2 blank") << QByteArray("2 ") << false;
        QTest::newRow("-2") << QByteArray("-2") << false;
        QTest::newRow("two lines") << QByteArray("2\n3") << false;
        // One line break at the end is accepted, a second one is not.
        QTest::newRow("empty second line") << QByteArray("2\n\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("line break only") << QByteArray("\n") << false;
        // More digits than a 64-bit integer can hold. The overflow must end as "not newer" and not
        // as some wrapped value.
        QTest::newRow("too large a number") << QByteArray("99999999999999999999999") << false;
        QTest::newRow("html page") << QByteArray("<html>2</html>") << false;
    }
    void body()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, newer);
        QCOMPARE(AnnouncesNewerVersion(body), newer);
    }

    void redirectRule_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        // The target must be http or https, and https may not fall back to http. Changing the host
        // is allowed in each of the accepted rows. Nothing is sent here, only the rule is asked.
        QTest::newRow("http to http") << "http://a/x" << "http://b/y" << true;
        QTest::newRow("http to https") << "http://a/x" << "https://b/y" << true;
        QTest::newRow("https to https") << "https://a/x" << "https://b/y" << true;
        QTest::newRow("https to http") << "https://a/x" << "http://b/y" << false;
        QTest::newRow("to file") << "http://a/x" << "file:///etc/passwd" << false;
        QTest::newRow("to ftp") << "http://a/x" << "ftp://b/y" << false;
    }
    void redirectRule()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QCOMPARE(IsRedirectAllowed(QUrl(from), QUrl(to)), allowed);
    }

    // The whole check against a real server: one request, a question only for a newer version.
    void check_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("newer");
        QTest::newRow("2") << QByteArray("200 OK") << QByteArray("2") << true;
        QTest::newRow("2 LF") << QByteArray("200 OK") << QByteArray("2\n") << true;
        QTest::newRow("1") << QByteArray("200 OK") << QByteArray("1") << false;
        QTest::newRow("0") << QByteArray("200 OK") << QByteArray("0") << false;
        QTest::newRow("1.5") << QByteArray("200 OK") << QByteArray("1.5") << false;
        QTest::newRow("blank 2") << QByteArray("200 OK") << QByteArray(" 2") << false;
        QTest::newRow("two lines") << QByteArray("200 OK") << QByteArray("2\n3") << false;
        // The body alone would announce a newer version, so the error status has to decide the
        // result.
        QTest::newRow("404 saying 2") << QByteArray("404 Not Found") << QByteArray("2") << false;
        QTest::newRow("500 saying 2") << QByteArray("500 Internal Server Error") << QByteArray("2") << false;
        // Digits far past the read cap are never read to the end.
        QTest::newRow("huge body") << QByteArray("200 OK") << QByteArray(1 << 20, '7') << false;
    }
    void check()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, newer);
        // Gives each row its own path, with blanks replaced so that it can stand in a URL as it
        // is: "2 LF" becomes "/check-2-LF".
        const QByteArray folder = "/check-" + QByteArray(QTest::currentDataTag()).replace(' ', '-');
        const QByteArray path = folder + "/Durivo_Version.txt";
        FPlain.Answer(path, status, body);
        TUpdateChecker checker;
        // The spies must exist before Start, since a signal sent earlier would not be recorded.
        QSignalSpy found(&checker, &TUpdateChecker::NewVersionAvailable);
        QSignalSpy finished(&checker, &TUpdateChecker::Finished);
        // The server still lists the requests of earlier rows, so only those after this count
        // belong to this check.
        const int before = int(FPlain.Requests().size());
        QVERIFY(checker.Start(QUrl(VersionFileAddress(FPlain.Link(QString::fromLatin1(folder)), "Durivo"))));
        // Still true right after Start, because the answer is handled in the event loop, which
        // runs inside wait() below.
        QVERIFY(checker.IsRunning());
        QVERIFY(finished.wait(kLimit));
        // The argument of Finished says whether a newer version was found and must agree with
        // NewVersionAvailable, which is sent once or not at all.
        QCOMPARE(finished.first().first().toBool(), newer);
        QCOMPARE(found.size(), newer ? 1 : 0);
        QVERIFY(!checker.IsRunning());
        // Compares the whole list, so a repeated or additional request fails as well as a wrong
        // path.
        QCOMPARE(FPlain.Requests().mid(before), QList<QByteArray> { path });
    }

    void silentServerEndsAtTimeLimit()
    {
        FPlain.Hang("/hang/Durivo_Version.txt");
        TUpdateChecker checker;
        // The server gives no answer, so the end must come from this limit. It has to stay well
        // below kLimit, or the wait could give up first.
        checker.SetTimeout(300);
        QSignalSpy found(&checker, &TUpdateChecker::NewVersionAvailable);
        QSignalSpy finished(&checker, &TUpdateChecker::Finished);
        QVERIFY(checker.Start(QUrl(FPlain.Link("/hang/Durivo_Version.txt"))));
        QVERIFY(finished.wait(kLimit));
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(found.isEmpty());
        QVERIFY(!checker.IsRunning());
    }

    void startRefusals()
    {
        FPlain.Hang("/busy/Durivo_Version.txt");
        TUpdateChecker checker;
        QSignalSpy finished(&checker, &TUpdateChecker::Finished);
        const int before = FPlain.Connections();
        // A local page, a file and other schemes are never asked for.
        for (const char* address : { "doc/index.html/Durivo_Version.txt", "file:///tmp/Durivo_Version.txt",
                                     "ftp://127.0.0.1/Durivo_Version.txt", "http:///Durivo_Version.txt" })
            QVERIFY2(!checker.Start(QUrl(QString::fromLatin1(address))), address);
        // A refused start only returns false. It sends no Finished, so a caller must not wait for
        // one.
        QVERIFY(finished.isEmpty());
        QVERIFY(checker.Start(QUrl(FPlain.Link("/busy/Durivo_Version.txt"))));
        // A second start while one runs is refused.
        QVERIFY(!checker.Start(QUrl(FPlain.Link("/busy/Durivo_Version.txt"))));
        // Runs the event loop until the request has arrived, so that Abort below hits a check
        // which is really under way.
        QTRY_COMPARE_WITH_TIMEOUT(FPlain.Requests().count("/busy/Durivo_Version.txt"), 1, kLimit);
        // One more connection in total: neither the four refused addresses nor the second start
        // reached the server.
        QCOMPARE(FPlain.Connections(), before + 1);
        // Abort ends it at once, without a result; then it can start again.
        checker.Abort();
        // There is no wait between Abort and this line, so Finished must be sent from within Abort
        // itself.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(!checker.IsRunning());
        FPlain.Serve("/again/Durivo_Version.txt", "3");
        QVERIFY(checker.Start(QUrl(FPlain.Link("/again/Durivo_Version.txt"))));
        QVERIFY(finished.wait(kLimit));
        // The spy still holds the signal from Abort as its first entry, so the result of the new
        // check is the last one.
        QCOMPARE(finished.last().first().toBool(), true);
    }

    void redirects_data()
    {
        // The same four scheme changes as in redirectRule, this time with real answers, to show
        // that the checker applies the rule.
        QTest::addColumn<bool>("fromTls");
        QTest::addColumn<bool>("toTls");
        QTest::addColumn<bool>("followed");
        QTest::newRow("http to http") << false << false << true;
        QTest::newRow("http to https") << false << true << true;
        QTest::newRow("https to https") << true << true << true;
        QTest::newRow("https to http") << true << false << false;
    }
    void redirects()
    {
        QFETCH(bool, fromTls);
        QFETCH(bool, toTls);
        QFETCH(bool, followed);
        // Both names can refer to the same server, as in "http to http". The scheme of each link
        // comes from the server that makes it.
        TVersionServer& from = fromTls ? FTls : FPlain;
        TVersionServer& to = toTls ? FTls : FPlain;
        const QByteArray tag = QByteArray(QTest::currentDataTag()).replace(' ', '-');
        const QByteArray target = "/moved-" + tag + "/Durivo_Version.txt";
        from.Redirect("/old-" + tag + "/Durivo_Version.txt", to.Link(QString::fromLatin1(target)));
        // Served even where the redirect must not be followed, so a false result there cannot come
        // from a missing file.
        to.Serve(target, "2\n");
        TUpdateChecker checker;
        // Needed before Start for the rows that use TLS, as the server's certificate is made for
        // the test and is not among the system's known ones.
        checker.SetSslConfiguration(FTls.ClientConfiguration());
        QSignalSpy finished(&checker, &TUpdateChecker::Finished);
        QVERIFY(checker.Start(QUrl(from.Link(QString::fromLatin1("/old-" + tag + "/Durivo_Version.txt")))));
        QVERIFY(finished.wait(kLimit));
        QCOMPARE(finished.first().first().toBool(), followed);
        // Looks at the server as well as the result: a refused target must not be requested at
        // all, not merely have its answer ignored. The row's tag in the path keeps earlier rows
        // from matching.
        QCOMPARE(to.Requests().contains(target), followed);
    }

private:
    TVersionServer FPlain;
    TVersionServer FTls;
};

// Creates an application object without a display. The sockets and the waiting spies need its
// event loop.
QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
