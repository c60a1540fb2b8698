#include <gtest/gtest.h>

#include "scene_world.h"

namespace {

constexpr uint32_t kRed = 0x00FF0000;  // blue, green, red, fourth byte in memory order

TEST(BuildField, PutsEveryParticleAtRestOnItsHomePixel) {
    World world(4, 3);
    for (size_t i = 0; i < world.pixels.size(); ++i) world.pixels[i] = 0x01020300u + static_cast<uint32_t>(i);
    // Top-left pixel of the screen is the first pixel of the last memory row.
    world.Pixel(0, 2) = kRed;

    BuildField(world.field, world.canvas);

    ASSERT_EQ(world.field.count, 12u);
    EXPECT_EQ(static_cast<uint32_t>(world.particles[2 * 4].color), kRed);
    EXPECT_EQ(static_cast<uint32_t>(world.particles[0].color), world.Pixel(0, 0));
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 4; ++c) {
            const Particle& p = world.particles[static_cast<size_t>(r * 4 + c)];
            EXPECT_EQ(p.homeX, c);
            EXPECT_EQ(p.homeY, r);
            EXPECT_EQ(p.x, c);
            EXPECT_EQ(p.y, r);
            EXPECT_EQ(p.vx, 0);
            EXPECT_EQ(p.vy, 0);
            EXPECT_EQ(static_cast<uint32_t>(p.color), world.Pixel(c, r));
        }
    }
}

TEST(BuildField, CopiesTheFourthByteUnchanged) {
    World world(1, 1);
    world.pixels[0] = 0xFFFFFFFFu;
    BuildField(world.field, world.canvas);
    EXPECT_EQ(world.particles[0].color, -1);
}

TEST(PlotParticle, DrawsOnlyOnTheCanvas) {
    struct Case { int32_t x, y; bool drawn; };
    const Case cases[] = {
        {0, 0, true}, {3, 2, true}, {2, 1, true},
        {-1, 0, false}, {4, 0, false},  // x = width lands on the next row's memory
        {0, -1, false}, {0, 3, false},  // y = height lies past the memory
        {-1, 1, false}, {4, 1, false},
        {INT32_MIN, INT32_MIN, false}, {INT32_MAX, INT32_MAX, false},
    };
    for (const Case& c : cases) {
        World world(4, 3);
        Particle p{0, 0, c.x, c.y, 0, 0, static_cast<int32_t>(kRed)};
        PlotParticle(world.canvas, p);
        size_t written = 0;
        for (uint32_t pixel : world.pixels) written += pixel != 0;
        if (c.drawn) {
            EXPECT_EQ(written, 1u) << c.x << "," << c.y;
            EXPECT_EQ(world.Pixel(c.x, c.y), kRed) << c.x << "," << c.y;
        } else {
            EXPECT_EQ(written, 0u) << c.x << "," << c.y;
        }
    }
}

uint8_t FadeOnce(uint8_t b) {
    World world(1, 1);
    world.pixels[0] = b;
    FadeCanvas(world.canvas);
    return static_cast<uint8_t>(world.pixels[0]);
}

TEST(FadeCanvas, BrightByteTurnsBlackIn26Fades) {
    const int expected[] = {255, 221, 192, 168, 147, 127, 109, 94, 81, 70, 60, 52, 45, 38,
                            32,  28,  24,  21,  17,  14,  11,  8,  7,  4,  3,  1,  0};
    uint8_t b = 255;
    for (size_t i = 1; i < std::size(expected); ++i) {
        b = FadeOnce(b);
        EXPECT_EQ(b, expected[i]) << "after fade " << i;
    }
}

TEST(FadeCanvas, SmallValues) {
    const std::pair<uint8_t, uint8_t> cases[] = {{8, 7}, {4, 3}, {3, 1}, {2, 1}, {1, 0}, {0, 0}};
    for (auto [before, after] : cases) EXPECT_EQ(FadeOnce(before), after) << int(before);
}

TEST(FadeCanvas, FadesEveryByteOfEveryPixelIndependently) {
    World world(3, 2);
    for (uint32_t& pixel : world.pixels) pixel = 0xFF080100u;  // fourth byte 255, red 8, green 1, blue 0
    FadeCanvas(world.canvas);
    for (uint32_t pixel : world.pixels) EXPECT_EQ(pixel, 0xDD070000u);
}

TEST(FadeCanvas, BlackStaysBlackAndWhiteFadesOutIn26) {
    World black(5, 3);
    FadeCanvas(black.canvas);
    for (uint32_t pixel : black.pixels) EXPECT_EQ(pixel, 0u);

    World white(5, 3);
    for (uint32_t& pixel : white.pixels) pixel = 0xFFFFFFFFu;
    for (int i = 0; i < 25; ++i) FadeCanvas(white.canvas);
    for (uint32_t pixel : white.pixels) EXPECT_EQ(pixel, 0x01010101u);
    FadeCanvas(white.canvas);
    for (uint32_t pixel : white.pixels) EXPECT_EQ(pixel, 0u);
}

}  // namespace
