#pragma once
// Tools outlive a program that is killed (kill -9, out of memory, a crash): nobody is left to stop them.
// The guard is a small process forked at the start of main. Every tool registers its process group with
// it before exec; when the program ends, whatever way, its end of the guard's socket closes and the guard kills
// the groups still registered and exits.
#include <QtGlobal>

namespace durivo {

// Forks the guard. Call once, first thing in main, while the process has one thread. False when the socket
// or the fork failed (tools then run unguarded, as before).
bool StartProcessGuard();

// In a tool's child between fork and exec (async-signal-safe): the child's process group (its own pid;
// the child has called setpgid(0, 0)) is killed if the program dies.
void GuardChildGroup() noexcept;

// The tool with this pid was reaped: its group is no longer the guard's to kill.
void ReleaseChildGroup(qint64 pid);

} // namespace durivo
