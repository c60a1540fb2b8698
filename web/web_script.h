// Session scripts: scripted runs of the page, frame by frame, with a fixed
// clock. The page's browser tests run them in the wasm module and hash the
// canvas at every picture shown; the page's native twin (web_replay) runs the
// same and prints the same hashes.
//
// A script is one command a line; # starts a comment. Numbers are decimal
// integers (a leading - where a value may be negative) within the range
// given, and a command takes exactly the numbers listed, nothing more:
//   size W H        the run's size, 1 to 65535 each, on the demo's desktop
//                   (first, once)
//   attractor X Y   where the attractor is, a canvas row from the bottom (int32)
//   tick T          the clock, 0 to 4294967295
//   pointer X Y     the pointer, origin top-left (int32)
//   down, up        the left button
//   key K           a key's virtual-key code, 0 to 255 (27 is Escape)
//   frames N STEP   N frames (0 to 1000000), the clock STEP ms on (0 to
//                   4294967295, wrapping) before each
//   show            the window as it stands, with no frame run
// A script ends early when the run asks to quit.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScriptRun {
    const char* text = nullptr;
    size_t length = 0;
    // When positive, the run's size in place of the script's own.
    int32_t width = 0;
    int32_t height = 0;
    // Where the script stands.
    size_t next = 0;  // the offset of the next line
    int line = 0;
    bool open = false;
    uint32_t tick = 0;
    uint32_t framesLeft = 0;  // of the frames command being run
    uint32_t frameStep = 0;
    char error[96] = "";  // why it failed: "line N: ..."
};

enum ScriptStep {
    kScriptEnded,   // at the end, or the run asked to quit
    kScriptShows,   // a frame ran, or a show: the window has a picture to show
    kScriptFailed,  // run.error says why
};

// Runs the script on to the next picture to show.
ScriptStep StepScript(ScriptRun& run);
