// The module's entry points for the page (vantrel.js), one a line: the
// program's start-up, its window procedure and its main loop's frame, each as
// a call the page makes on its own events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "frame_controller.h"
#include "web_platform.h"
#include "web_run.h"
#include "web_script.h"

namespace {

ScriptRun testRun;
char* testText = nullptr;
void* heldBlocks = nullptr;

}  // namespace

extern "C" {

int32_t vt_open(int32_t width, int32_t height) { return OpenWebRun(width, height) ? 1 : 0; }
// The window's picture: its width, its height and where its pixels are.
const WindowPicture* vt_window_picture() { return &windowPicture; }
void vt_load_demo() { LoadDemoPicture(); }
void vt_load_screen() { LoadScreenPicture(); }
void vt_start(uint32_t seed) { StartWebRun(seed); }
void vt_set_tick(uint32_t tick) { SetWebTick(tick); }
void vt_set_pointer(int32_t x, int32_t y) { SetWebPointer(x, y); }
void vt_key_down(uint32_t key) { OnKeyDown(key); }
void vt_button_down() { OnLeftButtonDown(); }
void vt_button_up() { OnLeftButtonUp(); }
void vt_frame() { RunFrame(MemoryWindowDC()); }
int32_t vt_quit_requests() { return WebQuitRequests(); }
// How long a press must be held not to be a short click, for the page's
// cancelled touch, which lets go as a held press does.
uint32_t vt_long_press_ms() { return kLongPressMs; }

// For the browser tests and the benchmark alone (tests/web/page_hooks.mjs),
// and all they need: a session script run here, as web_replay runs it, and
// the scene's state. vt_test_script makes room for the script's text, which
// the caller writes there; vt_test_step runs it on to the next picture
// (a ScriptStep), at the size given to vt_test_script if that is positive.
char* vt_test_script(uint32_t length, int32_t width, int32_t height) {
    std::free(testText);
    testRun = ScriptRun{};
    // The text and its terminating zero, whose count must not wrap to nothing.
    testText = length < SIZE_MAX ? static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1u)) : nullptr;
    if (testText == nullptr) return nullptr;
    testRun.text = testText;
    testRun.length = length;
    testRun.width = width;
    testRun.height = height;
    return testText;
}
int32_t vt_test_step() { return StepScript(testRun); }
// Memory held for good, as on a device short of it: 1 if the block could be
// had. Each block keeps the last, so that none can be optimised away.
int32_t vt_test_hold(uint32_t bytes) {
    if (bytes < sizeof(void*)) return 0;
    void* block = std::malloc(bytes);  // NOLINT(cppcoreguidelines-no-malloc): held on purpose
    if (block == nullptr) return 0;
    *static_cast<void**>(block) = heldBlocks;
    heldBlocks = block;
    return 1;
}
const char* vt_test_error() { return testRun.error; }
int32_t vt_test_homing_frames() { return scene.homingFrames; }
int32_t vt_test_attractor_x() { return scene.attractorX; }
int32_t vt_test_attractor_y() { return scene.attractorY; }

// The least a frame can cost, the benchmark's floor: every byte of the
// particle records and every pixel of the window's picture read and written
// once, which no frame can do without. The picture's alpha stays 255.
void vt_test_touch(uint32_t value) {
    const size_t pixels = static_cast<size_t>(windowPicture.width) * static_cast<size_t>(windowPicture.height);
    auto* words = reinterpret_cast<uint32_t*>(field.particles);
    const size_t wordCount = pixels * (sizeof(Particle) / sizeof(uint32_t));
    for (size_t i = 0; i < wordCount; ++i) words[i] += value;
    const uint32_t change = value & 0x00FFFFFFu;
    for (size_t i = 0; i < pixels; ++i) windowPicture.pixels[i] ^= change;
}

}
