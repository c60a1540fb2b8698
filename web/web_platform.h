// The platform calls of platform.h for the web page: the drawing calls over
// memory (memory_drawing.h, whose window picture is what the page puts on its
// canvas), and nothing that only a browser has, so the same file builds
// natively too, where the page's twin runs the frames a page would for
// comparison. The clock and the pointer are set from outside before each
// frame; a request to quit is counted, not acted on.
#pragma once

#include <cstdint>

#include "memory_drawing.h"
#include "platform.h"

// What GetTickCount and GetCursorPos answer.
void SetWebTick(uint32_t tick);
void SetWebPointer(int32_t x, int32_t y);  // from then on the pointer can be read
void ForgetWebPointer();                    // it cannot be read until set again
// PostQuitMessage calls since the last Forget.
int WebQuitRequests();
void ForgetWebQuitRequests();
// A new run's first label clears nothing of the last run's.
void ForgetWebLabel();
