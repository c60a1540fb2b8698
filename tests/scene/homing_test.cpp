// The homing step's rules, by hand, on every kernel set. Each case particle
// sits at each spot in turn of a field whose other particles sit at home in
// the top-right corner: they count as home in every pass and draw in black.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "kernel_suite.h"

namespace {

constexpr uint32_t kColor = 0x00ABCDEF;
constexpr Particle kFiller = {199, 199, 199, 199, 0, 0, 0};

Particle Homeward(int32_t homeX, int32_t homeY, int32_t x, int32_t y) {
    return Particle{homeX, homeY, x, y, 0, 0, static_cast<int32_t>(kColor)};
}

// The case at one spot of a 200 x 200 world, among fillers at home.
struct Spots : SpotWorld {
    Spots(size_t at, const Particle& testCase) : SpotWorld(200, 200, at, testCase, kFiller) {}
};

using Homing = KernelSet;

TEST_P(Homing, FreshFieldIsAllHomeAndDrawsThePicture) {
    FencedWorld w(5, 4, 20);
    uint32_t value = 0x00010203u;
    for (uint32_t& pixel : w) pixel = value += 0x00010203u;
    const std::vector<uint32_t> picture = w.Picture();
    BuildField(w.field, w.canvas);
    for (int pass = 0; pass < 2; ++pass) {
        w.ClearCanvas();
        EXPECT_TRUE(Home(w.field, w.canvas)) << "pass " << pass;
        EXPECT_EQ(w.Picture(), picture) << "pass " << pass;
    }
    EXPECT_TRUE(w.FencesIntact());
}

TEST_P(Homing, OneParticleAwayKeepsAllHomeFalse) {
    // At every index of the field, two groups of eight lanes and a tail of
    // three, away from home (50, 50) along either axis, on either side.
    const std::pair<int32_t, int32_t> aways[] = {{1000, 50}, {-3, 50}, {50, 90}, {50, 10}};
    for (size_t spot = 0; spot < kSpotCount; ++spot) {
        for (auto [x, y] : aways) {
            Spots w(spot, Homeward(50, 50, x, y));
            EXPECT_FALSE(Home(w.field, w.canvas)) << "spot " << spot << " at " << x << "," << y;
            w.Case() = Homeward(50, 50, 50, 50);
            EXPECT_TRUE(Home(w.field, w.canvas)) << "spot " << spot << " back from " << x << "," << y;
        }
    }
}

// The coordinates a particle takes along one axis until it counts as home,
// and the number of passes that takes.
struct Trip {
    std::vector<int32_t> moves;
    int passes = 0;
};

Trip HomeAlong(const SceneKernels& kernels, size_t spot, bool alongX, int32_t start, int32_t home) {
    Spots w(spot, alongX ? Homeward(home, 50, start, 50) : Homeward(50, home, 50, start));
    Trip trip;
    while (trip.passes < 200) {
        ++trip.passes;
        const bool allHome = kernels.stepHoming(w.field, w.canvas);
        EXPECT_TRUE(w.Holds(w.Case())) << "pass " << trip.passes;
        if (allHome) break;
        trip.moves.push_back(alongX ? w.Case().x : w.Case().y);
    }
    const Particle atHome = alongX ? Homeward(home, 50, home, 50) : Homeward(50, home, 50, home);
    EXPECT_TRUE(w.Holds(atHome));
    return trip;
}

TEST_P(Homing, TripsAlongEitherAxis) {
    // From above it comes down onto home exactly and counts in the next pass;
    // from below it stalls short of home and snaps there in the pass after.
    struct Case { int32_t start, home; std::vector<int32_t> moves; int passes; };
    const Case cases[] = {
        {100, 0, {90, 81, 72, 64, 57, 51, 45, 40, 36, 32, 28, 25, 22, 19,
                  17, 15, 13, 11, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 29},
        {0, 100, {10, 19, 27, 34, 40, 46, 51, 55, 59, 63, 66, 69, 72, 74,
                  76, 78, 80, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91}, 28},
        // A negative sum truncates toward zero: a home of 0 is reached exactly.
        {-100, 0, {-90, -81, -72, -64, -57, -51, -45, -40, -36, -32, -28, -25, -22, -19,
                   -17, -15, -13, -11, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0}, 29},
        {-100, 50, {-85, -71, -58, -47, -37, -28, -20, -13, -6, 0, 5, 9, 13, 16, 19,
                    22, 24, 26, 28, 30, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41}, 31},
    };
    for (size_t spot : kCaseSpots) {
        for (bool alongX : {true, false}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(::testing::Message() << "spot " << spot << (alongX ? ", x" : ", y") << " from "
                                                  << c.start << " to " << c.home);
                const Trip trip = HomeAlong(Set(), spot, alongX, c.start, c.home);
                EXPECT_EQ(trip.moves, c.moves);
                EXPECT_EQ(trip.passes, c.passes);
            }
        }
    }
}

TEST_P(Homing, StalledParticleSnapsHomeInTheSamePass) {
    for (size_t spot : kCaseSpots) {
        for (bool alongX : {true, false}) {
            Spots w(spot, alongX ? Homeward(9, 50, 0, 50) : Homeward(50, 9, 50, 0));
            EXPECT_TRUE(Home(w.field, w.canvas));
            const Particle atHome = alongX ? Homeward(9, 50, 9, 50) : Homeward(50, 9, 50, 9);
            EXPECT_TRUE(w.Holds(atHome));
            EXPECT_TRUE(w.ShowsOnly(atHome.x, atHome.y, kColor)) << "spot " << spot;
        }
    }
}

TEST_P(Homing, StalledAxisWaitsForTheOther) {
    // x has stalled at 91; y comes down from 150 in 22 moves, and in the 23rd
    // pass both stop changing and the particle jumps home.
    for (size_t spot : kCaseSpots) {
        Spots w(spot, Homeward(100, 100, 91, 150));
        for (int pass = 1; pass <= 22; ++pass) {
            ASSERT_FALSE(Home(w.field, w.canvas)) << "spot " << spot << ", pass " << pass;
            ASSERT_EQ(w.Case().x, 91) << "spot " << spot << ", pass " << pass;
        }
        EXPECT_TRUE(w.Holds(Homeward(100, 100, 91, 100)));
        EXPECT_TRUE(Home(w.field, w.canvas));
        EXPECT_TRUE(w.Holds(Homeward(100, 100, 100, 100)));
    }
}

TEST_P(Homing, LeavesVelocitiesHomesAndColorsUntouched) {
    // 36 particles: four groups of eight and a tail of four.
    FencedWorld w(6, 6, 36);
    BuildField(w.field, w.canvas);
    for (size_t i = 0; i < w.field.count; ++i) {
        w.At(i).x = static_cast<int32_t>(i * 37) - 500;
        w.At(i).vx = static_cast<int32_t>(i) - 17;
        w.At(i).vy = 1000 - static_cast<int32_t>(i);
        w.At(i).color = static_cast<int32_t>(i * 0x01010101u);
    }
    for (int pass = 0; pass < 40; ++pass) Home(w.field, w.canvas);
    for (size_t i = 0; i < w.field.count; ++i) {
        const Particle& p = w.At(i);
        EXPECT_EQ(p.homeX, static_cast<int32_t>(i % 6)) << i;
        EXPECT_EQ(p.homeY, static_cast<int32_t>(i / 6)) << i;
        EXPECT_EQ(p.vx, static_cast<int32_t>(i) - 17) << i;
        EXPECT_EQ(p.vy, 1000 - static_cast<int32_t>(i)) << i;
        EXPECT_EQ(p.color, static_cast<int32_t>(i * 0x01010101u)) << i;
    }
    EXPECT_TRUE(w.FencesIntact());
}

TEST_P(Homing, FarParticleIsDrawnOnceItEntersTheCanvas) {
    // From x = 5000 towards 10: off the 200-pixel canvas for 30 passes, then at 196.
    for (size_t spot : kCaseSpots) {
        Spots w(spot, Homeward(10, 10, 5000, 10));
        for (int pass = 1; pass <= 30; ++pass) {
            w.ClearCanvas();
            ASSERT_FALSE(Home(w.field, w.canvas));
            ASSERT_TRUE(w.ShowsNothing()) << "spot " << spot << ", pass " << pass << ", at " << w.Case().x;
        }
        EXPECT_TRUE(w.Holds(Homeward(10, 10, 217, 10)));
        Home(w.field, w.canvas);
        EXPECT_TRUE(w.Holds(Homeward(10, 10, 196, 10)));
        EXPECT_TRUE(w.ShowsOnly(196, 10, kColor)) << "spot " << spot;
    }
}

TEST_P(Homing, HighestIndexShowsOnASharedPixel) {
    // Particles 3, 9 and 17 sit at home on (2, 2), and 12 comes down onto it
    // from (3, 2) in this pass; the others sit at home on (0, 0).
    for (size_t count : {size_t{19}, size_t{16}}) {
        FencedWorld w(4, 4, count);
        for (size_t i = 0; i < count; ++i) w.At(i) = Particle{0, 0, 0, 0, 0, 0, 7};
        w.At(3) = Particle{2, 2, 2, 2, 0, 0, 33};
        w.At(9) = Particle{2, 2, 2, 2, 0, 0, 99};
        w.At(12) = Particle{2, 2, 3, 2, 0, 0, 120};
        if (count > 17) w.At(17) = Particle{2, 2, 2, 2, 0, 0, 170};
        EXPECT_FALSE(Home(w.field, w.canvas));
        EXPECT_EQ(w.Pixel(2, 2), count > 17 ? 170u : 120u) << count << " particles";
        EXPECT_EQ(w.Pixel(0, 0), 7u);
        EXPECT_EQ(w.DrawnCount(), 2u);
    }
}

TEST_P(Homing, SettledStretchesRedrawThePictureAtEveryAlignment) {
    // 61 x 50: 381 groups of eight and a tail of two, long enough for the
    // stretches of settled groups that a vector set draws in whole lines, with
    // the canvas on a 32-byte boundary and off it by every whole pixel.
    constexpr int32_t kWidth = 61;
    constexpr int32_t kHeight = 50;
    for (size_t offset = 0; offset < 8; ++offset) {
        FencedWorld w(kWidth, kHeight, kWidth * kHeight, offset);
        uint32_t value = 0x00F0E0D0u;
        for (uint32_t& pixel : w) pixel = value += 0x00030507u;
        const std::vector<uint32_t> picture = w.Picture();
        BuildField(w.field, w.canvas);
        w.ClearCanvas();
        EXPECT_TRUE(Home(w.field, w.canvas)) << "offset " << offset;
        EXPECT_EQ(w.Picture(), picture) << "offset " << offset;

        // Particle 1000, home (24, 16), a tenth of the way back from (4, 16):
        // drawn at (6, 16), over the picture's pixel 982, and not on its home,
        // in the middle of the stretch.
        w.At(1000).x = 4;
        std::vector<uint32_t> expected = picture;
        expected[16 * kWidth + 6] = picture[1000];
        expected[1000] = 0;
        w.ClearCanvas();
        EXPECT_FALSE(Home(w.field, w.canvas)) << "offset " << offset;
        EXPECT_EQ(w.At(1000).x, 6) << "offset " << offset;
        EXPECT_EQ(w.Picture(), expected) << "offset " << offset;
        EXPECT_TRUE(w.FencesIntact()) << "offset " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, Homing, ::testing::ValuesIn(TestedSets()), SetName);

}  // namespace
