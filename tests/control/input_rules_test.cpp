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

// Tick counts wrap after 49.7 days; a press is long when more than 1000 ms
// lie between it and its release, however the two sit around the wrap.
TEST_F(Controller, ReleaseAfterMoreThanASecondIsALongPress) {
    struct Case {
        const char* when;
        uint32_t down, up;
        bool longPress;
    };
    const Case cases[] = {
        {"far from the wrap", 50000, 50200, false},
        {"far from the wrap", 50000, 51000, false},
        {"far from the wrap", 50000, 51001, true},
        {"far from the wrap", 50000, 110000, true},
        {"both in the last second before the wrap", 4294966784u, 4294966984u, false},
        {"both in the last second before the wrap", 4294966295u, 4294967295u, false},
        {"both before the wrap", 4294962176u, 4294967295u, true},
        {"across the wrap", 4294967040u, 200, false},
        {"across the wrap", 4294966784u, 488, false},
        {"across the wrap", 4294966784u, 489, true},
        {"across the wrap", 4294901760u, 65536, true},
        {"just after the wrap", 0, 0, false},
        {"just after the wrap", 5, 1005, false},
        {"just after the wrap", 5, 1006, true},
    };
    for (const Case& c : cases) {
        scene = SceneState{};
        fake::platform.tick = c.down;
        OnLeftButtonDown();
        fake::platform.tick = c.up;
        OnLeftButtonUp();
        EXPECT_EQ(scene.homingFrames, c.longPress ? 1 : 100)
            << c.when << ": " << c.down << " to " << c.up;
        EXPECT_EQ(scene.buttonHeld, c.longPress) << c.when << ": " << c.down << " to " << c.up;
    }
}

// Presses, releases and frames in turn, with the homing count and the held
// flag after each: a release with the button already let go (as the end of a
// homing leaves it) is a short click; the second press of a double click is
// no button-down, so only its releases count; a homing cancelled and started
// again begins at a hundred.
TEST_F(Controller, InputSequencesToggleTheHoming) {
    enum Event { kDown, kUp, kFrames };
    struct Step {
        Event event;
        uint32_t msBefore;  // for kFrames: how many frames
        int32_t homingFrames;
        bool buttonHeld;
    };
    struct Sequence {
        const char* what;
        std::vector<Step> steps;
    };
    const Sequence sequences[] = {
        {"releases with the button let go", {{kUp, 100, 100, false}, {kUp, 100, 0, false}}},
        {"a double click", {{kDown, 0, 0, true}, {kUp, 100, 100, false}, {kUp, 100, 0, false}}},
        {"a homing cancelled and started again",
         {{kDown, 0, 0, true}, {kUp, 100, 100, false}, {kFrames, 30, 70, false},
          {kDown, 0, 70, true}, {kUp, 100, 0, false}, {kDown, 0, 0, true},
          {kUp, 100, 100, false}}},
    };
    for (const Sequence& sequence : sequences) {
        MakeScreen(8, 6);
        Scatter();
        int index = 0;
        for (const Step& step : sequence.steps) {
            if (step.event == kFrames) {
                Frames(static_cast<int>(step.msBefore));
            } else if (step.event == kDown) {
                fake::platform.tick += step.msBefore;
                OnLeftButtonDown();
            } else {
                fake::platform.tick += step.msBefore;
                OnLeftButtonUp();
            }
            EXPECT_EQ(scene.homingFrames, step.homingFrames) << sequence.what << ", step " << index;
            EXPECT_EQ(scene.buttonHeld, step.buttonHeld) << sequence.what << ", step " << index;
            ++index;
        }
    }
}

TEST_F(Controller, LongPressGivesOneHomingFrameThenFreeFlight) {
    Scatter();
    fake::platform.cursor = {4, 3};
    scene.attractorX = 50;
    Frame();
    const Particle before = particles[10];
    Click(1500);
    Frame();
    ASSERT_EQ(before.x, 502);  // home at column 2, too far off for the free frame to move it
    EXPECT_EQ(particles[10].x, 452);  // a tenth of the way home: (2 + 9 * 502) / 10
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
    scene.attractorX = 50;
    scene.attractorY = 40;
    fake::platform.cursor = {2, 1};  // canvas row 5
    Frames(5);  // x 45, 40, 36, 32, 29; y 36, 32, 29, 26, 23
    const std::vector<Particle> before = particles;
    ASSERT_EQ(scene.attractorX, 29);
    ASSERT_EQ(scene.attractorY, 23);
    OnKeyDown('K');
    fake::platform.cursor = {7, 5};  // homing frames do not read the pointer
    Frames(20);
    OnKeyDown('K');
    EXPECT_EQ(scene.homingFrames, 0);
    EXPECT_EQ(scene.attractorX, 29);
    EXPECT_EQ(scene.attractorY, 23);
    for (size_t i = 0; i < particles.size(); ++i) {
        EXPECT_EQ(particles[i].vx, before[i].vx);
        EXPECT_EQ(particles[i].vy, before[i].vy);
    }
    Frame();  // towards the pointer at (7, 5), canvas row 1
    EXPECT_EQ(scene.attractorX, 26);  // (7 + 9 * 29) / 10
    EXPECT_EQ(scene.attractorY, 20);  // (9 * 23 + 1) / 10
}

}  // namespace
