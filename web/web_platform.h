// The platform calls of platform.h, answered over memory: what a page's canvas
// needs, and nothing that only a browser has, so the same file builds natively
// too, where it runs the frames a page would for comparison.
//
// The "window" is a top-down RGBA picture, four bytes a pixel in the order
// red, green, blue, alpha (always 255), as a canvas's ImageData holds them. The
// canvas bitmap is the controller's Canvas. The clock and the pointer are set
// from outside before each frame; a request to quit is counted, not acted on.
#pragma once

#include <cstdint>

#include "platform.h"

struct WebScreen {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t* pixels = nullptr;  // width * height RGBA pixels, rows top-down
};

extern WebScreen webScreen;

// What GetTickCount and GetCursorPos answer.
void SetWebTick(uint32_t tick);
void SetWebPointer(int32_t x, int32_t y);  // from then on the pointer can be read
void ForgetWebPointer();                    // it cannot be read until set again
// PostQuitMessage calls since the last Forget.
int WebQuitRequests();
void ForgetWebQuitRequests();
// A new run's first label clears nothing of the last run's.
void ForgetWebLabel();

// The window's device context (the frames' target) and the canvas bitmap's
// handle, for canvasBitmap.
HDC WebWindowDC();
HBITMAP WebCanvasBitmap();

// The label's font: cells of this size, black on opaque white.
constexpr int kLabelCellWidth = 12;
constexpr int kLabelCellHeight = 16;
