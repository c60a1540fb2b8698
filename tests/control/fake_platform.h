// A stand-in for the few platform calls the frame controller makes, for the
// native tests: the test sets the clock and the pointer, and reads back every
// call made since the log was last cleared, in order, each as one line with
// the arguments that matter. Handles print by name: window, paint, memory (a
// DC CreateCompatibleDC made), canvas (the canvas bitmap), stock (what a new
// memory DC holds); memory[canvas] is the memory DC with the canvas selected.
// The calls never allocate, so a frame's allocations can be counted around it.
#pragma once

#include <cstdint>

#include "platform.h"

namespace fake {

constexpr int kLogCapacity = 32;  // a frame makes a dozen calls
constexpr int kLineLength = 96;

struct Platform {
    uint32_t tick = 0;
    bool cursorReadable = true;
    POINT cursor = {0, 0};
    int quitRequests = 0;  // every PostQuitMessage since Reset, log cleared or not
    char log[kLogCapacity][kLineLength] = {};
    int logLength = 0;
    int logDropped = 0;    // calls made once the log was full
};

extern Platform platform;

void Reset();
void ClearLog();
HGDIOBJ FakeBitmap();  // stands for the canvas bitmap
HDC FakeWindowDC();    // stands for the window's device context
HDC FakePaintDC();     // stands for the one BeginPaint returns

}  // namespace fake
