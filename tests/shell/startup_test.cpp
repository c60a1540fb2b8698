#include <cstdint>

#include "shell_fixture.h"

namespace {

const std::vector<std::string> kStartUp = {
    "GetForegroundWindow() = previous",
    "GetSystemMetrics(SM_CXSCREEN) = 8",
    "GetSystemMetrics(SM_CYSCREEN) = 6",
    "GetTickCount() = 50000",
    "SeedRandom(50000)",
    "RandomNumber() = 32767",
    "RandomNumber() = 16383",
    "LoadCursorW(null, IDC_ARROW) = arrow",
    "RegisterClassW(\"VantrelClass\", style 0x000B, cursor arrow, icon null, brush null, "
    "menu null, extra 0 0, module) = 1",
    "CreateWindowExW(0x00000008, \"VantrelClass\", \"Hello\", 0x80000000, 0, 0, 8, 6, null, "
    "null, module, null)",
    "DefWindowProcW(window, WM_NCCREATE, 0x0, 0x0)",
    "CreateWindowExW = window",
    "GetDC(window) = window",
    "CreateDIBSection(window, {size 40, 8 x 6, planes 1, bits 32, compression 0, others 0}, "
    "DIB_RGB_COLORS, null, 0) = canvas",
    "ReleaseDC(window, window) = 1",
    "GetDC(null) = screen",
    "CreateCompatibleDC(screen) = memory",
    "SelectObject(memory, canvas) = stock",
    "BitBlt(memory[canvas], 0, 0, 8, 6, screen, 0, 0, SRCCOPY) = 1",
    "SelectObject(memory, stock) = canvas",
    "DeleteDC(memory[stock]) = 1",
    "ReleaseDC(null, screen) = 1",
    "LocalAlloc(LMEM_ZEROINIT, 1344) = field",
    "ShowWindow(window, 1)",
    "GetDC(window) = window",
};

// The foreground is noted first; the window is made hidden before the bitmap
// and the capture, so the picture is the desktop without it; it is shown after
// the field is built, and the frames' device context is taken after that. The
// command line and the show mode change nothing.
TEST_F(Shell, StartsUpInOrder) {
    struct Case {
        LPSTR commandLine;
        int showMode;
    };
    char commandLine[] = "--windowed";
    for (const Case c : {Case{nullptr, 0}, Case{commandLine, 3}}) {
        SetUp();
        fake::Script(0, WM_KEYDOWN, VK_ESCAPE);
        scene.framesThisSecond = 5;
        EXPECT_EQ(Run(c.commandLine, c.showMode), 0);
        EXPECT_EQ(LogBefore("PeekMessageW"), kStartUp) << c.showMode;
        EXPECT_EQ(scene.framesThisSecond, 0);
        TearDown();
    }
}

TEST_F(Shell, RegistersTheWindowProcedureWithTheClass) {
    fake::Script(0, WM_KEYDOWN, VK_ESCAPE);
    Run();
    EXPECT_EQ(fake::windowSystem.registered.lpfnWndProc, &WindowProcedure);
    EXPECT_EQ(fake::windowSystem.registered.hInstance, fake::FakeInstance());
    EXPECT_EQ(fake::windowSystem.registered.hCursor, fake::FakeArrowCursor());
}

// The canvas is bottom-up: particle 0 has the colour of the bottom-left
// screen pixel, and the first particle of the last row that of the top-left.
TEST_F(Shell, BuildsTheFieldFromTheCapturedScreenBottomRowFirst) {
    fake::Script(0, WM_KEYDOWN, VK_ESCAPE);
    Run();
    ASSERT_EQ(field.count, 48u);
    EXPECT_EQ(ParticleAt(0, 0).color, 0x00A00500u);
    EXPECT_EQ(ParticleAt(7, 0).color, 0x00A00507u);
    EXPECT_EQ(ParticleAt(0, 5).color, 0x00A00000u);
    EXPECT_EQ(ParticleAt(3, 2).color, 0x00A00303u);
    EXPECT_EQ(ParticleAt(3, 2).homeX, 3);
    EXPECT_EQ(ParticleAt(3, 2).y, 2);
}

// rand() * size / 32767, truncated: each coordinate from 0 to the size inclusive.
TEST_F(Shell, PlacesTheAttractorFromTwoRandomNumbers) {
    struct Case {
        int first, second;
        int32_t x, y;
    };
    const Case cases[] = {{0, 0, 0, 0}, {32767, 16383, 8, 2}, {16384, 32767, 4, 6}, {4095, 5462, 0, 1}};
    for (const Case& c : cases) {
        SetUp();
        fake::windowSystem.randomValues[0] = c.first;
        fake::windowSystem.randomValues[1] = c.second;
        fake::Script(0, WM_KEYDOWN, VK_ESCAPE);
        Run();
        EXPECT_EQ(scene.attractorX, c.x) << c.first;
        EXPECT_EQ(scene.attractorY, c.y) << c.second;
        TearDown();
    }
}

// A start-up that cannot go on ends with code 0 at once: it shows nothing,
// runs no loop, and gives back every device context, the bitmap and the
// window it had already taken.
TEST_F(Shell, EachFailedStartUpEndsAtOnceHavingShownNothingAndKeptNothing) {
    const std::vector<std::string> giveUp = {"DeleteObject(canvas) = 1", "DestroyWindow(window)",
                                             "PostQuitMessage(0)"};
    auto then = [](std::vector<std::string> lines, const std::vector<std::string>& more) {
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    struct Case {
        const char* what;
        uint32_t failing;
        int32_t width, height;
        std::vector<std::string> tail;  // from the call that failed to the end
    };
    const Case cases[] = {
        {"no window class", fake::kFailRegisterClass, 8, 6,
         {"RegisterClassW(\"VantrelClass\", style 0x000B, cursor arrow, icon null, brush null, "
          "menu null, extra 0 0, module) = 0"}},
        {"no window", fake::kFailCreateWindow, 8, 6, {"CreateWindowExW = null"}},
        {"no bitmap", fake::kFailCreateDIBSection, 8, 6,
         {"CreateDIBSection(window, {size 40, 8 x 6, planes 1, bits 32, compression 0, others 0}, "
          "DIB_RGB_COLORS, null, 0) = null",
          "ReleaseDC(window, window) = 1", "DestroyWindow(window)", "PostQuitMessage(0)"}},
        {"a bitmap without pixels", fake::kNullDIBPixels, 8, 6,
         then({"ReleaseDC(window, window) = 1"}, giveUp)},
        {"no memory device context", fake::kFailCreateCompatibleDC, 8, 6,
         then({"CreateCompatibleDC(screen) = null", "ReleaseDC(null, screen) = 1"}, giveUp)},
        {"the bitmap not selected", fake::kFailSelectObject, 8, 6,
         then({"SelectObject(memory, canvas) = null", "DeleteDC(memory[stock]) = 1",
               "ReleaseDC(null, screen) = 1"},
              giveUp)},
        {"the copy failed", fake::kFailBitBlt, 8, 6,
         then({"BitBlt(memory[canvas], 0, 0, 8, 6, screen, 0, 0, SRCCOPY) = 0",
               "SelectObject(memory, stock) = canvas", "DeleteDC(memory[stock]) = 1",
               "ReleaseDC(null, screen) = 1"},
              giveUp)},
        {"no memory for the field", fake::kFailLocalAlloc, 8, 6,
         then({"LocalAlloc(LMEM_ZEROINIT, 1344) = null"}, giveUp)},
        // 2^62 particles of 28 bytes: a size that does not fit 64 bits is not asked for.
        {"a field too large to count", 0, INT32_MAX, INT32_MAX,
         then({"ReleaseDC(null, screen) = 1"}, giveUp)},
    };
    for (const Case& c : cases) {
        SetUp();
        fake::platform.failing = c.failing;
        fake::windowSystem.screenWidth = c.width;
        fake::windowSystem.screenHeight = c.height;
        EXPECT_EQ(Run(), 0) << c.what;
        EXPECT_EQ(LogFrom(c.tail.front()), c.tail) << c.what;
        EXPECT_EQ(Only(Log(), {"ShowWindow", "PeekMessageW"}), std::vector<std::string>{}) << c.what;
        EXPECT_EQ(fake::Held(), "") << c.what;
        TearDown();
    }
}

}  // namespace
