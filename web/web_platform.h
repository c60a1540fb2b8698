// The platform calls of platform.h for the web page: the drawing calls over
// memory (memory_drawing.h, whose window picture is what the page puts on its
// canvas), and nothing that only a browser has, so the same file builds
// natively too, where the page's twin runs the frames a page would for
// comparison. The clock is the moment of the call being handled (web_run.h
// sets it); a request to quit is counted, not acted on.
#pragma once

#include <cstdint>

#include "memory_drawing.h"
#include "platform.h"
#include "web_export.h"

// What GetTickCount answers.
void SetWebTick(uint32_t tick);
// What GetCursorPos answers from then on, origin top-left; until the first
// call, and after ForgetWebPointer, it cannot be read.
VT_EXPORT("vt_pointer") void SetWebPointer(int32_t x, int32_t y);
void ForgetWebPointer();
// PostQuitMessage calls since the last Forget.
VT_EXPORT("vt_quit_requests") int WebQuitRequests();
void ForgetWebQuitRequests();
// A new run's first label clears nothing of the last run's.
void ForgetWebLabel();
