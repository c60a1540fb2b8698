// The module's entry points for the browser tests and the benchmark alone
// (tests/web/page_hooks.mjs), and all they need beside the page's own
// (web_run.h): a session script run here, as web_replay runs it, the scene's
// state, memory held as on a device short of it, and each part of a frame
// on its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "frame_controller.h"
#include "kernels.h"
#include "memory_drawing.h"
#include "web_run.h"
#include "web_script.h"

namespace {

ScriptRun testRun;
char* testText = nullptr;
void* heldBlocks = nullptr;

}  // namespace

// Makes room for the script's text, which the caller writes there; then
// vt_test_step runs it on to the next picture (a ScriptStep), at the size
// given here if that is positive.
VT_EXPORT("vt_test_script") char* TestScript(uint32_t length, int32_t width, int32_t height) {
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
VT_EXPORT("vt_test_step") int32_t TestStep() { return StepScript(testRun); }
VT_EXPORT("vt_test_error") const char* TestError() { return testRun.error; }

VT_EXPORT("vt_test_homing_frames") int32_t TestHomingFrames() { return scene.homingFrames; }
VT_EXPORT("vt_test_attractor_x") int32_t TestAttractorX() { return scene.attractorX; }
VT_EXPORT("vt_test_attractor_y") int32_t TestAttractorY() { return scene.attractorY; }

// Memory held for good: 1 if the block could be had. Each block keeps the
// last, so that none can be optimised away.
VT_EXPORT("vt_test_hold") int32_t TestHold(uint32_t bytes) {
    if (bytes < sizeof(void*)) return 0;
    void* block = std::malloc(bytes);  // NOLINT(cppcoreguidelines-no-malloc): held on purpose
    if (block == nullptr) return 0;
    *static_cast<void**>(block) = heldBlocks;
    heldBlocks = block;
    return 1;
}

// The least a frame can cost, the benchmark's floor: every byte of the
// particle records and every pixel of the window's picture read and written
// once, which no frame can do without. The picture's alpha stays 255.
VT_EXPORT("vt_test_touch") void TestTouch(uint32_t value) {
    const size_t pixels = static_cast<size_t>(windowPicture.width) * static_cast<size_t>(windowPicture.height);
    auto* words = reinterpret_cast<uint32_t*>(field.particles);
    const size_t wordCount = pixels * (sizeof(Particle) / sizeof(uint32_t));
    for (size_t i = 0; i < wordCount; ++i) words[i] += value;
    const uint32_t change = value & 0x00FFFFFFu;
    for (size_t i = 0; i < pixels; ++i) windowPicture.pixels[i] ^= change;
}

// One part of a frame, on the run as it stands, for the benchmark to time:
// the fade, the free or the held attraction, a homing step, or the copy of
// the canvas into the window's picture (web_run.h's presentation).
VT_EXPORT("vt_test_part") void TestPart(int32_t part) {
    const SceneKernels& kernels = ActiveKernels();
    switch (part) {
        case 0: kernels.fadeCanvas(canvas); break;
        case 1: kernels.stepAttraction(field, canvas, scene.attractorX, scene.attractorY, false); break;
        case 2: kernels.stepAttraction(field, canvas, scene.attractorX, scene.attractorY, true); break;
        case 3: kernels.stepHoming(field, canvas); break;
        default: PresentFrame(MemoryWindowDC(), nullptr); break;
    }
}
