#include "startuptrace.h"

#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace durivo {

namespace {

const auto kStart = std::chrono::steady_clock::now();
const bool kEnabled = qEnvironmentVariableIntValue("DURIVO_STARTUP_TRACE") == 1;

} // namespace

void StartupMark(const char* what)
{
    if (!kEnabled)
        return;
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStart).count();
    // Processor time of the calling (window-building) thread: on a busy machine it moves far less than
    // the wall time, so steps can be compared between runs; work on other threads is not in it.
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "%8.1f %8.1f %s\n", ms, cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6, what);
}

} // namespace durivo
