// Waiting on a condition, never for a fixed time: a loaded machine only makes
// the wait longer.
#pragma once

#include <chrono>
#include <thread>

// Polls until done() holds or the deadline passes; true if it held.
template <typename Condition>
bool WaitUntil(std::chrono::milliseconds deadline, Condition done,
               std::chrono::milliseconds interval = std::chrono::milliseconds(20)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}
