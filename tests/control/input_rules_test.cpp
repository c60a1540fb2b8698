#include "controller_fixture.h"

namespace {

TEST_F(Controller, EveryKeyTogglesTheHomingAndEscapeAlsoQuits) {
    const WPARAM keys[] = {'A', ' ', 0x0D, 0x70 /* F1 */, 0x25 /* left arrow */, VK_ESCAPE};
    for (WPARAM key : keys) {
        const std::vector<std::string> quit =
            key == VK_ESCAPE ? std::vector<std::string>{"PostQuitMessage(0)"}
                             : std::vector<std::string>{};
        scene.homingFrames = 0;
        fake::ClearLog();
        OnKeyDown(key);
        EXPECT_EQ(scene.homingFrames, kHomingFrames) << key;
        EXPECT_EQ(Log(), quit) << key;
        OnKeyDown(key);  // a repeated key-down cancels it again
        EXPECT_EQ(scene.homingFrames, 0) << key;
        scene.homingFrames = -1;
        fake::ClearLog();
        OnKeyDown(key);
        EXPECT_EQ(scene.homingFrames, 0) << key;
        EXPECT_EQ(Log(), quit) << key;
    }
}

TEST_F(Controller, ReleaseAfterMoreThanASecondIsALongPress) {
    struct Case { uint32_t down; uint32_t heldMs; bool longPress; };
    const Case cases[] = {
        {50000, 200, false}, {50000, 1000, false}, {50000, 1001, true}, {50000, 60000, true},
        {0xFFFFFE00u, 1000, false}, {0xFFFFFE00u, 1001, true},  // across the tick-count wrap
    };
    for (const Case& c : cases) {
        scene = SceneState{};
        fake::platform.tick = c.down;
        Click(c.heldMs);
        if (c.longPress) {
            EXPECT_EQ(scene.homingFrames, 1) << c.down << "+" << c.heldMs;
            EXPECT_TRUE(scene.buttonHeld);
        } else {
            EXPECT_EQ(scene.homingFrames, kHomingFrames) << c.down << "+" << c.heldMs;
            EXPECT_FALSE(scene.buttonHeld);
        }
    }
}

TEST_F(Controller, ReleaseWithTheButtonAlreadyLetGoIsAShortClick) {
    scene.buttonDownTick = 0;  // long ago
    OnLeftButtonUp();
    EXPECT_EQ(scene.homingFrames, kHomingFrames);
    OnLeftButtonUp();
    EXPECT_EQ(scene.homingFrames, 0);
}

TEST_F(Controller, LongPressGivesOneHomingFrameThenFreeFlight) {
    Scatter();
    fake::platform.cursor = {4, 3};
    scene.attractorX = 50;
    Frame();
    const Particle before = particles[10];
    Click(1500);
    Frame();
    EXPECT_EQ(particles[10].x, (particles[10].homeX + 9 * before.x) / 10);  // a tenth of the way home
    EXPECT_EQ(scene.homingFrames, 0);
    EXPECT_FALSE(scene.buttonHeld);
    EXPECT_EQ(fake::platform.quitRequests, 0);
    EXPECT_EQ(scene.attractorX, 45);  // the homing frame did not move it
    Frame();  // free: the attractor follows the pointer again
    EXPECT_EQ(scene.attractorX, 40);
    EXPECT_EQ(fake::platform.quitRequests, 0);
}

TEST_F(Controller, ShortClickRunsTheHomingToItsEndThenQuits) {
    Scatter();
    Click(200);
    int frames = 0;
    while (fake::platform.quitRequests == 0 && frames < 200) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(fake::platform.quitRequests, 1);
    // 500 pixels out: 450, 405, 364, ... 1, 0 in 43 moves; all count home in the 44th pass.
    EXPECT_EQ(frames, 44);
    EXPECT_EQ(scene.homingFrames, -1);  // everything came home before the count ran out
    for (const Particle& p : particles) {
        EXPECT_EQ(p.x, p.homeX);
        EXPECT_EQ(p.y, p.homeY);
    }
}

TEST_F(Controller, HomingThatRunsOutOfFramesQuitsOrFliesOnWhenHeld) {
    for (bool held : {false, true}) {
        MakeScreen(8, 6);
        for (Particle& p : particles) p.x = 100000000;  // too far to come home in 100 frames
        OnKeyDown('K');
        if (held) OnLeftButtonDown();
        Frames(kHomingFrames - 1);
        EXPECT_EQ(scene.homingFrames, 1);
        EXPECT_EQ(fake::platform.quitRequests, 0);
        Frame();
        EXPECT_EQ(scene.homingFrames, 0);
        EXPECT_EQ(fake::platform.quitRequests, held ? 0 : 1);
        EXPECT_FALSE(scene.buttonHeld);
    }
}

TEST_F(Controller, AllHomeWithTheButtonHeldQuitsOneFrameLater) {
    OnLeftButtonDown();
    OnKeyDown('K');
    Frame();  // everything is home: 0, then -1; the button is let go
    EXPECT_EQ(scene.homingFrames, -1);
    EXPECT_FALSE(scene.buttonHeld);
    EXPECT_EQ(fake::platform.quitRequests, 0);
    Frame();
    EXPECT_EQ(scene.homingFrames, -1);
    EXPECT_EQ(fake::platform.quitRequests, 1);
}

TEST_F(Controller, CancelledHomingResumesWithTheVelocitiesAndAttractorFromBefore) {
    Scatter();
    fake::platform.cursor = {2, 1};
    Frames(5);
    const std::vector<Particle> before = particles;
    const int32_t ax = scene.attractorX, ay = scene.attractorY;
    OnKeyDown('K');
    fake::platform.cursor = {7, 5};  // homing frames do not read the pointer
    Frames(20);
    OnKeyDown('K');
    EXPECT_EQ(scene.homingFrames, 0);
    EXPECT_EQ(scene.attractorX, ax);
    EXPECT_EQ(scene.attractorY, ay);
    for (size_t i = 0; i < particles.size(); ++i) {
        EXPECT_EQ(particles[i].vx, before[i].vx);
        EXPECT_EQ(particles[i].vy, before[i].vy);
    }
    Frame();
    EXPECT_EQ(scene.attractorX, (7 + 9 * ax) / 10);
}

TEST_F(Controller, DoubleClickTogglesTwice) {
    // The second press of a double click is not a button-down: only the releases count.
    OnLeftButtonDown();
    fake::platform.tick += 100;
    OnLeftButtonUp();
    EXPECT_EQ(scene.homingFrames, kHomingFrames);
    fake::platform.tick += 100;
    OnLeftButtonUp();
    EXPECT_EQ(scene.homingFrames, 0);
    EXPECT_FALSE(scene.buttonHeld);
}

TEST_F(Controller, RestartedHomingBeginsAgainAtAHundred) {
    Scatter();
    Click(100);
    Frames(30);
    Click(100);
    EXPECT_EQ(scene.homingFrames, 0);
    Click(100);
    EXPECT_EQ(scene.homingFrames, kHomingFrames);
}

}  // namespace
