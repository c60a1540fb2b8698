/*
 * Builds the guarded memory that the scene tests run kernels on, and judges what a step left
 * there. The constructor fills two vectors with guard values, then points the canvas and field
 * into their middles, so a stray write nearby lands in memory the test owns and can inspect. Tests
 * set particles, clear the canvas, run a step and then ask one of the checks. The canvas checks
 * finish with the fence check, while the particle check looks at the field alone. Failures come
 * back as assertion results carrying the place and the values, so the calling test decides whether
 * to stop.
 */
#include "kernel_suite.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

constexpr size_t kFenceWords = 64;
constexpr uint32_t kFenceWord = 0xFE4CE5EDu;
constexpr size_t kFenceParticles = 8;
constexpr Particle kFenceParticle = {-0x5A5A5A5A, 0x5A5A5A5A, -0x5A5A5A5A, 0x5A5A5A5A,
                                     -0x5A5A5A5A, 0x5A5A5A5A, -0x5A5A5A5A};

// Compares bytes, so a change to any field counts, velocity and color included.
bool Same(const Particle& a, const Particle& b) {
    return std::memcmp(&a, &b, sizeof(Particle)) == 0;
}

}  // namespace

std::string Describe(const Particle& p) {
    std::ostringstream text;
    text << "{" << p.homeX << ", " << p.homeY << ", " << p.x << ", " << p.y << ", " << p.vx << ", " << p.vy
         << ", " << p.color << "}";
    return text.str();
}

// The reference goes first, so the hand-computed expectations are tried on it as well. Only
// pointers are copied, so the sets themselves must outlive the tests.
std::vector<const SceneKernels*> TestedSets() {
    const KernelList list = TestedKernels();
    std::vector<const SceneKernels*> sets = {&kReferenceKernels};
    sets.insert(sets.end(), list.sets, list.sets + list.count);
    return sets;
}

// GoogleTest accepts only letters, digits and underscores here, and no duplicates, so kernel names
// must keep to that.
std::string SetName(const ::testing::TestParamInfo<const SceneKernels*>& info) {
    return info.param->name;
}

void PrintTo(const SceneKernels* kernels, std::ostream* out) {
    *out << kernels->name;
}

// The search for the boundary skips at most 7 words, which the 8 spare ones cover. A 5 x 4 canvas
// takes 20 + 128 + 8 = 156 words; if 3 are skipped, it occupies words 67 to 86 and 69 guard words
// follow.
FencedWorld::FencedWorld(int32_t width, int32_t height, size_t count, size_t offset)
    : pixelCount(static_cast<size_t>(width) * static_cast<size_t>(height)),
      pixelStore(pixelCount + 2 * kFenceWords + 8 + offset, kFenceWord),
      particleStore(count + 2 * kFenceParticles, kFenceParticle) {
    // The first word at or after the front fence that lies on a 32-byte boundary.
    size_t start = kFenceWords;
    while (reinterpret_cast<uintptr_t>(&pixelStore[start]) % 32 != 0) ++start;
    start += offset;
    std::fill_n(pixelStore.begin() + static_cast<ptrdiff_t>(start), pixelCount, 0u);
    canvas = Canvas{width, height, &pixelStore[start]};
    std::fill_n(particleStore.begin() + kFenceParticles, count, Particle{});
    // Both views point into the vectors, which must therefore never be resized. A count of 0 still
    // gives a valid address, that of the first rear guard.
    field = ParticleField{&particleStore[kFenceParticles], count};
}

uint32_t& FencedWorld::Pixel(int32_t c, int32_t r) {
    return canvas.pixels[static_cast<size_t>(r) * static_cast<size_t>(canvas.width) + static_cast<size_t>(c)];
}

void FencedWorld::ClearCanvas() {
    std::fill_n(canvas.pixels, pixelCount, 0u);
}

size_t FencedWorld::DrawnCount() const {
    return static_cast<size_t>(std::count_if(begin(), end(), [](uint32_t pixel) { return pixel != 0; }));
}

