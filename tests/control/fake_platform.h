// A stand-in for the few platform calls the frame controller makes, for the
// native tests: the test sets the clock and the pointer, and reads back the
// quit requests and what the last presentation did. It never allocates, so a
// frame's allocations can be counted around it.
#pragma once

#include <cstdint>

#include "platform.h"

namespace fake {

struct Presentation {
    HDC memoryDC = nullptr;         // what CreateCompatibleDC returned
    HDC memoryDCSource = nullptr;   // the DC it was made compatible with
    bool labelDrawn = false;
    WCHAR label[32] = {};
    int labelX = -1, labelY = -1;
    HGDIOBJ objectUnderLabel = nullptr;  // selected in the memory DC when the text was drawn
    bool blitted = false;
    HDC blitTarget = nullptr, blitSource = nullptr;
    int blitX = -1, blitY = -1, blitWidth = 0, blitHeight = 0, blitSourceX = -1, blitSourceY = -1;
    DWORD blitRop = 0;
    HGDIOBJ objectUnderBlit = nullptr;
    bool deleted = false;
    bool restoredBeforeDelete = false;   // the DC's own object was back in it when deleted
};

struct Platform {
    uint32_t tick = 0;
    bool cursorReadable = true;
    POINT cursor = {0, 0};
    int quitRequests = 0;
    int lastExitCode = -1;
    int presentations = 0;           // presentations begun (CreateCompatibleDC calls)
    int liveMemoryDCs = 0;           // created and not yet deleted
    Presentation last;
};

extern Platform platform;

void Reset();
HGDIOBJ FakeBitmap();  // a handle that stands for the canvas bitmap
HDC FakeWindowDC();    // a handle that stands for the window's device context

}  // namespace fake
