// The real MPlayer drawing into a native widget of ours on the X server (Xvfb), driven over its
// standard input. Skipped without an X display.
#include "core/playback/player.h"
#include "../integration/mediagen.h"
#include "x11main.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using namespace durivo;

class TestPlayerX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void drawsIntoHostWindow();
    void stopThenStartPlaysAgain();
    void quitIgnoredIsKilled();
    void endsOnItsOwn_data();
    void endsOnItsOwn();

private:
    QString MPlayerPath() const { return QStringLiteral(DURIVO_PROGRAM_DIR "/MEncoder/mplayer"); }
    TPlayerOptions Options(const QString& file) const;
    static bool Alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }
    static QString CommandLineOf(qint64 pid);
    static bool ShowNative(QWidget& host)
    {
        host.setAttribute(Qt::WA_NativeWindow);
        host.resize(160, 120);
        host.show();
        return QTest::qWaitForWindowExposed(&host);
    }

    QTemporaryDir FDir;
    QString FClip;
    QString FSong;
};

TPlayerOptions TestPlayerX11::Options(const QString& file) const
{
    TPlayerOptions o;
    o.FileName = file;
    o.StartTime = 0;
    o.EndTime = 8;
    o.VideoVolumeLevel = 20;
    return o;
}

QString TestPlayerX11::CommandLineOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll()).replace(QChar(0), QChar(' '));
}

void TestPlayerX11::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    QVERIFY(QFileInfo(MPlayerPath()).isExecutable());
    QVERIFY(FDir.isValid());
    // A plain red picture (easy to tell from black and from the colour key) with a tone, 8 s.
    FClip = FDir.filePath(QStringLiteral("red, clip.avi"));
    QString errors;
    QVERIFY2(mediagen::MakeColourClip(FClip, 8, QStringLiteral("0xE01010"), &errors), qPrintable(errors));
    FSong = FDir.filePath(QStringLiteral("tone.mp3"));
    QVERIFY2(mediagen::RunFFmpeg({ "-f", "lavfi", "-i", "sine=frequency=440:duration=2", FSong }, &errors),
             qPrintable(errors));
}

