#include "core/app/processguard.h"

#include <QFile>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace durivo;

namespace {

// Running, and not a zombie waiting for its parent.
bool Alive(pid_t pid)
{
    if (pid <= 0 || ::kill(pid, 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

// A tool as the runner starts one: its own process group, registered with the guard, then exec.
// `registered` (when not -1) gets a byte once the guard has been told.
pid_t StartTool(const char* script, int output, int registered = -1)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        GuardChildGroup();
        if (registered >= 0 && ::write(registered, "r", 1) != 1)
            ::_exit(126);
        ::dup2(output, STDOUT_FILENO);
        ::execlp("sh", "sh", "-c", script, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

} // namespace

class TProcessGuardTest : public QObject {
    Q_OBJECT
private slots:
    void killedProgramLeavesNoTool();
};

// A program with a guard is killed with SIGKILL: the group of its registered tool goes with it (the tool
// and what the tool started), a tool whose group was released is left alone.
void TProcessGuardTest::killedProgramLeavesNoTool()
{
    int report[2];
    QCOMPARE(::pipe(report), 0);
    const pid_t program = ::fork();
    if (program == 0) {
        ::close(report[0]);
        if (!StartProcessGuard())
            ::_exit(2);
        // The tool starts a process of its own in its group and says its number.
        const pid_t tool = StartTool("sleep 60 & echo $!; wait", report[1]);
        int registered[2];
        char byte = 0;
        if (::pipe(registered) != 0)
            ::_exit(3);
        const pid_t released = StartTool("exec sleep 60", report[1], registered[1]);
        if (::read(registered[0], &byte, 1) != 1)
            ::_exit(4);
        ReleaseChildGroup(released);
        char line[64];
        const int length = std::snprintf(line, sizeof line, "%d %d\n", int(tool), int(released));
        if (::write(report[1], line, size_t(length)) != length)
            ::_exit(5);
        for (;;)
            ::pause();
    }
    ::close(report[1]);
    QVERIFY(program > 0);

    // Two lines in either order: the grandchild's number, and the two tools' numbers.
    QByteArray text;
    char buffer[128];
    while (text.count('\n') < 2) {
        const ssize_t got = ::read(report[0], buffer, sizeof buffer);
        QVERIFY(got > 0);
        text.append(buffer, got);
    }
    ::close(report[0]);
    pid_t tool = 0, released = 0, grandchild = 0;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2) {
            tool = fields[0].toInt();
            released = fields[1].toInt();
        } else if (!line.isEmpty()) {
            grandchild = line.toInt();
        }
    }
    QVERIFY(Alive(tool));
    QVERIFY(Alive(released));
    QVERIFY(Alive(grandchild));

    QCOMPARE(::kill(program, SIGKILL), 0);
    int status = 0;
    QCOMPARE(::waitpid(program, &status, 0), program);

    QTRY_VERIFY_WITH_TIMEOUT(!Alive(tool) && !Alive(grandchild), 10000);
    QVERIFY(Alive(released));
    ::kill(released, SIGKILL);
}

QTEST_GUILESS_MAIN(TProcessGuardTest)
#include "tst_processguard.moc"
