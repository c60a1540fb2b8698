#include <climits>

#include "controller_fixture.h"
#include "counting_new.h"

namespace {

TEST_F(Controller, NoLabelInTheFirstSecondThenTheFrameCount) {
    Frame();  // samples 0 frames at once: the system has run for over a second
    EXPECT_EQ(scene.shownFps, 0u);
    EXPECT_EQ(scene.fpsSampleTick, 50000u);
    EXPECT_EQ(Label(), L"");
    Frames(59, 16);  // up to 999 ms after the first sample
    EXPECT_EQ(fake::platform.tick, 50944u);
    Frames(3, 16);
    EXPECT_EQ(Label(), L"");
    fake::platform.tick = 51000;
    Frame();
    EXPECT_EQ(scene.shownFps, 63u);
    EXPECT_EQ(Label(), L"63FPS");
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
    EXPECT_EQ(Label(), L"1FPS");
    OnKeyDown('A');
    Frames(10);
    EXPECT_EQ(Label(), L"");
    EXPECT_TRUE(fake::platform.last.blitted);
    OnKeyDown('A');  // back to free flight
    fake::platform.tick += 1000;
    Frame();
    EXPECT_EQ(Label(), L"11FPS");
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

TEST_F(Controller, EveryPresentationBlitsTheWholeScreenAndCleansUp) {
    MakeScreen(7, 5);
    Scatter();
    Frame();
    fake::platform.tick += 1000;
    for (int mode = 0; mode < 2; ++mode) {
        Frame();
        const fake::Presentation& p = fake::platform.last;
        EXPECT_EQ(p.memoryDCSource, fake::FakeWindowDC());
        EXPECT_EQ(p.blitTarget, fake::FakeWindowDC());
        EXPECT_EQ(p.blitSource, p.memoryDC);
        EXPECT_EQ(p.objectUnderBlit, fake::FakeBitmap());
        EXPECT_EQ(p.blitRop, SRCCOPY);
        EXPECT_EQ(p.blitX, 0);
        EXPECT_EQ(p.blitY, 0);
        EXPECT_EQ(p.blitSourceX, 0);
        EXPECT_EQ(p.blitSourceY, 0);
        EXPECT_EQ(p.blitWidth, 7);
        EXPECT_EQ(p.blitHeight, 5);
        EXPECT_TRUE(p.deleted);
        EXPECT_TRUE(p.restoredBeforeDelete);
        EXPECT_EQ(fake::platform.liveMemoryDCs, 0);
        if (mode == 0) {
            EXPECT_TRUE(p.labelDrawn);
            EXPECT_EQ(p.labelX, 0);
            EXPECT_EQ(p.labelY, 0);
            EXPECT_EQ(p.objectUnderLabel, fake::FakeBitmap());
            OnKeyDown(' ');
        } else {
            EXPECT_FALSE(p.labelDrawn);
        }
    }
    EXPECT_EQ(fake::platform.presentations, 3);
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

TEST_F(Controller, ExtremePointerAndAttractorWrapWithoutTrapping) {
    const POINT pointers[] = {{INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}, {0, INT32_MIN}};
    const int32_t attractors[] = {INT32_MIN, INT32_MAX, -1};
    for (POINT pointer : pointers) {
        for (int32_t attractor : attractors) {
            for (bool held : {false, true}) {
                scene.attractorX = attractor;
                scene.attractorY = attractor;
                scene.buttonHeld = held;
                fake::platform.cursor = pointer;
                Frames(3);
            }
        }
    }
    SUCCEED();
}

}  // namespace
