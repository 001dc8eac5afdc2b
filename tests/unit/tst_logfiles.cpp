// Log files on disk: appends that a crash cannot tear into earlier lines, a mirror of a growing console
// output, and a diagnostics bundle that replaces the old one only once complete.

#include "core/app/cleanup.h"
#include "core/app/logfiles.h"
#include "core/app/ziplist.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace durivo;

namespace {

const char* const kChildVariable = "DURIVO_APPEND_CHILD";

// Line i: its number, a filler whose length depends on i (up to about 60 KiB) and an end mark, so a
// cut line is easy to tell.
QString NumberedLine(int i)
{
    return QString::number(i) + u' ' + QString(int((i * 7919) % 61440), QChar(u'a' + i % 26)) + QStringLiteral(" end");
}

bool IsWholeLine(const QByteArray& line, int* number)
{
    const qsizetype blank = line.indexOf(' ');
    bool ok = false;
    *number = line.left(blank).toInt(&ok);
    return ok && QString::fromUtf8(line) == NumberedLine(*number);
}

// The child: appends numbered lines from `first` on, until killed.
int AppendForever(const QString& path, int first)
{
    for (int i = first;; ++i) {
        QString error;
        if (!AppendLogLines(path, { NumberedLine(i) }, &error)) {
            fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

} // namespace

class TestLogFiles : public QObject
{
    Q_OBJECT

private slots:
    void appendKeepsEarlierLines();
    void appendAfterCutLine();
    void crashMidAppend();
    void mirror();
    void mirrorStartsAgain();
    void bundle();
    void bundleFailureKeepsOldOne_data();
    void bundleFailureKeepsOldOne();
};

void TestLogFiles::appendKeepsEarlierLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    QVERIFY(AppendLogLines(path, { QStringLiteral("one"), QString(), QStringLiteral("drei é") }));
    QVERIFY(AppendLogLines(path, { QStringLiteral("four") }));
    QCOMPARE(ReadAll(path), QByteArray("one\n\ndrei \xC3\xA9\nfour\n"));
    QCOMPARE(ReadLogFile(path), (QStringList{ "one", "", "drei é", "four" }));
    QString error;
    QVERIFY(!AppendLogLines(dir.filePath(QStringLiteral("missing/log.txt")), { QStringLiteral("x") }, &error));
    QVERIFY2(error.contains(QStringLiteral("missing/log.txt")), qPrintable(error));
}

void TestLogFiles::appendAfterCutLine()
{
    // A crash cut the last line: the next line starts on a line of its own.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    WriteBytes(path, "whole\ncut li");
    QVERIFY(AppendLogLines(path, { QStringLiteral("next"), QStringLiteral("after") }));
    QCOMPARE(ReadAll(path), QByteArray("whole\ncut li\nnext\nafter\n"));
}

void TestLogFiles::crashMidAppend()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    QByteArray before;
    int nextNumber = 0;
    for (int round = 0; round < 5; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), path + u'\n' + QString::number(nextNumber));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // Kill it while it writes: once the file has grown by a few lines.
        const qint64 target = QFileInfo(path).size() + 200 * 1024;
        while (QFileInfo(path).size() < target && child.state() == QProcess::Running)
            QThread::usleep(200); // a tight poll: the kill has to land while the child writes
        QCOMPARE(child.state(), QProcess::Running);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());

        const QByteArray now = ReadAll(path);
        // Nothing written before is changed or cut.
        QVERIFY(now.startsWith(before));
        QList<QByteArray> lines = now.split('\n');
        lines.removeLast(); // after the last line break, or the cut line
        int number = -1;
        int cut = 0;
        for (const QByteArray& line : lines) {
            int n = -1;
            // A line cut by an earlier kill is the only kind of broken line allowed, and only the one before
            // each restart.
            if (!IsWholeLine(line, &n)) {
                ++cut;
                continue;
            }
            QVERIFY2(n > number, "lines out of order");
            number = n;
        }
        QVERIFY2(cut <= round, qPrintable(QStringLiteral("%1 cut lines after %2 kills").arg(cut).arg(round)));
        QVERIFY(number > 0);
        nextNumber = number + 1;
        // A cut last line stays; the next run puts a line break after it.
        before = now;
    }
}

void TestLogFiles::mirror()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("1log.txt"));
    WriteBytes(path, "a file of an earlier run\n");
    TLogFileMirror mirror(path);
    const auto check = [&](const QStringList& lines) {
        QString error;
        QVERIFY2(mirror.Sync(lines, &error), qPrintable(error));
        QByteArray expected;
        for (const QString& line : lines)
            expected += line.toUtf8() + '\n';
        QCOMPARE(ReadAll(path), expected);
    };
    check({ "[download] 0.0%" });                                // replaces the earlier run's file
    check({ "[download] 12.5%" });                               // the progress line rewritten in place
    check({ "[download] 100%", "[Merger] Merging", "Deleting" }); // finished, and new lines
    check({ "[download] 100%", "[Merger] Merging", "Deleting", "done" });
    check({ "[download] 100%", "[Merger] Merging", "Deleting", "done" }); // nothing new
    check({});                                                     // cleared
    check({ "second run" });
}

