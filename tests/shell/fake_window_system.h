// The stand-in's answers to the shell's own calls: the screen, the random
// generator, the window class and the window, the message queue, the canvas
// bitmap, the screen copy, LocalAlloc and Sleep. They log on the same log as
// the frame controller's calls, and fail where Platform::failing says.
//
// The queue behaves as the shell relies on: a posted quit is taken once the
// messages already queued are handled, a shown window is painted (WM_PAINT)
// until BeginPaint validates it, and the test's messages arrive after the
// number of idle passes (PeekMessageW finding nothing) it gives for each.
// A loop that never takes WM_QUIT is ended after kRunawayPasses and flagged.
#pragma once

#include <cstdint>
#include <string>

#include "fake_platform.h"
#include "shell_platform.h"

namespace fake {

constexpr int kScriptCapacity = 16;
constexpr int kQueueCapacity = 16;
constexpr int kRunawayPasses = 1000;
constexpr int kScreenCapacity = 64 * 64;  // pixels the stand-in's screen and bitmap can hold

// A message the test sends the window, after so many idle passes since the last one.
struct Scripted {
    int afterIdlePasses;
    UINT message;
    WPARAM wParam;
};

struct WindowSystem {
    int32_t screenWidth = 8;
    int32_t screenHeight = 6;
    int randomValues[2] = {32767, 16383};  // what RandomNumber yields, in turn
    int randomDrawn = 0;
    // What was registered, for the test to read.
    bool classRegistered = false;
    WNDCLASSW registered = {};
    BITMAPINFO bitmapInfo = {};
    // The window.
    bool windowAlive = false;
    bool needsPaint = false;
    // The message queue and what is still to come.
    Scripted script[kScriptCapacity] = {};
    int scriptLength = 0;
    int scriptNext = 0;
    int idlePasses = 0;   // since the last scripted message arrived
    int passes = 0;       // every PeekMessageW
    bool runaway = false;
    MSG queue[kQueueCapacity] = {};
    int queueLength = 0;
    int quitRequestsTaken = 0;  // a WM_QUIT was taken for the requests up to this one
    // Handles taken and not yet given back.
    int screenDCs = 0;
    int windowDCs = 0;
    bool bitmapAlive = false;
    void* fieldMemory = nullptr;
};

extern WindowSystem windowSystem;

// Resets the controller's stand-in as well.
void ResetWindowSystem();
void Script(int afterIdlePasses, UINT message, WPARAM wParam = 0);
HINSTANCE FakeInstance();          // the module WinMain is given
HWND FakeWindow();                 // the window CreateWindowExW makes
HWND FakePreviousForeground();     // the window that had the foreground before
HCURSOR FakeArrowCursor();         // the system's arrow
// The colour of screen pixel (x, y), y counted from the top.
uint32_t ScreenPixel(int32_t x, int32_t y);
// What is still taken, comma-separated ("" when everything was given back).
std::string Held();

}  // namespace fake