::testing::AssertionResult FencedWorld::FencesIntact() const {
    const uint32_t* first = canvas.pixels;
    // Walks the whole store, so the words skipped for alignment are guarded too. The reported
    // distance is negative in front of the canvas: -1 is the word just before it.
    for (const uint32_t* at = pixelStore.data(); at != pixelStore.data() + pixelStore.size(); ++at) {
        if ((at < first || at >= first + pixelCount) && *at != kFenceWord) {
            return ::testing::AssertionFailure()
                   << "written outside the canvas, " << (at - first) << " pixels from its first";
        }
    }
    const Particle* front = particleStore.data();
    const Particle* back = field.particles + field.count;
    // Front guards are counted from the far end, so i = 7 is 1 particle before the field; at the
    // back, i = 0 is the slot directly after the last particle.
    for (size_t i = 0; i < kFenceParticles; ++i) {
        if (!Same(front[i], kFenceParticle)) {
            return ::testing::AssertionFailure()
                   << "written " << kFenceParticles - i << " particles before the field";
        }
        if (!Same(back[i], kFenceParticle)) {
            return ::testing::AssertionFailure() << "written " << i << " particles past the end of the field";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FencedWorld::ShowsOnly(int32_t c, int32_t r, uint32_t color) const {
    const uint32_t pixel = canvas.pixels[static_cast<size_t>(r) * static_cast<size_t>(canvas.width) +
                                         static_cast<size_t>(c)];
    // The color must not be 0, because DrawnCount() leaves black pixels out.
    if (pixel != color || DrawnCount() != 1) {
        return ::testing::AssertionFailure() << "pixel (" << c << ", " << r << ") is " << pixel << " of "
                                             << DrawnCount() << " drawn, expected " << color << " alone";
    }
    return FencesIntact();
}

::testing::AssertionResult FencedWorld::ShowsNothing() const {
    if (DrawnCount() != 0) {
        return ::testing::AssertionFailure() << DrawnCount() << " pixels drawn, expected none";
    }
    return FencesIntact();
}

SpotWorld::SpotWorld(int32_t width, int32_t height, size_t caseSpot, const Particle& testCase,
                     const Particle& around)
    : FencedWorld(width, height, kSpotCount), spot(caseSpot), filler(around) {
    // The base has already built the field by now. A spot of kSpotCount or more would leave
    // fillers only.
    for (size_t i = 0; i < kSpotCount; ++i) At(i) = i == spot ? testCase : filler;
}

::testing::AssertionResult SpotWorld::Holds(const Particle& wantCase, const Particle& wantFiller) const {
    // Passing Case() itself as wantCase makes this a check of the fillers alone.
    for (size_t i = 0; i < field.count; ++i) {
        const Particle& want = i == spot ? wantCase : wantFiller;
        if (!Same(field.particles[i], want)) {
            return ::testing::AssertionFailure() << (i == spot ? "case" : "filler") << " particle " << i
                                                 << " is " << Describe(field.particles[i]) << ", expected "
                                                 << Describe(want);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ShowsTheField(const FencedWorld& w) {
    const int64_t width = w.canvas.width;
    const int64_t height = w.canvas.height;
    std::vector<uint32_t> expected(static_cast<size_t>(width * height), 0u);
    for (size_t i = 0; i < w.field.count; ++i) {
        const Particle& p = w.field.particles[i];
        if (p.x >= 0 && p.x < width && p.y >= 0 && p.y < height) {
            // A later particle overwrites an earlier one, so the highest index wins a shared
            // pixel. At width 4, (2, 2) is index 2 * 4 + 2 = 10, which the failure text below
            // turns back into 10 % 4 and 10 / 4.
            expected[static_cast<size_t>(p.y * width + p.x)] = static_cast<uint32_t>(p.color);
        }
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        if (w.canvas.pixels[i] != expected[i]) {
            const int64_t at = static_cast<int64_t>(i);
            return ::testing::AssertionFailure() << "pixel (" << at % width << ", " << at / width << ") is "
                                                 << w.canvas.pixels[i] << ", the field shows " << expected[i]
                                                 << " there";
        }
    }
    return w.FencesIntact();
}
