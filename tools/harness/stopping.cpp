/*
 * Keeps the first stop signal in one variable, which the handler sets and the other functions only
 * read.
 */
#include "stopping.h"

#include <signal.h>

#include "processes.h"

namespace {

// A handler can write this type without a reader seeing half a value.
volatile sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
    if (stopSignal == 0) stopSignal = signal;
}

}  // namespace

void StopAtSignals(std::initializer_list<int> signals) { CatchSignals(signals, OnStopSignal); }

int StopSignal() { return stopSignal; }

void DieOfStopSignal() {
    const int signal = stopSignal;
    if (signal == 0) return;
    ::signal(signal, SIG_DFL);
    raise(signal);
}