void TestPlayerX11::drawsIntoHostWindow()
{
    QWidget window;
    window.resize(320, 240);
    auto* host = new QWidget(&window);
    host->setAttribute(Qt::WA_NativeWindow);
    host->setGeometry(0, 0, 320, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    TPlayer player(host->winId(), MPlayerPath());
    player.SetOptions(Options(FClip));
    player.SetKeepMplayerOutput(true);
    player.StartPlaying();
    QCOMPARE(player.MplayerStatus(), psPlaying);
    QVERIFY(player.IsRunning());
    const qint64 pid = player.ProcessID();
    // The start is reported when the program is replaced, a moment before the kernel shows its arguments.
    QTRY_VERIFY_WITH_TIMEOUT(CommandLineOf(pid).contains(QStringLiteral(" -wid %1 ").arg(host->winId())), 5000);

    // The picture reaches our window: its middle turns red.
    auto middle = [&] {
        const QImage shot = host->screen()->grabWindow(host->winId()).toImage();
        return shot.isNull() ? QColor() : shot.pixelColor(shot.width() / 2, shot.height() / 2);
    };
    QTRY_VERIFY_WITH_TIMEOUT(middle().red() > 160 && middle().green() < 80 && middle().blue() < 80, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(player.MplayerProgress() >= 1, 15000);

    // Pause holds the position.
    player.Pause();
    QCOMPARE(player.MplayerStatus(), psPaused);
    QTest::qWait(600); // a status line already on its way lands first
    const int held = player.MplayerProgress();
    QTest::qWait(1500); // time has to pass to show that the position does not move
    QCOMPARE(player.MplayerProgress(), held);

    // Seeking while paused moves the position and MPlayer stays paused.
    QVERIFY(player.Seek(5));
    QTRY_VERIFY_WITH_TIMEOUT(player.MplayerProgress() >= 5, 15000);
    QVERIFY(player.SetVolume(50));
    QVERIFY(player.SubtitleDelayUp());
    QCOMPARE(player.MplayerStatus(), psPaused);
    const int sought = player.MplayerProgress();
    QTest::qWait(1500); // time has to pass to show that the position does not move
    QCOMPARE(player.MplayerProgress(), sought);
    player.Pause();
    QCOMPARE(player.MplayerStatus(), psPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(player.MplayerProgress() > sought, 15000);

    player.Stop();
    QCOMPARE(player.MplayerStatus(), psStopped);
    QTRY_VERIFY_WITH_TIMEOUT(!player.IsRunning(), 10000);
    QVERIFY(!Alive(pid));
    QVERIFY(!player.Seek(1));
    // The log page gets the console lines and the line that ran.
    QVERIFY(player.MplayerConsoleOutput().join('\n').contains(QStringLiteral("ID_VIDEO_WIDTH=160")));
    QCOMPARE(player.MplayerConsoleOutput().last(), player.GetCommandLine());
}

void TestPlayerX11::stopThenStartPlaysAgain()
{
    QWidget host;
    QVERIFY(ShowNative(host));
    TPlayer player(host.winId(), MPlayerPath());
    player.SetOptions(Options(FClip));
    player.StartPlaying();
    QTRY_VERIFY_WITH_TIMEOUT(player.MplayerProgress() >= 1, 15000);
    const qint64 first = player.ProcessID();

    // Another file chosen at once: the new playback starts when the old process has gone.
    player.Stop();
    player.SetOptions(Options(FSong));
    player.StartPlaying();
    QTRY_VERIFY_WITH_TIMEOUT(!Alive(first), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(player.IsRunning() && player.ProcessID() != first, 10000);
    QCOMPARE(player.MplayerStatus(), psPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(CommandLineOf(player.ProcessID()).contains(QStringLiteral("tone.mp3")), 5000);
    player.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!player.IsRunning(), 10000);
}

void TestPlayerX11::quitIgnoredIsKilled()
{
    QWidget host;
    QVERIFY(ShowNative(host));
    TPlayer player(host.winId(), MPlayerPath());
    player.SetOptions(Options(FClip));
    player.StartPlaying();
    QTRY_VERIFY_WITH_TIMEOUT(player.MplayerProgress() >= 1, 15000);
    const qint64 pid = player.ProcessID();
    ::kill(pid_t(pid), SIGSTOP); // a hung MPlayer reads no "quit"
    player.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!player.IsRunning(), TPlayer::QuitGraceMs + 10000);
    QVERIFY(!Alive(pid));

    player.StartPlaying();
    QVERIFY(player.IsRunning());
    player.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!player.IsRunning(), 10000);
}

void TestPlayerX11::endsOnItsOwn_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("file cannot be opened") << "missing";
    QTest::newRow("killed from outside") << "kill";
    QTest::newRow("end of the range") << "range";
}

void TestPlayerX11::endsOnItsOwn()
{
    QFETCH(QString, how);
    QWidget host;
    QVERIFY(ShowNative(host));
    TPlayer player(host.winId(), MPlayerPath());
    TPlayerOptions o = Options(how == "missing" ? FDir.filePath("nothing here.avi") : FClip);
    if (how == "range") {
        o.StartTime = 6;
        o.EndTime = 7;
    }
    player.SetOptions(o);
    QSignalSpy ended(&player, &TPlayer::PlayingEnded);
    player.StartPlaying();
    const qint64 pid = player.ProcessID();
    if (how == "kill") {
        QTRY_VERIFY_WITH_TIMEOUT(player.MplayerProgress() >= 1, 15000);
        ::kill(pid_t(pid), SIGKILL);
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QCOMPARE(player.MplayerStatus(), psStopped);
    QVERIFY(!player.IsRunning());
    QVERIFY(!Alive(pid));
    if (how == "range")
        QVERIFY(player.MplayerProgress() >= 6);
}

DURIVO_X11_TEST_MAIN(TestPlayerX11)

#include "tst_player_x11.moc"
