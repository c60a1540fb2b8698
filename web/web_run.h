// A run of the effect on a page: the program's start-up over memory, with the
// picture coming from the page (a screen grab or a file) or drawn here (the
// demo's desktop). The page, and its native twin, then set the clock and the
// pointer, pass on the input rules and call RunFrame(MemoryWindowDC()).
#pragma once

#include <cstdint>

// Makes room for a run at this size: the window's picture, the canvas and the
// field, all black and zero until a picture is loaded. False, with nothing
// held, when the sizes are not positive or the memory cannot be had.
bool OpenWebRun(int32_t width, int32_t height);

// What the canvas starts from: the demo's desktop, or the RGBA picture the page
// has put into windowPicture (rows top-down, any alpha).
void LoadDemoPicture();
void LoadScreenPicture();

// Builds the field from the canvas, starts the scene afresh with the attractor
// placed at random from seed (the page's clock, as the program seeds its
// generator with the tick count), forgets the pointer and the quit requests,
// and shows the picture on the window.
void StartWebRun(uint32_t seed);

// FNV-1a over the window picture's bytes, in memory order: what the page's
// tests compute over its canvas.
uint32_t WindowPictureHash();
