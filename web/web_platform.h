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

// The function is one of the page's module's entry points, under that name,
// in the wasm build; natively it is a function like another.
#ifdef __EMSCRIPTEN__
#define VT_EXPORT(name) __attribute__((export_name(name)))
#else
#define VT_EXPORT(name)
#endif

// What GetTickCount answers.
void SetWebTick(uint32_t tick);
// What GetCursorPos answers from then on, origin top-left; until the first
// call, and after ForgetWebRun, it cannot be read.
VT_EXPORT("vt_pointer") void SetWebPointer(int32_t x, int32_t y);
// PostQuitMessage calls since ForgetWebRun.
VT_EXPORT("vt_quit_requests") int WebQuitRequests();
// A new run: the pointer unread, no quit asked for, and a first label that
// clears nothing of the last run's.
void ForgetWebRun();
