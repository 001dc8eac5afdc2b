// The window and durivo-cli killed with SIGKILL in the middle of a conversion: no tool they started keeps
// running (as after an out-of-memory kill, a crash or a power button held down).
#include "crashround.h"
#include "mediagen.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using crashround::ProcessesNaming;

class TOrphansTest : public QObject {
    Q_OBJECT
private slots:
    void killedProgramLeavesNoTool_data();
    void killedProgramLeavesNoTool();
};

void TOrphansTest::killedProgramLeavesNoTool_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("profile"); // empty: the saved choices (MEncoder, Xvid + MP3 in AVI)
    QTest::addColumn<QByteArray>("choices"); // saved choices beside the output folder
    QTest::addColumn<int>("seconds");        // of the clip
    QTest::newRow("durivo-cli, FFmpeg (H.264)") << "durivo-cli" << "Android Phone 480p" << QByteArray() << 60;
    QTest::newRow("durivo-cli, MEncoder") << "durivo-cli" << "" << QByteArray() << 60;
    QTest::newRow("window, MEncoder") << "durivo" << "" << QByteArray() << 60;
    // A tool that writes nothing while it works never learns that its reader is gone: it would run to
    // the end of a long clip.
    const QByteArray quiet = "Encoder=1\r\nFF=-nostats -loglevel quiet\r\n";
    QTest::newRow("durivo-cli, FFmpeg writing nothing") << "durivo-cli" << "" << quiet << 600;
    QTest::newRow("window, FFmpeg writing nothing") << "durivo" << "" << quiet << 600;
}

void TOrphansTest::killedProgramLeavesNoTool()
{
    QFETCH(QString, program);
    QFETCH(QString, profile);
    QFETCH(QByteArray, choices);
    QFETCH(int, seconds);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("long.mkv"));
    QString error;
    QVERIFY2(mediagen::MakeVideo(clip, seconds, QStringLiteral("mpeg4"), QStringLiteral("aac"), &error), qPrintable(error));
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));

    // A home of its own: the saved choices put the outputs in out and play no sound.
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString data = home + QStringLiteral("/data");
    QVERIFY(QDir().mkpath(data + QStringLiteral("/Durivo")));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/tmp")));
    QVERIFY(mediagen::WriteFile(data + QStringLiteral("/Durivo/info.dat"),
                                "[Options]\r\nOut=" + out.toUtf8() + "\r\nFolderStruct=1\r\n" + choices +
                                "[options]\r\nplaysound=0\r\n"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QStringList arguments;
    if (program == u"durivo-cli") {
        arguments << QStringLiteral("convert") << QStringLiteral("--output") << out;
        if (!profile.isEmpty())
            arguments << QStringLiteral("--profile") << profile;
        arguments << QStringLiteral("--") << clip;
    } else {
        const QString list = dir.filePath(QStringLiteral("list.txt"));
        QVERIFY(mediagen::WriteFile(list, clip.toUtf8() + '\n'));
        arguments << list << QStringLiteral("runasap");
    }
    QProcess running;
    running.setProcessEnvironment(environment);
    running.setStandardInputFile(QProcess::nullDevice());
    running.setStandardOutputFile(QProcess::nullDevice());
    running.setStandardErrorFile(dir.filePath(QStringLiteral("stderr.txt")));
    running.start(QStringLiteral(DURIVO_PROGRAM_DIR "/") + program, arguments);
    QVERIFY(running.waitForStarted());

    // A tool of the conversion runs (the program's own command line names the folder too).
    const qint64 pid = running.processId();
    QTRY_VERIFY_WITH_TIMEOUT(!ProcessesNaming(out, pid).isEmpty(), 120000);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QVERIFY(running.waitForFinished());
    // The guard kills at once; a tool left alone would write on for seconds.
    QTRY_VERIFY_WITH_TIMEOUT(ProcessesNaming(out, pid).isEmpty(), 3000);
}

QTEST_GUILESS_MAIN(TOrphansTest)
#include "tst_orphans.moc"
