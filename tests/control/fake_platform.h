// A stand-in for the platform calls the frame controller makes, for the
// native tests: the test sets the clock and the pointer, and reads back every
// call made since the log was last cleared, in order, each as one line with
// the arguments that matter. The drawing calls are answered over memory as the
// web page's are (memory_drawing.h), the log and any failure asked for around
// them. Handles print by name: window, paint, memory (the DC
// CreateCompatibleDC makes), canvas (the canvas bitmap), stock (what a new
// memory DC holds); memory[canvas] is the memory DC with the canvas selected.
// The calls never allocate, so a frame's allocations can be counted around it.
// The shell's own calls are answered by fake_window_system.h, on the same log.
#pragma once

#include <cstdint>

#include "memory_drawing.h"
#include "platform.h"

namespace fake {

constexpr int kLogCapacity = 512;  // a frame makes a dozen calls, a whole run some hundreds
constexpr int kLineLength = 160;

// Calls that can be told to fail, as bits of Platform::failing.
enum Failure : uint32_t {
    kFailRegisterClass = 1u << 0,
    kFailCreateWindow = 1u << 1,
    kFailCreateDIBSection = 1u << 2,     // no bitmap
    kNullDIBPixels = 1u << 3,            // a bitmap, but no pixel memory
    kFailCreateCompatibleDC = 1u << 4,
    kFailSelectObject = 1u << 5,
    kFailBitBlt = 1u << 6,
    kFailLocalAlloc = 1u << 7,
};

struct Platform {
    uint32_t tick = 0;
    bool cursorReadable = true;
    POINT cursor = {0, 0};
    uint32_t failing = 0;  // Failure bits
    // What a BitBlt of anything but the canvas does to the pixels when it
    // succeeds (the shell's screen capture), where a test needs them moved.
    void (*copyPixels)(HDC target, HDC source) = nullptr;
    int quitRequests = 0;  // every PostQuitMessage since Reset, log cleared or not
    char log[kLogCapacity][kLineLength] = {};
    int logLength = 0;
    int logDropped = 0;    // calls made once the log was full
};

extern Platform platform;

void Reset();
void ClearLog();
HGDIOBJ FakeBitmap();  // stands for the canvas bitmap, over the controller's canvas
HDC FakeWindowDC();    // stands for the window's device context
HDC FakePaintDC();     // stands for the one BeginPaint returns

// For the stand-in's other calls.
__attribute__((format(printf, 1, 2))) void Record(const char* format, ...);
const char* Name(HDC dc);
const char* Name(HGDIOBJ object);
// "name[object]" for a DC that holds an object, the name alone for one that holds none.
struct Holding {
    char text[32];
};
Holding DescribeHolding(HDC dc);

}  // namespace fake
