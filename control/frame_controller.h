// What each frame does, and how key presses and the left button change it.
//
// The main loop runs RunFrame whenever no message is waiting, the window
// procedure runs one for every WM_PAINT and hands it the key and button
// messages. Everything happens on the one thread that owns the window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "canvas.h"
#include "particle_field.h"
#include "platform.h"
#include "wrap_math.h"

// The device context a frame is presented on: the window's, or BeginPaint's.
using FrameTarget = HDC;

struct SceneState {
    int32_t attractorX = 0;      // set at random by start-up
    int32_t attractorY = 0;      // canvas row, counted from the bottom
    bool buttonHeld = false;
    uint32_t buttonDownTick = 0;
    int32_t homingFrames = 0;    // 0 is free flight; any other value, negative too, is homing
    int32_t framesThisSecond = 0;
    uint32_t shownFps = 0;       // frames counted in the last whole sample; the label shows it
    uint32_t fpsSampleTick = 0;
    // The last pointer position read, for the frames in which it cannot be read.
    bool pointerKnown = false;
    POINT pointer = {0, 0};
};

constexpr int32_t kHomingFrames = 100;
constexpr uint32_t kLongPressMs = 1000;
constexpr uint32_t kFpsSampleMs = 1000;
constexpr int32_t kAttractorKeep = 9;    // the attractor keeps nine tenths of its place
constexpr int32_t kAttractorParts = 10;  // and moves a tenth of the way to the pointer
constexpr WPARAM kQuitKey = VK_ESCAPE;

// The process-wide objects, created once at start-up and kept until the end.
extern SceneState scene;
extern Canvas canvas;          // the canvas bitmap's pixels
extern HBITMAP canvasBitmap;
extern ParticleField field;
extern int32_t screenWidth;
extern int32_t screenHeight;

void RunFrame(FrameTarget target);
// Copies the canvas to target, after drawing label (when not null) into its
// top-left corner.
void PresentFrame(FrameTarget target, const WCHAR* label);

void OnKeyDown(WPARAM key);
void OnLeftButtonDown();
void OnLeftButtonUp();
void RequestQuit();

// Start-up's rules, which each platform's start-up applies with random numbers
// and memory of its own.

// Where the attractor starts on an axis of size pixels: anywhere from 0 to size
// inclusive, from a random number of 0 to randomMax (which must be positive).
// The product wraps rather than overflow on a screen wider than
// INT32_MAX / randomMax pixels.
inline int32_t RandomPlace(int32_t random, int32_t randomMax, int32_t size) {
    return WrapMul(random, size) / randomMax;
}

// Whether the field for this many pixels, seven 32-bit words each, has a size
// that a size_t holds; start-up refuses a screen whose field would not.
inline bool FieldFits(size_t pixels) { return pixels <= SIZE_MAX / sizeof(Particle); }
