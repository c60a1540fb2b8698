#include "shell_fixture.h"

namespace {

// A started program, its window shown, before the loop.
class WindowProcedureTest : public Shell {
protected:
    void SetUp() override {
        Shell::SetUp();
        MeasureScreen();
        ASSERT_TRUE(RegisterWindowClass(fake::FakeInstance()));
        window = CreateCoverWindow(fake::FakeInstance());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(CreateCanvasBitmap(window));
        ASSERT_TRUE(CaptureScreen());
        ASSERT_TRUE(CreateField());
        fake::ClearLog();
    }

    HWND window = nullptr;
};

// Six messages are the program's; every other one goes to DefWindowProcW,
// whose result is returned: Alt, F10 and keys pressed with Alt (WM_SYSKEYDOWN)
// neither toggle the homing nor quit, and the second press of a double click
// does not hold the button.
TEST_F(WindowProcedureTest, HandlesSixMessagesAndLeavesEveryOtherToTheSystem) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
        std::vector<std::string> log;
        int32_t homingFrames;
        bool buttonHeld;
    };
    const std::string quit = "PostQuitMessage(0)";
    const Case cases[] = {
        {"creation", WM_CREATE, 0, 0, 0, {}, 0, false},
        {"destruction", WM_DESTROY, 0, 0, 0, {quit}, 0, false},
        {"a key", WM_KEYDOWN, 'A', 0x001E0001, 0, {}, kHomingFrames, false},
        {"Escape", WM_KEYDOWN, VK_ESCAPE, 0x00010001, 0, {quit}, kHomingFrames, false},
        {"a press", WM_LBUTTONDOWN, 1, 0x00030004, 0, {"GetTickCount() = 50000"}, 0, true},
        {"a release", WM_LBUTTONUP, 0, 0x00030004, 0, {}, kHomingFrames, false},
        {"F10", WM_SYSKEYDOWN, VK_F10, 0x00440001, 0x5EED,
         {"DefWindowProcW(window, WM_SYSKEYDOWN, 0x79, 0x440001)"}, 0, false},
        {"Alt", WM_SYSKEYDOWN, VK_MENU, 0x20380001, 0x5EED,
         {"DefWindowProcW(window, WM_SYSKEYDOWN, 0x12, 0x20380001)"}, 0, false},
        {"Alt+Escape", WM_SYSKEYDOWN, VK_ESCAPE, 0x20010001, 0x5EED,
         {"DefWindowProcW(window, WM_SYSKEYDOWN, 0x1B, 0x20010001)"}, 0, false},
        {"a double click's second press", WM_LBUTTONDBLCLK, 1, 0x00030004, 0x5EED,
         {"DefWindowProcW(window, WM_LBUTTONDBLCLK, 0x1, 0x30004)"}, 0, false},
        {"pointer motion", WM_MOUSEMOVE, 0, 0x00030004, 0x5EED,
         {"DefWindowProcW(window, WM_MOUSEMOVE, 0x0, 0x30004)"}, 0, false},
        {"a character", WM_CHAR, 'a', 0x001E0001, 0x5EED,
         {"DefWindowProcW(window, WM_CHAR, 0x61, 0x1E0001)"}, 0, false},
        {"a key let go", WM_KEYUP, 'A', 0xC01E0001, 0x5EED,
         {"DefWindowProcW(window, WM_KEYUP, 0x41, 0xC01E0001)"}, 0, false},
        {"background erase", WM_ERASEBKGND, 0, 0, 0x5EED,
         {"DefWindowProcW(window, WM_ERASEBKGND, 0x0, 0x0)"}, 0, false},
        {"a close request", WM_CLOSE, 0, 0, 0,
         {"DefWindowProcW(window, WM_CLOSE, 0x0, 0x0)", "DestroyWindow(window)", quit}, 0, false},
    };
    for (const Case& c : cases) {
        scene.homingFrames = 0;
        scene.buttonHeld = false;
        fake::ClearLog();
        EXPECT_EQ(WindowProcedure(window, c.message, c.wParam, c.lParam), c.result) << c.what;
        EXPECT_EQ(Log(), c.log) << c.what;
        EXPECT_EQ(scene.homingFrames, c.homingFrames) << c.what;
        EXPECT_EQ(scene.buttonHeld, c.buttonHeld) << c.what;
    }
}

// A paint runs one whole frame between BeginPaint and EndPaint, on the paint
// device context, and so counts a homing down as an idle frame does.
TEST_F(WindowProcedureTest, PaintRunsOneFrameOnThePaintDeviceContext) {
    for (size_t i = 0; i < field.count; ++i) field.particles[i].x += 500;  // far from home
    scene.homingFrames = 50;
    const std::vector<std::string> expected = {
        "BeginPaint(window) = paint",
        "GetTickCount() = 50000",
        "GetTickCount() = 50000",
        "CreateCompatibleDC(paint) = memory",
        "SelectObject(memory, canvas) = stock",
        "BitBlt(paint, 0, 0, 8, 6, memory[canvas], 0, 0, SRCCOPY) = 1",
        "SelectObject(memory, stock) = canvas",
        "DeleteDC(memory[stock]) = 1",
        "EndPaint(window, paint)",
    };
    EXPECT_EQ(WindowProcedure(window, WM_PAINT, 0, 0), 0);
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(scene.homingFrames, 49);
    EXPECT_EQ(scene.framesThisSecond, 1);
}

}  // namespace
