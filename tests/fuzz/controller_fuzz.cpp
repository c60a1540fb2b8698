// The frame controller and its input rules on event sequences of the
// fuzzer's making, through the stand-in platform, checked after every event
// against the rules that always hold:
//   - the quit is requested only by Escape, and by a homing frame that ends
//     the count with the button not held;
//   - a key or a click toggles the homing between off and 100 frames, a long
//     press sets 1; a homing of n frames ends within n frames, one more if
//     the button was held as it began and one more for each press during it;
//   - the held flag follows the button: a press sets it, a release clears it
//     unless it is a long press of a held button, and a frame only ever
//     clears it, at the end of a homing;
//   - no frame and no input rule allocates;
//   - the label is only ever "<n>FPS", n the frames of the last sample, and
//     only in free frames.
// A quit request ends the sequence at the next frame, as the main loop ends.
//
// The layout of the bytes: width - 1 and height - 1 of the screen (modulo
// 16), the first tick (32 bits), the attractor (TakeValue twice), a count
// (modulo 8) of particles to scatter and that many (index, dx, dy) moves;
// then events, one code each (modulo 12) with its operands:
//   0 the clock advances 0-255 ms    1 0-65535 ms    2 any 32-bit amount
//   3 the pointer moves to (TakeValue, TakeValue)    4 the pointer is unreadable
//   5 a key (a byte; 27 is Escape)   6 the button goes down   7 it comes up
//   8 a frame on the window's DC     9 a frame for WM_PAINT
//  10 a run of frames: a count (a byte) and the ms between them (a byte)
//  11 a frame 1000 ms after the last sample, for the label
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controller_world.h"
#include "counting_new.h"
#include "fake_platform.h"
#include "frame_controller.h"
#include "fuzz_bytes.h"

