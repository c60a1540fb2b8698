// A run of the effect on a page: the program's start-up and its messages,
// over memory. The picture comes from the page (a screen grab or a file) or
// is drawn here (the demo's desktop). Each call that happens at a moment takes
// that moment, as each message of the program's carries its time; the pointer
// is read by the frame, as the program reads it. The names in quotes are the
// module's entry points, which the page (vantrel.js) calls; its native twin
// and the tests call the same functions.
#pragma once

#include <cstdint>

#include "web_platform.h"

// Makes room for a run at this size: the canvas, the field and the window's
// picture, all black and zero. False, with nothing held, when the sizes are
// not positive or the memory cannot be had.
VT_EXPORT("vt_open") bool OpenWebRun(int32_t width, int32_t height);

// Where the page puts its picture for StartWebRun: the canvas's own pixels,
// as width x height RGBA bytes, rows top-down.
VT_EXPORT("vt_picture") uint32_t* PagePicture();
// What the page shows after a start or a frame: the window's picture.
VT_EXPORT("vt_window_picture") const WindowPicture* WebWindowPicture();

enum class WebPicture : int32_t {
    kDemo = 0,  // the demo's desktop, drawn here
    kPage = 1,  // what the page put at PagePicture()
};

// Turns the picture into the canvas as a screen copy gives it, builds the
// field, starts the scene afresh with the attractor placed at random from
// tick (as the program seeds its generator with the tick count), forgets the
// last run (ForgetWebRun) and shows the picture.
VT_EXPORT("vt_start") void StartWebRun(WebPicture picture, uint32_t tick);

// The main loop's frame, and the window procedure's messages.
VT_EXPORT("vt_frame") void RunWebFrame(uint32_t tick);
VT_EXPORT("vt_key_down") void OnWebKeyDown(uint32_t key, uint32_t tick);
VT_EXPORT("vt_button_down") void OnWebButtonDown(uint32_t tick);
VT_EXPORT("vt_button_up") void OnWebButtonUp(uint32_t tick);
// A press the browser took over (a touch turned into a scroll or a gesture):
// not a click, so it lets go as a held press does, with one homing frame,
// however short it was.
VT_EXPORT("vt_button_cancel") void OnWebButtonCancel(uint32_t tick);

// FNV-1a over the window picture's bytes, in memory order: what the page's
// tests compute over its canvas.
uint32_t WindowPictureHash();
