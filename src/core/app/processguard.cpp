#include "processguard.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace durivo {

namespace {

int GuardPipe = -1; // our end of the guard's socket, close-on-exec: no tool holds it

constexpr int kMaxGroups = 1024;

// "+pid\n" or "-pid\n", one message each. A guard that is gone makes no signal here (MSG_NOSIGNAL).
void Send(char sign, long pid) noexcept
{
    if (GuardPipe < 0 || pid <= 0)
        return;
    char text[24];
    char digits[20];
    int count = 0;
    while (pid > 0 && count < 20) {
        digits[count++] = char('0' + pid % 10);
        pid /= 10;
    }
    int length = 0;
    text[length++] = sign;
    while (count > 0)
        text[length++] = digits[--count];
    text[length++] = '\n';
    ssize_t written;
    do
        written = ::send(GuardPipe, text, size_t(length), MSG_NOSIGNAL);
    while (written < 0 && errno == EINTR);
}

// The guard's life: keep the registered groups until the program's end of the socket closes, then kill them.
[[noreturn]] void RunGuard(int readEnd)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        ::signal(signal, SIG_IGN); // it ends when the program does, never before
    ::prctl(PR_SET_NAME, "durivo-guard", 0, 0, 0);
    long groups[kMaxGroups];
    int groupCount = 0;
    long value = 0;
    char sign = 0;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (c == '+' || c == '-') {
                sign = c;
                value = 0;
            } else if (c >= '0' && c <= '9') {
                value = value * 10 + (c - '0');
            } else if (c == '\n' && value > 0) {
                if (sign == '+' && groupCount < kMaxGroups) {
                    groups[groupCount++] = value;
                } else if (sign == '-') {
                    for (int g = 0; g < groupCount; ++g) {
                        if (groups[g] == value) {
                            groups[g] = groups[--groupCount];
                            break;
                        }
                    }
                }
                sign = 0;
                value = 0;
            }
        }
    }
    for (int g = 0; g < groupCount; ++g)
        ::kill(-pid_t(groups[g]), SIGKILL);
    ::_exit(0);
}

} // namespace

bool StartProcessGuard()
{
    if (GuardPipe >= 0)
        return true;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    if (pid == 0) {
        ::close(ends[1]);
        // Nothing else of the program's stays open in the guard (a terminal, a pipe a caller waits on).
        if (ends[0] > 0)
            ::close_range(0, unsigned(ends[0]) - 1, 0);
        ::close_range(unsigned(ends[0]) + 1, ~0U, 0);
        RunGuard(ends[0]);
    }
    ::close(ends[0]);
    GuardPipe = ends[1];
    return true;
}

void GuardChildGroup() noexcept
{
    Send('+', long(::getpid()));
}

void ReleaseChildGroup(qint64 pid)
{
    Send('-', long(pid));
}

} // namespace durivo