void TestLogFiles::mirrorStartsAgain()
{
    // Someone else wrote to the file, or an earlier line changed: the file is written whole again.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("1log.txt"));
    TLogFileMirror mirror(path);
    QVERIFY(mirror.Sync({ "one", "two" }));
    QVERIFY(AppendLogLines(path, { QStringLiteral("stranger") }));
    QVERIFY(mirror.Sync({ "one", "two", "three" }));
    QCOMPARE(ReadAll(path), QByteArray("one\ntwo\nthree\n"));
    QVERIFY(mirror.Sync({ "ONE", "two", "three", "four" }));
    QCOMPARE(ReadAll(path), QByteArray("ONE\ntwo\nthree\nfour\n"));
    QVERIFY(QFile::remove(path));
    QVERIFY(mirror.Sync({ "ONE", "two", "three", "four", "five" }));
    QCOMPARE(ReadAll(path), QByteArray("ONE\ntwo\nthree\nfour\nfive\n"));
}

void TestLogFiles::bundle()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("Durivo_log.zip"));
    const QString scratch = dir.filePath(QStringLiteral("private"));
    WriteBytes(zip, "an old bundle");
    WriteBytes(dir.filePath(QStringLiteral("info.dat")), "[Options]\n");
    TDiagnosticsBundle b;
    b.Logs = { { "main.txt", { "first", "second" } }, { "enc_log1.txt", {} } };
    b.SettingsFile = dir.filePath(QStringLiteral("info.dat"));
    b.Picture = "not really a jpeg";
    QString error;
    QVERIFY2(WriteDiagnosticsBundle(zip, b, scratch, &error), qPrintable(error));
    QCOMPARE(ZipEntryNames(zip, &error), (QStringList{ "main.txt", "enc_log1.txt", "info.dat", "ss.jpg" }));
    QByteArray data;
    QVERIFY(ZipEntryData(zip, QStringLiteral("main.txt"), &data, &error));
    QCOMPARE(data, QByteArray("first\nsecond\n"));
    QVERIFY(ZipEntryData(zip, QStringLiteral("ss.jpg"), &data, &error));
    QCOMPARE(data, QByteArray("not really a jpeg"));
    // No scratch file and no partial archive stays behind.
    QCOMPARE(QDir(scratch).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QCOMPARE(QDir(dir.path()).entryList({ "Durivo_log.zip*" }, QDir::Files | QDir::Hidden), QStringList{ "Durivo_log.zip" });
}

void TestLogFiles::bundleFailureKeepsOldOne_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("full disk") << "full";
    QTest::newRow("read-only folder") << "readonly";
    QTest::newRow("entry vanishes while packing") << "vanished";
}

void TestLogFiles::bundleFailureKeepsOldOne()
{
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString desktop = dir.filePath(QStringLiteral("Desktop"));
    QVERIFY(QDir().mkpath(desktop));
    const QString zip = desktop + QStringLiteral("/Durivo_log.zip");
    WriteBytes(zip, "an old bundle");
    TDiagnosticsBundle b;
    // Random bytes hardly shrink: each scratch file stays under 64 KiB, the archive does not.
    QRandomGenerator random(7);
    QByteArray noise(60 * 1024, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    b.Picture = noise;
    QStringList lines;
    for (int i = 0; i < 1500; ++i)
        lines << QString::number(random.generate64(), 16) + QString::number(random.generate64(), 16);
    b.Logs = { { "main.txt", lines } };
    const QString scratch = dir.filePath(QStringLiteral("private"));

    rlimit saved {};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    if (fault == QLatin1String("full")) {
        // A full disk, for root too: no file may grow past 64 KiB.
        std::signal(SIGXFSZ, SIG_IGN);
    } else if (fault == QLatin1String("readonly")) {
        QVERIFY(QFile::setPermissions(desktop, QFile::ReadOwner | QFile::ExeOwner));
        QFile probe(desktop + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(desktop, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user writes into read-only folders (root); the full-disk row covers the failure");
        }
    } else {
        b.SettingsFile = dir.filePath(QStringLiteral("info.dat"));
        WriteBytes(b.SettingsFile, "[Options]\n");
        // The settings file turns into a folder: readable by name, not as a file.
        QVERIFY(QFile::remove(b.SettingsFile));
        QVERIFY(QDir().mkpath(b.SettingsFile));
    }

    QString error;
    bool written = false;
    if (fault == QLatin1String("full")) {
        rlimit small = saved;
        small.rlim_cur = 64 * 1024;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        written = WriteDiagnosticsBundle(zip, b, scratch, &error);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);
        std::signal(SIGXFSZ, SIG_DFL);
    } else {
        written = WriteDiagnosticsBundle(zip, b, scratch, &error);
    }
    QFile::setPermissions(desktop, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QCOMPARE(ReadAll(zip), QByteArray("an old bundle"));
    QCOMPARE(QDir(desktop).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{ "Durivo_log.zip" });
}

int main(int argc, char** argv)
{
    // The crash test's child: append until killed.
    if (const char* child = std::getenv(kChildVariable)) {
        const QStringList parts = QString::fromLocal8Bit(child).split(u'\n');
        return AppendForever(parts.value(0), parts.value(1).toInt());
    }
    QCoreApplication app(argc, argv);
    TestLogFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logfiles.moc"