namespace {

ControllerWorld world;

// What the sequence knows of the button and the homing, apart from the scene.
struct Watch {
    uint32_t lastPressTick = 0;
    bool pressedOnce = false;
    int homingFramesLeft = 0;  // frames the homing under way may still run
    bool quitRequested = false;
};

[[noreturn]] void Broken(const char* rule, const char* detail) {
    std::fprintf(stderr, "frame controller broke a rule: %s (%s)\n", rule, detail);
    std::abort();
}

void MakeWorld(FuzzBytes& in) {
    const int32_t width = 1 + TakeByte(in) % 16;
    const int32_t height = 1 + TakeByte(in) % 16;
    MakeControllerWorld(world, width, height);
    fake::platform.tick = TakeU32(in);
    scene.attractorX = TakeValue(in);
    scene.attractorY = TakeValue(in);
    // Particles away from home, so that a homing can take its whole count.
    const int moves = TakeByte(in) % 8;
    for (int i = 0; i < moves; ++i) {
        Particle& p = world.particles[TakeByte(in) % world.particles.size()];
        p.x = static_cast<int32_t>(static_cast<uint32_t>(p.x) + static_cast<uint32_t>(TakeValue(in)));
        p.y = static_cast<int32_t>(static_cast<uint32_t>(p.y) + static_cast<uint32_t>(TakeValue(in)));
    }
}

// The text of the label the last call drew, or null when it drew none; at
// most one may be drawn.
const char* LoggedLabel(std::string& text) {
    const char* found = nullptr;
    for (int i = 0; i < fake::platform.logLength; ++i) {
        const char* line = fake::platform.log[i];
        if (std::strncmp(line, "TextOutW(", 9) != 0) continue;
        if (found != nullptr) Broken("one label a frame", line);
        const char* open = std::strchr(line, '"');
        const char* close = open != nullptr ? std::strchr(open + 1, '"') : nullptr;
        if (close == nullptr) Broken("a quoted label", line);
        text.assign(open + 1, close);
        found = text.c_str();
    }
    return found;
}

void CheckLabel(bool freeFrame) {
    std::string text;
    const char* label = LoggedLabel(text);
    const bool wanted = freeFrame && scene.shownFps != 0;
    if (label == nullptr) {
        if (wanted) Broken("a free frame shows the label once a sample counted frames", "none drawn");
        return;
    }
    if (!wanted) Broken("no label in homing frames, nor before a sample counts frames", label);
    const std::string expected = std::to_string(scene.shownFps) + "FPS";
    if (text != expected) Broken("the label is <n>FPS, n the last sample's frames", label);
}

// One frame, and the rules a frame keeps.
void Frame(Watch& w, HDC target) {
    const bool homing = scene.homingFrames != 0;
    const bool heldBefore = scene.buttonHeld;
    const int quitsBefore = fake::platform.quitRequests;
    const long allocations = AllocationCount();
    RunFrame(target);
    if (AllocationCount() != allocations) Broken("no frame allocates", homing ? "homing" : "free");
    if (fake::platform.logDropped != 0) Broken("a frame makes a dozen calls", "the log overflowed");
    CheckLabel(!homing);

    const int quits = fake::platform.quitRequests - quitsBefore;
    const bool endsTheCount = homing && scene.homingFrames <= 0;
    const int wantQuits = endsTheCount && !heldBefore ? 1 : 0;
    if (quits != wantQuits) {
        Broken("a frame quits exactly when a homing ends its count without the button",
               quits != 0 ? "quit" : "did not quit");
    }
    if (scene.buttonHeld && !heldBefore) Broken("a frame never sets the held flag", "set");
    if (heldBefore && !scene.buttonHeld && !endsTheCount) {
        Broken("a frame clears the held flag only as a homing ends its count", "cleared");
    }
    if (homing) {
        if (--w.homingFramesLeft < 0) Broken("a homing ends within its frame count", "ran on");
        if (scene.homingFrames == 0) w.homingFramesLeft = 0;
    }
    w.quitRequested = w.quitRequested || quits != 0;
}

// Every key and every release sets the homing count afresh, to 0, 1 or 100
// (checked against the rule before this is called).
void NoteHomingSet(Watch& w) {
    w.homingFramesLeft = scene.homingFrames == 0 ? 0 : scene.homingFrames + (scene.buttonHeld ? 1 : 0);
}

void Input(Watch& w, uint8_t code, FuzzBytes& in) {
    const int32_t homingBefore = scene.homingFrames;
    const bool heldBefore = scene.buttonHeld;
    const int quitsBefore = fake::platform.quitRequests;
    const long allocations = AllocationCount();
    WPARAM key = 0;
    switch (code) {
        case 5:
            key = TakeByte(in);
            OnKeyDown(key);
            break;
        case 6:
            OnLeftButtonDown();
            w.lastPressTick = fake::platform.tick;
            w.pressedOnce = true;
            break;
        default:
            OnLeftButtonUp();
            break;
    }
    if (AllocationCount() != allocations) Broken("no input rule allocates", "allocated");
    const int quits = fake::platform.quitRequests - quitsBefore;
    const int wantQuits = code == 5 && key == VK_ESCAPE ? 1 : 0;
    if (quits != wantQuits) Broken("only Escape among the inputs quits", quits != 0 ? "quit" : "did not");
    w.quitRequested = w.quitRequested || quits != 0;

    if (code == 5 && scene.buttonHeld != heldBefore) Broken("a key leaves the held flag", "changed");
    if (code == 6) {
        if (!scene.buttonHeld) Broken("a press sets the held flag", "not set");
        if (scene.homingFrames != homingBefore) Broken("a press leaves the homing", "changed");
        if (homingBefore != 0) ++w.homingFramesLeft;
        return;
    }
    bool longPress = false;
    if (code == 7) {
        longPress = heldBefore && w.pressedOnce && fake::platform.tick - w.lastPressTick > kLongPressMs;
        if (scene.buttonHeld != longPress) {
            Broken("a release clears the held flag, unless it ends a long press",
                   scene.buttonHeld ? "still held" : "cleared");
        }
    }
    const int32_t wantHoming = longPress ? 1 : homingBefore == 0 ? kHomingFrames : 0;
    if (scene.homingFrames != wantHoming) {
        Broken("a key or a click toggles the homing between 0 and 100, a long press sets 1",
               longPress ? "long press" : code == 5 ? "key" : "click");
    }
    NoteHomingSet(w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in = BytesOf(data, size);
    MakeWorld(in);
    Watch w;
    while (BytesLeft(in)) {
        const uint8_t code = TakeByte(in) % 12;
        fake::ClearLog();
        switch (code) {
            case 0: fake::platform.tick += TakeByte(in); break;
            case 1: fake::platform.tick += TakeU16(in); break;
            case 2: fake::platform.tick += TakeU32(in); break;
            case 3:
                fake::platform.cursorReadable = true;
                fake::platform.cursor.x = TakeValue(in);
                fake::platform.cursor.y = TakeValue(in);
                break;
            case 4: fake::platform.cursorReadable = false; break;
            case 5:
            case 6:
            case 7: Input(w, code, in); break;
            case 8:
            case 9:
            case 10:
            case 11: {
                // After a quit request the main loop ends before another frame.
                if (w.quitRequested) return 0;
                int frames = 1;
                uint32_t msEach = 0;
                if (code == 10) {
                    frames = TakeByte(in);
                    msEach = TakeByte(in);
                } else if (code == 11) {
                    fake::platform.tick = scene.fpsSampleTick + kFpsSampleMs;
                }
                for (int i = 0; i < frames && !w.quitRequested; ++i) {
                    fake::ClearLog();
                    Frame(w, code == 9 ? fake::FakePaintDC() : fake::FakeWindowDC());
                    fake::platform.tick += msEach;
                }
                break;
            }
        }
    }
    return 0;
}
