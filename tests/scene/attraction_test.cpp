// The attraction step's rules, by hand, on every kernel set. Each case
// particle sits at each spot in turn of a field whose other particles rest on
// the attractor: those get no pull, never move, and draw in black.
#include <gtest/gtest.h>

#include "kernel_suite.h"

namespace {

constexpr int32_t kAx = 100;
constexpr int32_t kAy = 100;
constexpr uint32_t kColor = 0x00123456;

Particle At(int32_t x, int32_t y, int32_t vx = 0, int32_t vy = 0) {
    return Particle{0, 0, x, y, vx, vy, static_cast<int32_t>(kColor)};
}

// Rests on the attractor (ax, ay) and stays there.
Particle Filler(int32_t ax = kAx, int32_t ay = kAy) {
    return Particle{3, 4, ax, ay, 0, 0, 0};
}

// The case at one spot of a 200 x 200 world, among fillers on the attractor.
struct Spots : SpotWorld {
    Spots(size_t at, const Particle& testCase, int32_t ax = kAx, int32_t ay = kAy)
        : SpotWorld(200, 200, at, testCase, Filler(ax, ay)) {}
};

using Attraction = KernelSet;

TEST_P(Attraction, OnTheAttractorKeepsItsVelocityAndMovesByIt) {
    for (size_t spot : kCaseSpots) {
        for (bool held : {false, true}) {
            Spots w(spot, At(kAx, kAy, 37, -25));
            Attract(w.field, w.canvas, kAx, kAy, held);
            EXPECT_TRUE(w.Holds(At(kAx + 3, kAy - 2, 37, -25))) << "held " << held;
            EXPECT_TRUE(w.ShowsOnly(kAx + 3, kAy - 2, kColor)) << "spot " << spot;
        }
    }
}

TEST_P(Attraction, HeldWithinThreePixelsGetsNoPull) {
    const std::pair<int32_t, int32_t> offsets[] = {{1, 0},   {0, -2}, {-3, 0}, {2, 1},
                                                   {-1, -2}, {3, 0},  {0, 3}};
    // Four pixels away the quartered distance is 1 and the pull is full: the
    // particle lands on the attractor.
    struct Case { int32_t ox, oy, vx, vy; };
    const Case fourAway[] = {{-4, 0, 40, 0}, {4, 0, -40, 0}, {0, -4, 0, 40}, {0, 4, 0, -40}};
    for (size_t spot : kCaseSpots) {
        for (auto [ox, oy] : offsets) {
            Spots w(spot, At(kAx + ox, kAy + oy, 4, -4));
            Attract(w.field, w.canvas, kAx, kAy, true);
            EXPECT_TRUE(w.Holds(At(kAx + ox, kAy + oy, 4, -4))) << ox << "," << oy;
        }
        for (const Case& c : fourAway) {
            Spots w(spot, At(kAx + c.ox, kAy + c.oy));
            Attract(w.field, w.canvas, kAx, kAy, true);
            EXPECT_TRUE(w.Holds(At(kAx, kAy, c.vx, c.vy))) << c.ox << "," << c.oy;
        }
    }
}

TEST_P(Attraction, FirstFramesFromRest) {
    for (size_t spot : kCaseSpots) {
        // Straight left: vx 10 and one pixel in the first frame.
        Spots left(spot, At(kAx - 50, kAy));
        Attract(left.field, left.canvas, kAx, kAy, false);
        EXPECT_TRUE(left.Holds(At(kAx - 49, kAy, 10, 0)));

        // Diagonal: 5 on each axis, too slow to move until the velocity reaches 10.
        Spots diagonal(spot, At(kAx - 30, kAy - 30));
        Attract(diagonal.field, diagonal.canvas, kAx, kAy, false);
        EXPECT_TRUE(diagonal.Holds(At(kAx - 30, kAy - 30, 5, 5)));
        Attract(diagonal.field, diagonal.canvas, kAx, kAy, false);
        EXPECT_TRUE(diagonal.Holds(At(kAx - 29, kAy - 29, 10, 10)));
    }
}

TEST_P(Attraction, PullAndMoveTruncateTowardZero) {
    for (size_t spot : kCaseSpots) {
        // d = 3 + 4 = 7: 10 * 3 / 7 = 4.28 and 10 * -4 / 7 = -5.71.
        Spots w(spot, At(kAx - 3, kAy + 4));
        Attract(w.field, w.canvas, kAx, kAy, false);
        EXPECT_TRUE(w.Holds(At(kAx - 3, kAy + 4, 4, -5)));
        // Velocities of -9 and 9 move nothing: the remainder is dropped.
        Spots slow(spot, At(kAx, kAy, -9, 9));
        Attract(slow.field, slow.canvas, kAx, kAy, false);
        EXPECT_TRUE(slow.Holds(At(kAx, kAy, -9, 9)));
    }
}

TEST_P(Attraction, HeldSpeedLimitAppliesInsideTheSquareOnly) {
    // Each start lies within 3 pixels, so the held pull is 0 and the move is the
    // velocity alone; the limit is judged on the position after the move, with
    // strict comparisons: 59 pixels off is inside, 60 is not.
    struct Case { int32_t ox, oy, vx, vy; int32_t newOx, newOy, wantVx, wantVy; };
    const Case cases[] = {
        {2, 0, 570, 0, 59, 0, 100, 0},         {2, 0, 580, 0, 60, 0, 580, 0},
        {-2, 0, -570, 0, -59, 0, -100, 0},     {-2, 0, -580, 0, -60, 0, -580, 0},
        {0, 2, 0, 570, 0, 59, 0, 100},         {0, 2, 0, 580, 0, 60, 0, 580},
        {0, -2, 0, -570, 0, -59, 0, -100},     {0, -2, 0, -580, 0, -60, 0, -580},
        {1, 1, 580, 580, 59, 59, 100, 100},    {1, 1, 580, 590, 59, 60, 580, 590},
        {1, 1, 590, 580, 60, 59, 590, 580},    {-1, -1, -580, -580, -59, -59, -100, -100},
        {-1, 1, -590, 580, -60, 59, -590, 580}, {1, -1, 580, -590, 59, -60, 580, -590},
        {-1, 0, 250, 0, 24, 0, 100, 0},        {0, 1, -150, 101, -15, 11, -100, 100},
        {0, 0, 101, -101, 10, -10, 100, -100}, {0, 0, 100, -100, 10, -10, 100, -100},
        {0, 0, 99, -99, 9, -9, 99, -99},
    };
    for (size_t spot : kCaseSpots) {
        for (const Case& c : cases) {
            Spots w(spot, At(kAx + c.ox, kAy + c.oy, c.vx, c.vy));
            Attract(w.field, w.canvas, kAx, kAy, true);
            EXPECT_TRUE(w.Holds(At(kAx + c.newOx, kAy + c.newOy, c.wantVx, c.wantVy)))
                << c.ox << "," << c.oy << " moving " << c.vx << "," << c.vy;
            EXPECT_TRUE(w.ShowsOnly(kAx + c.newOx, kAy + c.newOy, kColor)) << "spot " << spot;
        }
    }
}

TEST_P(Attraction, NoSpeedLimitWithoutTheButton) {
    for (size_t spot : kCaseSpots) {
        Spots w(spot, At(kAx, kAy, 250, -250));
        Attract(w.field, w.canvas, kAx, kAy, false);
        EXPECT_TRUE(w.Holds(At(kAx + 25, kAy - 25, 250, -250)));
    }
}

TEST_P(Attraction, OffCanvasIsNeitherLimitedNorDrawnUntilItComesBack) {
    // Attractor in the bottom-left corner: the particle lands left of the
    // canvas, inside the square, swings back under the pull alone, and is
    // limited in the frame it lands on the canvas again.
    for (size_t spot : kCaseSpots) {
        Spots w(spot, At(1, 0, -570, 0), 0, 0);
        Attract(w.field, w.canvas, 0, 0, true);
        EXPECT_TRUE(w.Holds(At(-56, 0, -570, 0)));
        for (int frame = 2; frame <= 29; ++frame) {
            w.ClearCanvas();
            Attract(w.field, w.canvas, 0, 0, true);
            ASSERT_LT(w.Case().x, 0) << "spot " << spot << ", frame " << frame;
            ASSERT_TRUE(w.ShowsNothing()) << "spot " << spot << ", frame " << frame;
        }
        EXPECT_TRUE(w.Holds(At(-28, 0, 551, 0)));
        Attract(w.field, w.canvas, 0, 0, true);
        EXPECT_TRUE(w.Holds(At(31, 0, 100, 0)));
        EXPECT_TRUE(w.ShowsOnly(31, 0, kColor)) << "spot " << spot;
    }
}

TEST_P(Attraction, HighestIndexShowsOnASharedPixel) {
    // 19 particles at rest on the attractor, all drawn on (4, 4): the last one,
    // in the tail, shows. Then the same without the tail: the last of a group.
    for (size_t count : {size_t{19}, size_t{16}}) {
        FencedWorld w(8, 8, count);
        for (size_t i = 0; i < count; ++i) w.At(i) = Particle{0, 0, 4, 4, 0, 0, static_cast<int32_t>(i + 1)};
        Attract(w.field, w.canvas, 4, 4, false);
        EXPECT_TRUE(w.ShowsOnly(4, 4, static_cast<uint32_t>(count))) << count << " particles";
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, Attraction, ::testing::ValuesIn(TestedSets()), SetName);

}  // namespace
