#include <gtest/gtest.h>

#include "scene_world.h"

namespace {

constexpr int32_t kAx = 100;
constexpr int32_t kAy = 100;
constexpr int32_t kColor = 0x00123456;

Particle At(int32_t x, int32_t y, int32_t vx = 0, int32_t vy = 0) {
    return Particle{0, 0, x, y, vx, vy, kColor};
}

TEST(StepAttraction, OnTheAttractorKeepsItsVelocityAndMovesByIt) {
    for (bool held : {false, true}) {
        OneParticle w(At(kAx, kAy, 37, -25));
        StepAttraction(w.field, w.canvas, kAx, kAy, held);
        EXPECT_EQ(w.p().vx, 37);
        EXPECT_EQ(w.p().vy, -25);
        EXPECT_EQ(w.p().x, kAx + 3);
        EXPECT_EQ(w.p().y, kAy - 2);
        EXPECT_EQ(w.Pixel(kAx + 3, kAy - 2), static_cast<uint32_t>(kColor));
    }
}

TEST(StepAttraction, HeldWithinThreePixelsGetsNoPull) {
    const std::pair<int32_t, int32_t> offsets[] = {{1, 0}, {0, -2}, {-3, 0}, {2, 1}, {-1, -2}};
    for (auto [ox, oy] : offsets) {
        OneParticle w(At(kAx + ox, kAy + oy, 4, -4));
        StepAttraction(w.field, w.canvas, kAx, kAy, true);
        EXPECT_EQ(w.p().vx, 4) << ox << "," << oy;
        EXPECT_EQ(w.p().vy, -4) << ox << "," << oy;
    }
    // Four pixels away the quartered distance is 1 and the pull is full.
    OneParticle w(At(kAx - 4, kAy));
    StepAttraction(w.field, w.canvas, kAx, kAy, true);
    EXPECT_EQ(w.p().vx, 40);
}

TEST(StepAttraction, FirstFramesFromRest) {
    OneParticle left(At(kAx - 50, kAy));
    StepAttraction(left.field, left.canvas, kAx, kAy, false);
    EXPECT_EQ(left.p().vx, 10);
    EXPECT_EQ(left.p().vy, 0);
    EXPECT_EQ(left.p().x, kAx - 49);
    EXPECT_EQ(left.p().y, kAy);

    // Diagonal: 5 on each axis, too slow to move until the velocity reaches 10.
    OneParticle diagonal(At(kAx - 30, kAy - 30));
    StepAttraction(diagonal.field, diagonal.canvas, kAx, kAy, false);
    EXPECT_EQ(diagonal.p().vx, 5);
    EXPECT_EQ(diagonal.p().vy, 5);
    EXPECT_EQ(diagonal.p().x, kAx - 30);
    EXPECT_EQ(diagonal.p().y, kAy - 30);
    StepAttraction(diagonal.field, diagonal.canvas, kAx, kAy, false);
    EXPECT_EQ(diagonal.p().vx, 10);
    EXPECT_EQ(diagonal.p().x, kAx - 29);
    EXPECT_EQ(diagonal.p().y, kAy - 29);
}

TEST(StepAttraction, PullTruncatesTowardZero) {
    // d = 3 + 4 = 7: 10 * 3 / 7 = 4.28 and 10 * -4 / 7 = -5.71.
    OneParticle w(At(kAx - 3, kAy + 4));
    StepAttraction(w.field, w.canvas, kAx, kAy, false);
    EXPECT_EQ(w.p().vx, 4);
    EXPECT_EQ(w.p().vy, -5);
    // A velocity of -9 moves nothing: the remainder is dropped.
    OneParticle slow(At(kAx, kAy, -9, 9));
    StepAttraction(slow.field, slow.canvas, kAx, kAy, false);
    EXPECT_EQ(slow.p().x, kAx);
    EXPECT_EQ(slow.p().y, kAy);
}

TEST(StepAttraction, HeldSpeedLimitAppliesInsideTheSquareOnly) {
    // Each start lies within 3 pixels, so the held pull is 0 and the move is the
    // velocity alone; the limit is judged on the position after the move.
    struct Case { int32_t ox, oy, vx, vy; int32_t newOx, newOy; bool limited; };
    const Case cases[] = {
        {2, 0, 570, 0, 59, 0, true},      {2, 0, 580, 0, 60, 0, false},
        {-2, 0, -570, 0, -59, 0, true},   {-2, 0, -580, 0, -60, 0, false},
        {0, 2, 0, 570, 0, 59, true},      {0, -2, 0, -580, 0, -60, false},
        {1, 1, 580, 580, 59, 59, true},   {1, 1, 580, 590, 59, 60, false},
        {-1, 0, 250, 0, 24, 0, true},     {0, 1, -150, 101, -15, 11, true},
    };
    for (const Case& c : cases) {
        OneParticle w(At(kAx + c.ox, kAy + c.oy, c.vx, c.vy));
        StepAttraction(w.field, w.canvas, kAx, kAy, true);
        EXPECT_EQ(w.p().x, kAx + c.newOx) << c.ox << "," << c.oy;
        EXPECT_EQ(w.p().y, kAy + c.newOy) << c.ox << "," << c.oy;
        const int32_t wantVx = c.limited ? std::clamp(c.vx, -100, 100) : c.vx;
        const int32_t wantVy = c.limited ? std::clamp(c.vy, -100, 100) : c.vy;
        EXPECT_EQ(w.p().vx, wantVx) << c.ox << "," << c.oy;
        EXPECT_EQ(w.p().vy, wantVy) << c.ox << "," << c.oy;
        EXPECT_EQ(w.DrawnCount(), 1u);
    }
}

TEST(StepAttraction, NoSpeedLimitWithoutTheButton) {
    OneParticle w(At(kAx, kAy, 250, -250));
    StepAttraction(w.field, w.canvas, kAx, kAy, false);
    EXPECT_EQ(w.p().vx, 250);
    EXPECT_EQ(w.p().vy, -250);
}

TEST(StepAttraction, OffCanvasIsNeitherLimitedNorDrawn) {
    // Attractor in the bottom-left corner; the particle lands left of the canvas,
    // inside the square.
    OneParticle w(At(1, 0, -570, 0));
    StepAttraction(w.field, w.canvas, 0, 0, true);
    EXPECT_EQ(w.p().x, -56);
    EXPECT_EQ(w.p().vx, -570);
    EXPECT_EQ(w.DrawnCount(), 0u);
    // It keeps moving by the same rules and comes back under the pull alone.
    int frames = 0;
    while (w.p().x < 0 && frames < 1000) {
        StepAttraction(w.field, w.canvas, 0, 0, true);
        ++frames;
    }
    EXPECT_GE(w.p().x, 0);
    EXPECT_EQ(w.DrawnCount(), 1u);
}

TEST(StepAttraction, HighestIndexShowsOnASharedPixel) {
    World w(8, 8);
    for (size_t i = 0; i < w.particles.size(); ++i) {
        // Every particle sits at rest on the attractor, so all draw on (4, 4).
        const int32_t c = static_cast<int32_t>(i % 8), r = static_cast<int32_t>(i / 8);
        w.particles[i] = Particle{c, r, 4, 4, 0, 0, static_cast<int32_t>(i + 1)};
    }
    StepAttraction(w.field, w.canvas, 4, 4, false);
    EXPECT_EQ(w.Pixel(4, 4), 64u);
}

}  // namespace
