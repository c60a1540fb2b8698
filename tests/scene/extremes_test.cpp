// Extreme values and sizes, on every kernel set: nothing may trap or be
// undefined (the sanitizer build turns any undefined operation into a
// failure), and the rules hold where sums and products wrap.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "kernel_suite.h"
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

using Extremes = KernelSet;

TEST_P(Extremes, DistanceThatWrapsToMinusOneDividesWithoutTrapping) {
    // From (0, 0) to (INT32_MIN, INT32_MAX): |dx| + |dy| wraps to -1. Free,
    // the pull is the wrapped product divided by -1: 10 * INT32_MIN wraps to
    // 0, 10 * INT32_MAX to -10. Held, -1 / 4 is 0 and there is no pull. The
    // fillers rest on the attractor, far off the canvas.
    const Particle filler{1, 1, INT32_MIN, INT32_MAX, 0, 0, 5};
    const Particle atOrigin{0, 0, 0, 0, 0, 0, 9};
    for (size_t spot : kCaseSpots) {
        for (bool held : {false, true}) {
            SpotWorld w(4, 4, spot, atOrigin, filler);
            Attract(w.field, w.canvas, INT32_MIN, INT32_MAX, held);
            const Particle want = held ? atOrigin : Particle{0, 0, 0, 1, 0, 10, 9};
            EXPECT_TRUE(w.Holds(want)) << "held " << held;
            EXPECT_TRUE(w.ShowsOnly(want.x, want.y, 9u)) << "spot " << spot;
        }
    }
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

TEST_P(Extremes, RandomExtremeFieldsDrawOnlyWhereTheyAreAndKeepHomesAndColors) {
    // After every step on a black canvas, the canvas is the field drawn at its
    // new positions and nothing else; no step writes a home or a colour, and
    // the homing writes no velocity.
    std::mt19937 rng(20261218);
    for (int world = 0; world < 40; ++world) {
        const int32_t width = 1 + static_cast<int32_t>(rng() % 9);
        const int32_t height = 1 + static_cast<int32_t>(rng() % 7);
        FencedWorld w(width, height, static_cast<size_t>(width * height));
        for (size_t i = 0; i < w.field.count; ++i) {
            Particle& p = w.At(i);
            p = Particle{Extreme(rng), Extreme(rng), Extreme(rng), Extreme(rng),
                         Extreme(rng), Extreme(rng), static_cast<int32_t>(rng())};
        }
        const std::vector<Particle> start(w.field.particles, w.field.particles + w.field.count);
        for (int frame = 0; frame < 60; ++frame) {
            const std::vector<Particle> before(w.field.particles, w.field.particles + w.field.count);
            const bool homing = rng() % 3 == 0;
            w.ClearCanvas();
            if (homing) {
                Home(w.field, w.canvas);
            } else {
                Attract(w.field, w.canvas, Extreme(rng), Extreme(rng), rng() % 2 == 0);
            }
            ASSERT_TRUE(ShowsTheField(w)) << "world " << world << ", frame " << frame;
            for (size_t i = 0; i < w.field.count; ++i) {
                const Particle& p = w.At(i);
                ASSERT_EQ(p.homeX, start[i].homeX) << "particle " << i;
                ASSERT_EQ(p.homeY, start[i].homeY) << "particle " << i;
                ASSERT_EQ(p.color, start[i].color) << "particle " << i;
                if (homing) {
                    ASSERT_EQ(p.vx, before[i].vx) << "particle " << i;
                    ASSERT_EQ(p.vy, before[i].vy) << "particle " << i;
                }
            }
        }
    }
}

#if defined(__linux__)
// A canvas of 65536 x 65537 pixels, more than 2^32: 16 GiB of address space,
// of which only the two lowest rows and the top row have memory behind them.
struct HugeCanvas {
    static constexpr int32_t kWidth = 65536;
    static constexpr int32_t kHeight = 65537;
    static constexpr size_t kRowBytes = size_t{kWidth} * 4;
    size_t bytes = size_t{kRowBytes} * kHeight;
    void* base = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    Canvas canvas{kWidth, kHeight, static_cast<uint32_t*>(base)};

    bool Usable() {
        if (base == MAP_FAILED) return false;
        char* at = static_cast<char*>(base);
        return mprotect(at, 2 * kRowBytes, PROT_READ | PROT_WRITE) == 0 &&
               mprotect(at + (kHeight - 1) * kRowBytes, kRowBytes, PROT_READ | PROT_WRITE) == 0;
    }
    ~HugeCanvas() {
        if (base != MAP_FAILED) munmap(base, bytes);
    }
    uint32_t Pixel(int32_t c, int32_t r) const {
        return canvas.pixels[size_t{kWidth} * static_cast<size_t>(r) + static_cast<size_t>(c)];
    }
};

TEST_P(Extremes, CanvasOfMoreThanTwoToTheThirtyTwoPixels) {
    // On the top row a pixel's index is 2^32 and more: (5, 65536) must be
    // drawn there, not at index 5, where 32-bit arithmetic would put it.
    HugeCanvas huge;
    ASSERT_TRUE(huge.Usable()) << "no room for 16 GiB of address space";
    const int32_t top = HugeCanvas::kHeight - 1;
    const Particle onTop{5, top, 5, top, 0, 0, 0x0070F0F0};
    const Particle low{7, 0, 7, 0, 0, 0, 0x000F0F07};
    // Pulled from (7, 0) to (5, 65536): d is 65538, the pull on y 655360 / 65538 = 9.
    const Particle lowPulled{7, 0, 7, 0, 0, 9, 0x000F0F07};
    for (size_t spot : kCaseSpots) {
        for (int step = 0; step < 2; ++step) {
            SCOPED_TRACE(::testing::Message() << (step == 0 ? "homing" : "attraction") << ", spot " << spot);
            SpotWorld w(1, 1, spot, onTop, low);  // its field only, drawn on the huge canvas
            huge.canvas.pixels[5] = huge.canvas.pixels[7] = 0;
            huge.canvas.pixels[size_t{HugeCanvas::kWidth} * top + 5] = 0;
            if (step == 0) {
                EXPECT_TRUE(Home(w.field, huge.canvas));
                EXPECT_TRUE(w.Holds(onTop));
            } else {
                Attract(w.field, huge.canvas, 5, top, false);
                EXPECT_TRUE(w.Holds(onTop, lowPulled));
            }
            EXPECT_EQ(huge.Pixel(5, top), 0x0070F0F0u);
            EXPECT_EQ(huge.Pixel(7, 0), 0x000F0F07u);
            EXPECT_EQ(huge.Pixel(5, 0), 0u);
            EXPECT_TRUE(w.FencesIntact());
        }
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(EverySet, Extremes, ::testing::ValuesIn(TestedSets()), SetName);

// The public steps are wiring only: they must run the active set with the
// arguments as given, which every set would answer alike.
TEST(PublicSteps, RunTheActiveSetWithTheirArguments) {
    const KernelList list = RunnableKernels();
    ASSERT_GT(list.count, 0u);
    EXPECT_EQ(&ActiveKernels(), list.sets[list.count - 1]);

    std::mt19937 rng(7);
    FencedWorld viaPublic(13, 7, 13 * 7);
    FencedWorld viaActive(13, 7, 13 * 7);
    for (FencedWorld* w : {&viaPublic, &viaActive}) {
        for (uint32_t& pixel : *w) pixel = 0xFFFFFFFFu;
        BuildField(w->field, w->canvas);
    }
    for (size_t i = 0; i < viaPublic.field.count; ++i) {
        viaPublic.At(i).x = viaActive.At(i).x = static_cast<int32_t>(rng() % 40) - 13;
        viaPublic.At(i).vy = viaActive.At(i).vy = static_cast<int32_t>(rng() % 300) - 150;
    }
    const SceneKernels& active = ActiveKernels();
    const auto same = [&]() {
        return std::memcmp(viaPublic.field.particles, viaActive.field.particles,
                           viaPublic.field.count * sizeof(Particle)) == 0 &&
               viaPublic.Picture() == viaActive.Picture();
    };
    for (int frame = 0; frame < 12; ++frame) {
        const bool held = frame % 2 == 1;
        FadeCanvas(viaPublic.canvas);
        active.fadeCanvas(viaActive.canvas);
        StepAttraction(viaPublic.field, viaPublic.canvas, 2, 9, held);
        active.stepAttraction(viaActive.field, viaActive.canvas, 2, 9, held);
        ASSERT_TRUE(same()) << "attraction, frame " << frame;
    }
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(StepHoming(viaPublic.field, viaPublic.canvas),
                  active.stepHoming(viaActive.field, viaActive.canvas));
        ASSERT_TRUE(same()) << "homing, frame " << frame;
    }
}

}  // namespace
