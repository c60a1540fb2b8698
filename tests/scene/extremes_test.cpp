// Extreme values: nothing may trap or be undefined. The sanitizer build turns
// any undefined operation here into a failure.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "scene_world.h"
#include "wrap_math.h"

namespace {

TEST(WrapMath, WrapsAsTwosComplement) {
    EXPECT_EQ(WrapAdd(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(WrapSub(INT32_MIN, 1), INT32_MAX);
    EXPECT_EQ(WrapMul(INT32_MAX, 10), -10);
    EXPECT_EQ(WrapMul(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(WrapAbs(INT32_MIN), INT32_MIN);
    EXPECT_EQ(WrapAbs(-7), 7);
    EXPECT_EQ(WrapDiv(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(WrapDiv(-7, 2), -3);
    EXPECT_EQ(WrapDiv(7, -2), -3);
    EXPECT_EQ(WrapDiv(INT32_MAX, -1), -INT32_MAX);
}

TEST(StepAttraction, DistanceThatWrapsToMinusOneDividesWithoutTrapping) {
    // dx = INT32_MIN and dy = INT32_MAX: |dx| + |dy| wraps to -1, and the pull
    // is the wrapped product divided by -1.
    World w(4, 4);
    w.particles[0] = Particle{0, 0, 0, 0, 0, 0, 1};
    w.field.count = 1;
    StepAttraction(w.field, w.canvas, INT32_MIN, INT32_MAX, false);
    EXPECT_EQ(w.particles[0].vx, 0);   // 10 * INT32_MIN wraps to 0
    EXPECT_EQ(w.particles[0].vy, 10);  // 10 * INT32_MAX wraps to -10
    EXPECT_EQ(w.particles[0].y, 1);
}

int32_t Extreme(std::mt19937& rng) {
    static const int32_t edges[] = {INT32_MIN, INT32_MIN + 1, INT32_MIN + 9, -1, 0, 1,
                                    INT32_MAX - 9, INT32_MAX - 1, INT32_MAX, 1 << 24, -(1 << 24)};
    switch (rng() % 4) {
        case 0: return edges[rng() % std::size(edges)];
        case 1: return static_cast<int32_t>(rng());
        case 2: return static_cast<int32_t>(rng() % 64) - 16;
        default: return static_cast<int32_t>(rng() % 2001) - 1000;
    }
}

TEST(Steps, RandomExtremeFieldsNeverTrapAndDrawOnlyOnTheCanvas) {
    std::mt19937 rng(20261218);
    for (int world = 0; world < 40; ++world) {
        const int32_t width = 1 + static_cast<int32_t>(rng() % 9);
        const int32_t height = 1 + static_cast<int32_t>(rng() % 7);
        World w(width, height);
        BuildField(w.field, w.canvas);
        for (Particle& p : w.particles) {
            p.x = Extreme(rng);
            p.y = Extreme(rng);
            p.vx = Extreme(rng);
            p.vy = Extreme(rng);
            p.color = static_cast<int32_t>(rng());
        }
        for (int frame = 0; frame < 60; ++frame) {
            FadeCanvas(w.canvas);
            if (rng() % 3 == 0) {
                StepHoming(w.field, w.canvas);
            } else {
                StepAttraction(w.field, w.canvas, Extreme(rng), Extreme(rng), rng() % 2 == 0);
            }
        }
        for (const Particle& p : w.particles) {
            EXPECT_GE(p.homeX, 0);
            EXPECT_LT(p.homeX, width);
        }
    }
}

}  // namespace
