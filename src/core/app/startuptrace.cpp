#include "startuptrace.h"

#include <QtGlobal>

#include <chrono>
#include <cstdio>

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
    std::fprintf(stderr, "%8.1f %s\n", ms, what);
}

} // namespace durivo
