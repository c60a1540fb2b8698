// Scripted sessions, run natively as the page's deterministic mode runs them
// in the browser (vantrel.js's runScript, with the same commands).
//
// A script is one command a line; # starts a comment.
//   size W H        the run's size, on the demo's desktop (first, once)
//   attractor X Y   where the attractor is, a canvas row from the bottom
//   tick T          the clock
//   pointer X Y     the pointer, origin top-left
//   down, up        the left button
//   key K           a key's virtual-key code (27 is Escape)
//   frames N STEP   N frames, the clock STEP ms on before each
//   show            the window as it stands, with no frame run
// A script ends early when the run asks to quit.
#pragma once

#include <cstdint>

struct ScriptRun {
    const char* path = nullptr;
    // When positive, the run's size in place of the script's own.
    int32_t width = 0;
    int32_t height = 0;
    // Told after every frame and at every show.
    void (*onFrame)(void* context) = nullptr;
    void* context = nullptr;
};

// 0 when the script ran to its end or to the quit; otherwise 2, having said
// why on stderr, prefixed with program.
int RunScript(const ScriptRun& run, const char* program);
