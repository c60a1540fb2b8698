#include <algorithm>
#include <climits>

#include "controller_fixture.h"
#include "counting_new.h"

namespace {

TEST_F(Controller, NoLabelInTheFirstSecondThenTheFrameCount) {
    Frame();  // samples 0 frames at once: the system has run for over a second
    EXPECT_EQ(scene.shownFps, 0u);
    EXPECT_EQ(scene.fpsSampleTick, 50000u);
    EXPECT_EQ(Label(), "");
    Frames(62, 16);  // the last at 50976, 976 ms after the sample
    EXPECT_EQ(scene.fpsSampleTick, 50000u);
    EXPECT_EQ(scene.framesThisSecond, 63);
    EXPECT_EQ(Label(), "");
    fake::platform.tick = 51000;
    Frame();
    EXPECT_EQ(scene.shownFps, 63u);
    EXPECT_EQ(Label(), "63FPS");
    EXPECT_EQ(scene.framesThisSecond, 1);
}

TEST_F(Controller, FirstFrameWithinTheFirstSecondOfUptimeTakesNoSample) {
    fake::platform.tick = 400;
    Frames(5, 100);
    EXPECT_EQ(scene.framesThisSecond, 5);
    Frame();  // at 900
    EXPECT_EQ(scene.framesThisSecond, 6);
    fake::platform.tick = 1000;
    Frame();
    EXPECT_EQ(scene.shownFps, 6u);
}

TEST_F(Controller, HomingFramesCountAndDrawNoLabel) {
    Scatter();
    Frame();
    fake::platform.tick += 1000;
    Frame();  // shownFps = 1: a label from now on in free flight
    EXPECT_EQ(Label(), "1FPS");
    OnKeyDown('A');
    Frames(10);
    EXPECT_EQ(Label(), "");
    OnKeyDown('A');  // back to free flight
    fake::platform.tick += 1000;
    Frame();
    EXPECT_EQ(Label(), "11FPS");
}

TEST_F(Controller, SampleStaysRightAcrossTheTickCountWrap) {
    // A sample taken 300 ms before the wrap.
    fake::platform.tick = 0xFFFFFED4u;
    Frame();
    ASSERT_EQ(scene.fpsSampleTick, 0xFFFFFED4u);
    for (uint32_t ms = 10; ms < 1000; ms += 10) {
        fake::platform.tick = 0xFFFFFED4u + ms;  // wraps to small values after 300 ms
        Frame();
        ASSERT_EQ(scene.fpsSampleTick, 0xFFFFFED4u) << ms;
    }
    fake::platform.tick = 0xFFFFFED4u + 1000u;
    Frame();
    EXPECT_EQ(scene.shownFps, 100u);
    EXPECT_EQ(scene.fpsSampleTick, 700u);
}

// Every platform call of a frame, in order: the label is drawn into the canvas
// before the canvas is copied, the copy covers the whole screen on the target
// the frame was given, the memory DC gets its own object back before it is
// deleted, and the quit is requested only after the last homing frame is shown.
TEST_F(Controller, EachFrameMakesItsPlatformCallsInOrder) {
    struct Case {
        const char* what;
        int32_t homingFrames;
        uint32_t shownFps;
        uint32_t fpsSampleTick;
        HDC target;
        std::vector<std::string> log;
    };
    const std::string selectCanvas = "SelectObject(memory, canvas) = stock";
    const std::string copyToWindow = "BitBlt(window, 0, 0, 8, 6, memory[canvas], 0, 0, SRCCOPY) = 1";
    const std::string copyToPaint = "BitBlt(paint, 0, 0, 8, 6, memory[canvas], 0, 0, SRCCOPY) = 1";
    const std::string restoreStock = "SelectObject(memory, stock) = canvas";
    const std::string deleteMemory = "DeleteDC(memory[stock]) = 1";
    const Case cases[] = {
        {"first free frame: a sample, no label", 0, 0, 0, fake::FakeWindowDC(),
         {"GetTickCount() = 50000", "GetTickCount() = 50000", "GetCursorPos() = {3, 1}",
          "CreateCompatibleDC(window) = memory", selectCanvas, copyToWindow, restoreStock,
          deleteMemory}},
        {"free frame with a label", 0, 63, 49500, fake::FakePaintDC(),
         {"GetTickCount() = 50000", "GetCursorPos() = {3, 1}", "wsprintfW(\"%dFPS\") = \"63FPS\"",
          "CreateCompatibleDC(paint) = memory", selectCanvas, "lstrlenW(\"63FPS\") = 5",
          "TextOutW(memory[canvas], 0, 0, \"63FPS\", 5)", copyToPaint, restoreStock,
          deleteMemory}},
        {"homing frame", 50, 63, 49500, fake::FakePaintDC(),
         {"GetTickCount() = 50000", "CreateCompatibleDC(paint) = memory", selectCanvas,
          copyToPaint, restoreStock, deleteMemory}},
        {"last homing frame", 1, 63, 49500, fake::FakeWindowDC(),
         {"GetTickCount() = 50000", "CreateCompatibleDC(window) = memory", selectCanvas,
          copyToWindow, restoreStock, deleteMemory, "PostQuitMessage(0)"}},
    };
    for (const Case& c : cases) {
        MakeScreen(8, 6);
        Scatter();
        scene.homingFrames = c.homingFrames;
        scene.shownFps = c.shownFps;
        scene.fpsSampleTick = c.fpsSampleTick;
        fake::platform.cursor = {3, 1};
        Frame(c.target);
        EXPECT_EQ(Log(), c.log) << c.what;
    }
}

// Rows 3 to 5 send their particles far off the canvas, where no step draws
// them; rows 0 to 2 rest at home, where either step draws them again. After one
// frame, a pixel a step drew keeps its full colour only if the fade ran before
// the step, and one nothing drew is faded once only if the fade ran at all.
TEST_F(Controller, EachModeFadesTheCanvasBeforeItsStep) {
    std::vector<uint32_t> expected(48, kGrey);
    std::fill(expected.begin() + 3 * 8, expected.end(), kGreyFadedOnce);
    for (bool homing : {false, true}) {
        MakeScreen(8, 6);
        for (Particle& p : particles) {
            if (p.homeY >= 3) p.x += 100000;
        }
        // Far up and right: no particle at home gains the 10 tenths it needs to move.
        scene.attractorX = 1000;
        scene.attractorY = 1000;
        fake::platform.cursor = {1000, 6 - 1000};
        if (homing) OnKeyDown('K');
        Frame();
        EXPECT_EQ(pixels, expected) << (homing ? "homing" : "free");
    }
}

// The particle at rest on (3, 2) shows what the attraction step was given: its
// velocity after one frame comes from the attractor moved in this frame and the
// held flag. The attractor starts on the particle; the pointer is at (103, -90),
// canvas row 6 + 90 = 96.
//   free: attractor ((103 + 9 * 3) / 10, (9 * 2 + 96) / 10) = (13, 11);
//         d = 10 + 9 = 19, vx = 100 / 19 = 5, vy = 90 / 19 = 4
//   held: attractor pinned at (103, 96); d = (100 + 94) / 4 = 48,
//         vx = 1000 / 48 = 20, vy = 940 / 48 = 19
// The step given last frame's attractor finds d = 0 and leaves (0, 0); given the
// wrong flag it finds (25, 22) free and (5, 4) held.
TEST_F(Controller, AttractionStepIsGivenThisFramesAttractorAndTheHeldFlag) {
    struct Case {
        bool held;
        int32_t attractorX, attractorY, vx, vy;
    };
    const Case cases[] = {{false, 13, 11, 5, 4}, {true, 103, 96, 20, 19}};
    for (const Case& c : cases) {
        MakeScreen(8, 6);
        scene.attractorX = 3;
        scene.attractorY = 2;
        scene.buttonHeld = c.held;
        fake::platform.cursor = {103, -90};
        Frame();
        const Particle& p = ParticleAt(3, 2);
        EXPECT_EQ(scene.attractorX, c.attractorX) << c.held;
        EXPECT_EQ(scene.attractorY, c.attractorY) << c.held;
        EXPECT_EQ(p.vx, c.vx) << c.held;
        EXPECT_EQ(p.vy, c.vy) << c.held;
    }
}

TEST_F(Controller, AFrameAllocatesNothing) {
    Scatter();
    Frame();
    fake::platform.tick += 1000;
    const long before = AllocationCount();
    Frame();                  // free flight with a label
    OnLeftButtonDown();
    Frame();                  // held
    OnKeyDown('H');
    Frame();                  // homing
    EXPECT_EQ(AllocationCount(), before);
}

TEST_F(Controller, AttractorStopsUpToNineShortOfARestingPointerBelowIt) {
    MakeScreen(4, 100);
    fake::platform.cursor = {0, 0};  // the top line: canvas row 100
    scene.attractorX = 3;
    scene.attractorY = 0;
    std::vector<int32_t> rows;
    for (int i = 0; i < 40; ++i) {
        Frame();
        rows.push_back(scene.attractorY);
    }
    EXPECT_EQ(std::vector<int32_t>(rows.begin(), rows.begin() + 4), (std::vector<int32_t>{10, 19, 27, 34}));
    EXPECT_EQ(rows.back(), 91);
    EXPECT_EQ(scene.attractorX, 0);  // from above the target it comes down exactly
}

TEST_F(Controller, HeldButtonPinsTheAttractorToThePointer) {
    MakeScreen(4, 100);
    fake::platform.cursor = {3, 0};
    OnLeftButtonDown();
    Frame();
    EXPECT_EQ(scene.attractorX, 3);
    EXPECT_EQ(scene.attractorY, 100);
    // Off the screen, negative included, the position is used as it is.
    fake::platform.cursor = {-250, 130};
    Frame();
    EXPECT_EQ(scene.attractorX, -250);
    EXPECT_EQ(scene.attractorY, -30);
}

TEST_F(Controller, UnreadablePointerKeepsTheLastPositionRead) {
    scene.attractorX = 5;
    scene.attractorY = 2;
    fake::platform.cursorReadable = false;
    Frames(3);
    EXPECT_EQ(scene.attractorX, 5);  // never read: the attractor stays
    EXPECT_EQ(scene.attractorY, 2);

    fake::platform.cursorReadable = true;
    fake::platform.cursor = {105, -94};  // canvas row 6 + 94 = 100
    Frame();
    EXPECT_EQ(scene.attractorX, 15);
    EXPECT_EQ(scene.attractorY, 11);
    fake::platform.cursorReadable = false;
    fake::platform.cursor = {-1000, -1000};
    Frame();
    EXPECT_EQ(scene.attractorX, 24);  // (105 + 9 * 15) / 10
    EXPECT_EQ(scene.attractorY, 19);  // (100 + 9 * 11) / 10
}

// Far off the screen the smoothing wraps as 32-bit two's complement and
// truncates toward zero; 64-bit or saturating arithmetic would give other values.
// With screenHeight 6, 9 * INT32_MAX wraps to INT32_MAX - 8 and 9 * INT32_MIN to
// INT32_MIN. Further frames with such values must not trap under the sanitizers.
TEST_F(Controller, ExtremePointerAndAttractorWrapWithoutTrapping) {
    struct Case {
        bool held;
        int32_t startX, startY;
        POINT pointer;
        int32_t x, y;
    };
    const Case cases[] = {
        // Pinned: the row 6 - INT32_MIN wraps to INT32_MIN + 6.
        {true, 0, 0, {INT32_MAX, INT32_MIN}, INT32_MAX, INT32_MIN + 6},
        {true, 0, 0, {INT32_MIN, INT32_MAX}, INT32_MIN, 6 - INT32_MAX},
        // INT32_MIN - 9 wraps to 2147483639; INT32_MIN + 6 - 9 wraps to 2147483645.
        {false, -1, -1, {INT32_MIN, INT32_MIN}, 214748363, 214748364},
        // INT32_MIN + INT32_MAX - 8 = -9 and 6 - INT32_MAX + INT32_MAX - 8 = -2 truncate to 0.
        {false, INT32_MAX, INT32_MAX, {INT32_MIN, INT32_MAX}, 0, 0},
        // INT32_MAX + INT32_MIN = -1 gives 0; 6 + INT32_MIN = -2147483642 gives -214748364.
        {false, INT32_MIN, INT32_MIN, {INT32_MAX, 0}, 0, -214748364},
    };
    for (const Case& c : cases) {
        MakeScreen(8, 6);
        scene.attractorX = c.startX;
        scene.attractorY = c.startY;
        scene.buttonHeld = c.held;
        fake::platform.cursor = c.pointer;
        Frame();
        EXPECT_EQ(scene.attractorX, c.x) << c.pointer.x << ", " << c.pointer.y;
        EXPECT_EQ(scene.attractorY, c.y) << c.pointer.x << ", " << c.pointer.y;
        Frames(2);
    }
}

}  // namespace
