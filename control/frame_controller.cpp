#include "frame_controller.h"

#include <limits>

#include "wrap_math.h"

SceneState scene;
Canvas canvas;
HBITMAP canvasBitmap = nullptr;
ParticleField field;
int32_t screenWidth = 0;
int32_t screenHeight = 0;

// Tick counts wrap after 49.7 days; differences in 32-bit unsigned arithmetic
// stay right across the wrap.
static uint32_t TicksSince(uint32_t tick) {
    return static_cast<uint32_t>(GetTickCount()) - tick;
}

// Keeps nine tenths of the attractor's place and moves it a tenth of the way
// to the target.
static int32_t SmoothTowards(int32_t attractor, int32_t target) {
    return WrapAdd(target, WrapMul(kAttractorKeep, attractor)) / kAttractorParts;
}

// Compares the time elapsed, not the sum of the last sample and the interval,
// which would wrap and sample every frame in the last second before the wrap.
static void SampleFramesPerSecond() {
    if (TicksSince(scene.fpsSampleTick) >= kFpsSampleMs) {
        scene.shownFps = static_cast<uint32_t>(scene.framesThisSecond);
        scene.framesThisSecond = 0;
        scene.fpsSampleTick = static_cast<uint32_t>(GetTickCount());
    }
}

static void RunHomingFrame(FrameTarget target) {
    FadeCanvas(canvas);
    const bool allHome = StepHoming(field, canvas);
    PresentFrame(target, nullptr);
    if (allHome) scene.homingFrames = 0;
    --scene.homingFrames;
    if (scene.homingFrames > 0) return;
    if (scene.buttonHeld) {
        scene.buttonHeld = false;
    } else {
        RequestQuit();
    }
}

// Follows the pointer; when it cannot be read this frame, the last position
// read stands in, and before the first one the attractor stays where it is.
static void MoveAttractor() {
    POINT pointer = {};
    if (GetCursorPos(&pointer)) {
        scene.pointer = pointer;
        scene.pointerKnown = true;
    }
    if (!scene.pointerKnown) return;
    const int32_t px = static_cast<int32_t>(scene.pointer.x);
    const int32_t row = WrapSub(screenHeight, static_cast<int32_t>(scene.pointer.y));
    if (scene.buttonHeld) {
        scene.attractorX = px;
        scene.attractorY = row;
    } else {
        scene.attractorX = SmoothTowards(scene.attractorX, px);
        scene.attractorY = SmoothTowards(scene.attractorY, row);
    }
}

static void RunFreeFrame(FrameTarget target) {
    FadeCanvas(canvas);
    MoveAttractor();
    StepAttraction(field, canvas, scene.attractorX, scene.attractorY, scene.buttonHeld);
    WCHAR text[16];
    // The longest label is that of the least int, which for an int of 32 bits
    // or fewer is no longer than this, and it must fit with its terminating zero.
    static_assert(std::numeric_limits<int>::digits <= 31 &&
                      sizeof(text) >= sizeof(L"-2147483648FPS"),
                  "the label buffer holds \"%dFPS\" of any int");
    const WCHAR* label = nullptr;  // none until the first whole sample
    if (scene.shownFps != 0) {
        wsprintfW(text, L"%dFPS", static_cast<int>(scene.shownFps));
        label = text;
    }
    PresentFrame(target, label);
}

void RunFrame(FrameTarget target) {
    SampleFramesPerSecond();
    scene.framesThisSecond = WrapAdd(scene.framesThisSecond, 1);
    if (scene.homingFrames != 0) {
        RunHomingFrame(target);
    } else {
        RunFreeFrame(target);
    }
}

void PresentFrame(FrameTarget target, const WCHAR* label) {
    HDC memory = CreateCompatibleDC(target);
    HGDIOBJ saved = SelectObject(memory, canvasBitmap);
    // A new device context draws the system font, black on opaque white.
    if (label != nullptr) TextOutW(memory, 0, 0, label, lstrlenW(label));
    BitBlt(target, 0, 0, screenWidth, screenHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, saved);
    DeleteDC(memory);
}

static void ToggleHoming() {
    scene.homingFrames = scene.homingFrames == 0 ? kHomingFrames : 0;
}

void OnKeyDown(WPARAM key) {
    if (key == kQuitKey) RequestQuit();
    ToggleHoming();
}

void OnLeftButtonDown() {
    scene.buttonHeld = true;
    scene.buttonDownTick = static_cast<uint32_t>(GetTickCount());
}

void OnLeftButtonUp() {
    if (scene.buttonHeld && TicksSince(scene.buttonDownTick) > kLongPressMs) {
        // A long press: one homing frame, which lets go of the button.
        scene.homingFrames = 1;
        return;
    }
    scene.buttonHeld = false;
    ToggleHoming();
}

void RequestQuit() {
    PostQuitMessage(0);
}
