// How a tool stops at a signal: the handler only notes which signal came;
// every wait gives up as soon as one has; and at the very end, once what the
// tool started has been ended, it dies of that signal, so that its caller
// sees 128 + the signal as from any other command.
#pragma once

#include <chrono>
#include <initializer_list>

#include "waiting.h"

// Notes the first of these signals to come, but for one the caller ignores
// (nohup's SIGHUP), which stays ignored.
void StopAtSignals(std::initializer_list<int> signals);
// The signal that came, or 0. Safe to ask at any time.
int StopSignal();
// For a signal that came, the default action of that signal: the process
// ends. Returns when none came.
void DieOfStopSignal();

// Waits as WaitUntil does, but gives up as soon as a signal comes.
template <typename Condition>
bool WaitUnlessStopped(std::chrono::milliseconds deadline, Condition done) {
    return WaitUntil(deadline, [&] { return StopSignal() != 0 || done(); }) && StopSignal() == 0;
}
