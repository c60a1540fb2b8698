#include <gtest/gtest.h>

#include <vector>

#include "scene_world.h"

namespace {

constexpr int32_t kColor = 0x00ABCDEF;

Particle Homing(int32_t homeX, int32_t homeY, int32_t x, int32_t y) {
    return Particle{homeX, homeY, x, y, 0, 0, kColor};
}

TEST(StepHoming, FreshFieldIsAllHomeAndDrawsThePicture) {
    World w(5, 4);
    for (size_t i = 0; i < w.pixels.size(); ++i) w.pixels[i] = 0x00010203u * static_cast<uint32_t>(i + 1);
    const std::vector<uint32_t> picture = w.pixels;
    BuildField(w.field, w.canvas);
    w.Clear();
    EXPECT_TRUE(StepHoming(w.field, w.canvas));
    EXPECT_EQ(w.pixels, picture);
}

TEST(StepHoming, OneParticleAwayKeepsAllHomeFalse) {
    World w(5, 4);
    BuildField(w.field, w.canvas);
    w.particles[7].x = 1000;
    EXPECT_FALSE(StepHoming(w.field, w.canvas));
}

// Passes until the particle counts as home, with the positions it took before.
struct Trip { std::vector<int32_t> xs; int passes = 0; };

Trip HomeAlongX(int32_t start, int32_t home) {
    OneParticle w(Homing(home, 50, start, 50));
    Trip trip;
    while (trip.passes < 200) {
        ++trip.passes;
        if (StepHoming(w.field, w.canvas)) break;
        trip.xs.push_back(w.p().x);
    }
    return trip;
}

TEST(StepHoming, FromAboveComesDownExactly) {
    const Trip trip = HomeAlongX(100, 0);
    const std::vector<int32_t> start(trip.xs.begin(), trip.xs.begin() + 4);
    EXPECT_EQ(start, (std::vector<int32_t>{90, 81, 72, 64}));
    EXPECT_EQ(trip.xs.size(), 28u);
    EXPECT_EQ(trip.xs.back(), 0);
    EXPECT_EQ(trip.passes, 29);
}

TEST(StepHoming, FromBelowStallsAtNinetyOne) {
    const Trip trip = HomeAlongX(0, 100);
    const std::vector<int32_t> start(trip.xs.begin(), trip.xs.begin() + 3);
    EXPECT_EQ(start, (std::vector<int32_t>{10, 19, 27}));
    EXPECT_EQ(trip.xs.size(), 27u);
    EXPECT_EQ(trip.xs.back(), 91);
    EXPECT_EQ(trip.passes, 28);
}

TEST(StepHoming, NegativeStartReachesAHomeOfZeroExactly) {
    const Trip trip = HomeAlongX(-100, 0);
    EXPECT_EQ(trip.xs.back(), 0);
    const Trip stalls = HomeAlongX(-100, 50);
    EXPECT_LT(stalls.xs.back(), 50);
    EXPECT_GE(stalls.xs.back(), 41);
}

TEST(StepHoming, StalledParticleSnapsHomeInTheSamePass) {
    OneParticle w(Homing(9, 50, 0, 50));
    EXPECT_TRUE(StepHoming(w.field, w.canvas));
    EXPECT_EQ(w.p().x, 9);
    EXPECT_EQ(w.p().y, 50);
    EXPECT_EQ(w.Pixel(9, 50), static_cast<uint32_t>(kColor));
}

TEST(StepHoming, StalledAxisWaitsForTheOther) {
    OneParticle w(Homing(100, 100, 91, 150));
    int passes = 0;
    while (!StepHoming(w.field, w.canvas)) {
        ++passes;
        ASSERT_EQ(w.p().x, 91);
        ASSERT_LT(passes, 100);
    }
    EXPECT_EQ(w.p().x, 100);
    EXPECT_EQ(w.p().y, 100);
}

TEST(StepHoming, LeavesVelocitiesUntouched) {
    World w(6, 6);
    BuildField(w.field, w.canvas);
    for (size_t i = 0; i < w.particles.size(); ++i) {
        w.particles[i].x = static_cast<int32_t>(i * 37) - 500;
        w.particles[i].vx = static_cast<int32_t>(i) - 17;
        w.particles[i].vy = 1000 - static_cast<int32_t>(i);
    }
    for (int pass = 0; pass < 40; ++pass) StepHoming(w.field, w.canvas);
    for (size_t i = 0; i < w.particles.size(); ++i) {
        EXPECT_EQ(w.particles[i].vx, static_cast<int32_t>(i) - 17);
        EXPECT_EQ(w.particles[i].vy, 1000 - static_cast<int32_t>(i));
    }
}

TEST(StepHoming, FarParticleIsDrawnOnlyOnceOnTheCanvas) {
    OneParticle w(Homing(10, 10, 5000, 10));
    while (w.p().x >= 200) {
        StepHoming(w.field, w.canvas);
        if (w.p().x >= 200) {
            for (uint32_t pixel : w.pixels) ASSERT_EQ(pixel, 0u);
        }
    }
    EXPECT_EQ(w.Pixel(w.p().x, 10), static_cast<uint32_t>(kColor));
}

TEST(StepHoming, HighestIndexShowsOnASharedPixel) {
    World w(4, 4);
    for (Particle& p : w.particles) p = Particle{0, 0, 0, 0, 0, 0, 7};
    // Particles 3 and 9 both land on (2, 2) this pass.
    w.particles[3] = Particle{2, 2, 2, 2, 0, 0, 33};
    w.particles[9] = Particle{2, 2, 2, 2, 0, 0, 99};
    StepHoming(w.field, w.canvas);
    EXPECT_EQ(w.Pixel(2, 2), 99u);
}

}  // namespace
