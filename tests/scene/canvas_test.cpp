// The canvas and the field: building, plotting and fading, the last two on
// every kernel set.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <iterator>

#include "kernel_suite.h"

namespace {

constexpr uint32_t kRed = 0x00FF0000;  // blue, green, red, fourth byte in memory order

TEST(BuildField, PutsEveryParticleAtRestOnItsHomePixel) {
    FencedWorld world(4, 3, 12);
    uint32_t value = 0x01020300u;
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 4; ++c) world.Pixel(c, r) = value++;
    }
    // The top-left pixel of the screen is the first pixel of the last memory row.
    world.Pixel(0, 2) = kRed;
    world.Pixel(3, 1) = 0xFFFFFFFFu;  // the fourth byte is copied too

    BuildField(world.field, world.canvas);

    ASSERT_EQ(world.field.count, 12u);
    EXPECT_EQ(static_cast<uint32_t>(world.At(2 * 4).color), kRed);
    EXPECT_EQ(world.At(0).color, 0x01020300);
    EXPECT_EQ(world.At(7).color, -1);
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 4; ++c) {
            const Particle& p = world.At(static_cast<size_t>(r * 4 + c));
            const Particle want{c, r, c, r, 0, 0, static_cast<int32_t>(world.Pixel(c, r))};
            EXPECT_EQ(std::memcmp(&p, &want, sizeof p), 0) << "particle (" << c << ", " << r << ")";
        }
    }
    EXPECT_TRUE(world.FencesIntact());
}

// Points around a 4 x 3 canvas, and whether a particle there is drawn.
struct PlotCase { int32_t x, y; bool drawn; };
const PlotCase kPlotCases[] = {
    {0, 0, true}, {3, 2, true}, {2, 1, true}, {3, 0, true}, {0, 2, true},
    {-1, 0, false}, {4, 0, false},  // x = width lands on the next row's memory
    {0, -1, false}, {0, 3, false},  // y = -1 lies before the memory, y = height past it
    {-1, 1, false}, {4, 1, false},
    {4, 2, false},                  // one past the last pixel
    {3, -1, false}, {-1, 3, false},
    {INT32_MIN, 0, false}, {0, INT32_MIN, false}, {INT32_MAX, 0, false}, {0, INT32_MAX, false},
    {INT32_MIN, INT32_MIN, false}, {INT32_MAX, INT32_MAX, false},
};

TEST(PlotParticle, DrawsOnlyOnTheCanvas) {
    for (const PlotCase& c : kPlotCases) {
        FencedWorld world(4, 3, 1);
        PlotParticle(world.canvas, Particle{0, 0, c.x, c.y, 0, 0, static_cast<int32_t>(kRed)});
        EXPECT_TRUE(c.drawn ? world.ShowsOnly(c.x, c.y, kRed) : world.ShowsNothing()) << c.x << "," << c.y;
    }
}

using Plotting = KernelSet;

// Both steps draw by the same rule: every particle of a field (two groups of
// eight and a tail) resting on one point, by the attraction at that point,
// with and without the button, and by the homing there. On the canvas the
// last particle shows; off it nothing is written.
TEST_P(Plotting, StepsDrawOnlyOnTheCanvasAndTheLastParticleShows) {
    for (const PlotCase& c : kPlotCases) {
        for (int step = 0; step < 3; ++step) {
            FencedWorld world(4, 3, kSpotCount);
            for (size_t i = 0; i < kSpotCount; ++i) {
                world.At(i) = Particle{c.x, c.y, c.x, c.y, 0, 0, static_cast<int32_t>(kRed + i)};
            }
            if (step == 2) {
                EXPECT_TRUE(Home(world.field, world.canvas));
            } else {
                Attract(world.field, world.canvas, c.x, c.y, step == 1);
            }
            const char* name = step == 2 ? "homing" : step == 1 ? "held attraction" : "attraction";
            const uint32_t last = kRed + kSpotCount - 1;
            EXPECT_TRUE(c.drawn ? world.ShowsOnly(c.x, c.y, last) : world.ShowsNothing())
                << name << " at " << c.x << "," << c.y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, Plotting, ::testing::ValuesIn(TestedSets()), SetName);

using Fading = KernelSet;

// The fade of canvas.h, byte by byte: the run a bright byte takes to black,
// each value followed by what one fade makes of it.
constexpr uint8_t kBrightFade[] = {255, 221, 192, 168, 147, 127, 109, 94, 81, 70, 60, 52, 45, 38,
                                   32,  28,  24,  21,  17,  14,  11,  8,  7,  4,  3,  1,  0};
struct BytePair { uint8_t before, after; };
std::vector<BytePair> FadePairs() {
    std::vector<BytePair> pairs;
    for (size_t i = 0; i + 1 < std::size(kBrightFade); ++i) {
        pairs.push_back({kBrightFade[i], kBrightFade[i + 1]});
    }
    pairs.push_back({2, 1});  // the one small value the bright run skips
    pairs.push_back({0, 0});
    return pairs;
}

// Canvases of 55 pixels, three lines of 16 for a vector set and a tail of 7,
// and of 851, more than a vector set fetches ahead.
struct FadeSize { int32_t width, height; };
constexpr FadeSize kFadeSizes[] = {{11, 5}, {37, 23}};

TEST_P(Fading, EveryByteOfEveryPixelFadesByTheRule) {
    // Byte k of pixel i holds pair (i + 7k + shift): across the shifts, every
    // pair passes through every byte place, in the lines and in the tail.
    const std::vector<BytePair> pairs = FadePairs();
    for (const FadeSize& size : kFadeSizes) {
        for (size_t shift = 0; shift < pairs.size(); shift += 7) {
            FencedWorld world(size.width, size.height, 0);
            const auto pairAt = [&](size_t i, size_t k) { return pairs[(i + 7 * k + shift) % pairs.size()]; };
            size_t i = 0;
            for (uint32_t& pixel : world) {
                for (size_t k = 0; k < 4; ++k) pixel |= uint32_t{pairAt(i, k).before} << (8 * k);
                ++i;
            }
            Fade(world.canvas);
            i = 0;
            for (const uint32_t pixel : world) {
                for (size_t k = 0; k < 4; ++k) {
                    ASSERT_EQ((pixel >> (8 * k)) & 0xFFu, pairAt(i, k).after)
                        << size.width << " x " << size.height << ", pixel " << i << ", byte " << k << " was "
                        << int{pairAt(i, k).before};
                }
                ++i;
            }
            EXPECT_TRUE(world.FencesIntact()) << size.width << " x " << size.height;
        }
    }
}

TEST_P(Fading, BlackStaysBlackAndWhiteFadesOutIn26) {
    for (const FadeSize& size : kFadeSizes) {
        FencedWorld black(size.width, size.height, 0);
        Fade(black.canvas);
        EXPECT_TRUE(black.ShowsNothing());

        FencedWorld white(size.width, size.height, 0);
        for (uint32_t& pixel : white) pixel = 0xFFFFFFFFu;
        for (int i = 0; i < 25; ++i) Fade(white.canvas);
        for (const uint32_t pixel : white) {
            ASSERT_EQ(pixel, 0x01010101u) << size.width << " x " << size.height;
        }
        Fade(white.canvas);
        EXPECT_TRUE(white.ShowsNothing());
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, Fading, ::testing::ValuesIn(TestedSets()), SetName);

}  // namespace
