// What the hand-computed scene tests share: every kernel set under test (all
// this processor runs, and the wasm SIMD set through SIMDe) as the parameter
// of one suite, and a world whose canvas and field are fenced by guard words,
// so that a write outside them fails in every build, not only under
// AddressSanitizer.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "reference_kernels.h"

// The reference kernels and the sets TestedKernels() gives, for
// ::testing::ValuesIn, each test named after its set.
std::vector<const SceneKernels*> TestedSets();
std::string SetName(const ::testing::TestParamInfo<const SceneKernels*>& info);
void PrintTo(const SceneKernels* kernels, std::ostream* out);

// A test on every set under test, calling that set's own functions.
class KernelSet : public ::testing::TestWithParam<const SceneKernels*> {
protected:
    const SceneKernels& Set() const { return *GetParam(); }
    void Fade(const Canvas& canvas) const { Set().fadeCanvas(canvas); }
    void Attract(const ParticleField& field, const Canvas& canvas, int32_t ax, int32_t ay, bool held) const {
        Set().stepAttraction(field, canvas, ax, ay, held);
    }
    bool Home(const ParticleField& field, const Canvas& canvas) const {
        return Set().stepHoming(field, canvas);
    }
};

// A particle's fields in the order of the record, as a failure shows them.
std::string Describe(const Particle& p);

// A canvas whose first pixel lies `offset` pixels past a 32-byte boundary, and
// a field of `count` particles, each with fences on both sides.
struct FencedWorld {
    Canvas canvas;
    ParticleField field;

    FencedWorld(int32_t width, int32_t height, size_t count, size_t offset = 0);
    FencedWorld(const FencedWorld&) = delete;
    FencedWorld& operator=(const FencedWorld&) = delete;

    Particle& At(size_t i) { return field.particles[i]; }
    // Pixel at column c of canvas row r (bottom-up).
    uint32_t& Pixel(int32_t c, int32_t r);
    uint32_t* begin() { return canvas.pixels; }
    uint32_t* end() { return canvas.pixels + pixelCount; }
    const uint32_t* begin() const { return canvas.pixels; }
    const uint32_t* end() const { return canvas.pixels + pixelCount; }
    std::vector<uint32_t> Picture() const { return std::vector<uint32_t>(begin(), end()); }
    void ClearCanvas();
    size_t DrawnCount() const;  // pixels that are not 0
    ::testing::AssertionResult FencesIntact() const;
    // The one pixel drawn is (c, r), in color, and nothing outside was written.
    ::testing::AssertionResult ShowsOnly(int32_t c, int32_t r, uint32_t color) const;
    // No pixel is drawn, and nothing outside was written.
    ::testing::AssertionResult ShowsNothing() const;

private:
    size_t pixelCount;
    std::vector<uint32_t> pixelStore;
    std::vector<Particle> particleStore;
};

// Where a case particle sits in a field of kSpotCount: lanes 0 and 7 of the
// first group of eight, lane 4 of the second and the last of the tail of
// three, so that both the grouped path and the tail path of a vector set see it.
constexpr size_t kSpotCount = 19;
constexpr size_t kCaseSpots[] = {0, 7, 12, 18};

// A field of kSpotCount particles: the case at one spot, and around it a
// filler of the test's choosing at every other place.
struct SpotWorld : FencedWorld {
    size_t spot;
    Particle filler;

    SpotWorld(int32_t width, int32_t height, size_t caseSpot, const Particle& testCase,
              const Particle& around);
    Particle& Case() { return At(spot); }
    // The case is wantCase and every filler wantFiller, word for word.
    ::testing::AssertionResult Holds(const Particle& wantCase, const Particle& wantFiller) const;
    ::testing::AssertionResult Holds(const Particle& wantCase) const { return Holds(wantCase, filler); }
};

// The canvas shows the field as drawn in index order, each particle at its
// present position if that lies on the canvas, and nothing else: what a step
// must leave on a canvas that was black before it.
::testing::AssertionResult ShowsTheField(const FencedWorld& w);
