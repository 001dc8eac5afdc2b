// Durivo's own processor time while the preview window plays a clip, side by side with MPlayer's
// processor time for the same playback, in one run.
// Usage: bench_player_bench [seconds] (needs an X server: xvfb-run -a -s "-screen 0 1280x800x24")
#include "core/media/sourcelistmodel.h"
#include "core/playback/player.h"
#include "gui/player/previewform.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

using namespace durivo;

namespace {

double Seconds(int who)
{
    rusage u {};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// utime + stime of a running process in seconds; -1 when it is gone.
double ProcessSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(stat.readAll());
    const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    const QString mplayer = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/MEncoder/mplayer");

    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.avi"));
    const QString d = QString::number(seconds);
    if (QProcess::execute(QStringLiteral("ffmpeg"),
                          { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=" + d, "-f",
                            "lavfi", "-i", "sine=frequency=440:duration=" + d, "-c:v", "mpeg4", "-q:v", "4", "-c:a",
                            "libmp3lame", clip })
        != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }

    TSourceListModel list;
    TFileInfoItem item;
    item.FilePath = clip;
    item.ConstDuration = seconds;
    item.EndPosition = seconds;
    list.Append(item);
    TOptionsSnapshot options;
    options.Codec.VideoSize = 0; // the video's own size

    TPreviewForm preview(mplayer, 20);
    // MPlayer is the only child from here on: its time arrives in RUSAGE_CHILDREN once it is reaped.
    const double selfBefore = Seconds(RUSAGE_SELF);
    const double childrenBefore = Seconds(RUSAGE_CHILDREN);
    preview.Open(&list, 0, options);

    // Steady playback: from 2 s after the start to 2 s before the end, both sides sampled together.
    double selfA = 0, playerA = 0, selfB = 0, playerB = 0;
    const qint64 pid = preview.Player()->ProcessID();
    QTimer::singleShot(2000, &app, [&] { selfA = Seconds(RUSAGE_SELF); playerA = ProcessSeconds(pid); });
    QTimer::singleShot((seconds - 2) * 1000, &app, [&] {
        selfB = Seconds(RUSAGE_SELF);
        playerB = ProcessSeconds(pid);
        std::printf("steady %d s: Durivo %.3f s CPU, MPlayer %.3f s CPU, ratio %.2f%%\n", seconds - 4, selfB - selfA,
                    playerB - playerA, playerB > playerA ? 100 * (selfB - selfA) / (playerB - playerA) : -1.0);
    });
    QObject::connect(preview.Player(), &TPlayer::PlayingEnded, &app, [&] {
        const double self = Seconds(RUSAGE_SELF) - selfBefore;
        const double mplayerSeconds = Seconds(RUSAGE_CHILDREN) - childrenBefore;
        std::printf("whole run %d s (window opening included): Durivo %.3f s CPU, MPlayer %.3f s CPU, ratio %.2f%%\n",
                    seconds, self, mplayerSeconds, mplayerSeconds > 0 ? 100 * self / mplayerSeconds : -1.0);
        QTimer::singleShot(0, &app, [&] { preview.close(); app.quit(); });
    });
    return app.exec();
}
