#include "shell_fixture.h"

namespace {

const std::string kIdle = "PeekMessageW(any, PM_REMOVE) = none";
const std::string kWindowFrame = "CreateCompatibleDC(window) = memory";
const std::string kPaintFrame = "CreateCompatibleDC(paint) = memory";
const std::string kQuitTaken = "PeekMessageW(any, PM_REMOVE) = WM_QUIT";

std::string Taken(const char* message) {
    return std::string("PeekMessageW(any, PM_REMOVE) = ") + message;
}

// Each waiting message is translated and dispatched, with no frame after it;
// only a pass that finds the queue empty runs a frame, on the window's device
// context; the first paint runs one on the paint device context; and the pass
// that takes WM_QUIT is the last (its message, for no window, goes nowhere).
TEST_F(Shell, RunsAFrameOnlyWhenNoMessageWaitsAndNoneOnceTheQuitIsTaken) {
    fake::Script(0, WM_MOUSEMOVE);
    fake::Script(0, WM_MOUSEMOVE);
    fake::Script(2, WM_LBUTTONDOWN);
    fake::Script(1, WM_MOUSEMOVE);
    fake::Script(0, WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string> expected = {
        Taken("WM_MOUSEMOVE"), "TranslateMessage(WM_MOUSEMOVE)", "DispatchMessageW(WM_MOUSEMOVE)",
        Taken("WM_MOUSEMOVE"), "TranslateMessage(WM_MOUSEMOVE)", "DispatchMessageW(WM_MOUSEMOVE)",
        Taken("WM_PAINT"), "TranslateMessage(WM_PAINT)", "DispatchMessageW(WM_PAINT)", kPaintFrame,
        kIdle, kWindowFrame,
        kIdle, kWindowFrame,
        Taken("WM_LBUTTONDOWN"), "TranslateMessage(WM_LBUTTONDOWN)",
        "DispatchMessageW(WM_LBUTTONDOWN)",
        kIdle, kWindowFrame,
        Taken("WM_MOUSEMOVE"), "TranslateMessage(WM_MOUSEMOVE)", "DispatchMessageW(WM_MOUSEMOVE)",
        Taken("WM_KEYDOWN"), "TranslateMessage(WM_KEYDOWN)", "DispatchMessageW(WM_KEYDOWN)",
        kQuitTaken, "TranslateMessage(WM_QUIT)", "DispatchMessageW(WM_QUIT)",
    };
    EXPECT_EQ(Only(LogFrom("PeekMessageW"), {"PeekMessageW", "TranslateMessage", "DispatchMessageW", "CreateCompatibleDC"}),
              expected);
    EXPECT_FALSE(fake::windowSystem.runaway);
}

// The frame device context goes back first, then the foreground, and the
// re-formed picture stays up a moment before the window goes; the quit its
// destruction posts comes after the loop and changes nothing.
TEST_F(Shell, ShutsDownInOrderAndExitsWithZero) {
    fake::Script(3, WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string> expected = {
        kQuitTaken,
        "TranslateMessage(WM_QUIT)",
        "DispatchMessageW(WM_QUIT)",
        "ReleaseDC(window, window) = 1",
        "SetForegroundWindow(previous)",
        "Sleep(300)",
        "DestroyWindow(window)",
        "PostQuitMessage(0)",
        "Sleep(300)",
    };
    EXPECT_EQ(LogFrom(kQuitTaken), expected);
    // The canvas bitmap and the field last until the process ends.
    EXPECT_EQ(fake::Held(), "canvas bitmap, field");
}

// The system's default answer to a close request destroys the window, whose
// WM_DESTROY requests the quit: the program ends without a glide, and its
// shutdown still gives back the frame device context and asks once more to
// destroy the window.
TEST_F(Shell, CloseRequestEndsTheProgramWithoutAGlide) {
    fake::Script(2, WM_CLOSE);
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string> expected = {
        Taken("WM_CLOSE"),
        "TranslateMessage(WM_CLOSE)",
        "DispatchMessageW(WM_CLOSE)",
        "DefWindowProcW(window, WM_CLOSE, 0x0, 0x0)",
        "DestroyWindow(window)",
        "PostQuitMessage(0)",
        kQuitTaken,
        "TranslateMessage(WM_QUIT)",
        "DispatchMessageW(WM_QUIT)",
        "ReleaseDC(window, window) = 1",
        "SetForegroundWindow(previous)",
        "Sleep(300)",
        "DestroyWindow(window) = 0",
        "Sleep(300)",
    };
    EXPECT_EQ(LogFrom(Taken("WM_CLOSE")), expected);
    EXPECT_EQ(scene.homingFrames, 0);
    EXPECT_EQ(fake::Held(), "canvas bitmap, field");
}

// The road of a click: a short press and release start the homing; with every
// particle still at home the first homing frame, here the first paint's, finds
// them all there and requests the quit, and the loop ends on it.
TEST_F(Shell, ShortClickReformsThePictureAndEnds) {
    fake::Script(0, WM_LBUTTONDOWN);
    fake::Script(0, WM_LBUTTONUP);
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string> expected = {
        Taken("WM_LBUTTONDOWN"), Taken("WM_LBUTTONUP"), Taken("WM_PAINT"), kPaintFrame,
        "PostQuitMessage(0)",    kQuitTaken,
        "PostQuitMessage(0)",  // from the window's destruction at shutdown
    };
    EXPECT_EQ(Only(LogFrom("PeekMessageW"), {"PeekMessageW(any, PM_REMOVE) = WM_", "CreateCompatibleDC", "PostQuitMessage"}),
              expected);
    EXPECT_EQ(scene.homingFrames, -1);
    EXPECT_FALSE(scene.buttonHeld);
}

}  // namespace
