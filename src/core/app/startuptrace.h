#pragma once

namespace durivo {

// DURIVO_STARTUP_TRACE=1: prints "<ms since the program started> <processor ms of the calling thread> <what>"
// to standard error, for finding where start-up time goes. Costs nothing otherwise.
void StartupMark(const char* what);

} // namespace durivo
