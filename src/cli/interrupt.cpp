#include "interrupt.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace durivo::cli {

namespace {

int Pipe[2] = {-1, -1};
TInterrupt* Current = nullptr;

void OnSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(Pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TInterrupt::TInterrupt(QObject* parent) : QObject(parent)
{
    Current = this;
    if (::pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    FNotifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TInterrupt::Read);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A closed terminal (an SSH session gone) ends the run the same way, so no tool is
    // left running without the program that would clean up after it.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

TInterrupt* TInterrupt::Instance()
{
    return Current;
}

TInterrupt::~TInterrupt()
{
    Current = nullptr;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::signal(signal, SIG_DFL);
    for (int& fd : Pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TInterrupt::Read()
{
    unsigned char byte = 0;
    while (::read(Pipe[0], &byte, 1) == 1) {
        const bool first = !FReceived;
        FReceived = true;
        if (first)
            emit Interrupted(byte);
    }
}

} // namespace durivo::cli
