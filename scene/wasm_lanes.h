// The lanes of the wasm SIMD kernels (kernels_wasm_simd.cpp): four particles
// at a time in wasm's 128-bit vectors, and the canvas four pixels at a time.
//
// The kernels are written once, against the intrinsics of <wasm_simd128.h>.
// Built for wasm with -msimd128 they are the real instructions; built
// natively, for the tests and the fuzzers, SIMDe's <simde/wasm/simd128.h>
// gives the same functions under the same names, computed with the host's
// own vectors, so that the very code the page runs is held to the reference
// on every world the native tests make.
//
// The field stays an array of 28-byte records. Four particles are read as
// four 16-byte rows of four fields and turned into four vectors of one field
// each by a 4 x 4 transpose, and written back the same way.
#pragma once

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#else
#define SIMDE_WASM_SIMD128_ENABLE_NATIVE_ALIASES
#include <simde/wasm/simd128.h>
#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "canvas.h"
#include "particle_field.h"
#include "wrap_math.h"

// Internal linkage for all of it, as in avx2_lanes.h: each file its own copy.
// NOLINTBEGIN(misc-definitions-in-headers)
namespace {

constexpr size_t kWasmLanes = 4;
constexpr size_t kWasmStride = sizeof(Particle);
constexpr size_t kWasmHomeOffset = offsetof(Particle, homeX);  // homeX, homeY, x, y
constexpr size_t kWasmMotionOffset = offsetof(Particle, x);    // x, y, vx, vy
constexpr size_t kWasmColorOffset = offsetof(Particle, y);     // y, vx, vy, color
static_assert(offsetof(Particle, homeX) == 0 && offsetof(Particle, homeY) == 4 &&
                  offsetof(Particle, x) == 8 && offsetof(Particle, y) == 12 &&
                  offsetof(Particle, vx) == 16 && offsetof(Particle, vy) == 20 &&
                  offsetof(Particle, color) == 24,
              "the particle fields are homeX, homeY, x, y, vx, vy, color, 4 bytes apart");

// Wasm's floating point always rounds to nearest and never traps, which is
// what the attraction's divisions rely on. Natively the emulation computes on
// the host's SSE registers, under whatever state the caller left: there the
// step sets wasm's state on entry and gives the caller's back on exit.
#if !defined(__wasm_simd128__) && (defined(__SSE__) || defined(_M_X64))
inline unsigned int EnterWasmFloatState() {
    const unsigned int caller = _mm_getcsr();
    _mm_setcsr(_MM_MASK_MASK | _MM_ROUND_NEAREST);
    return caller;
}
inline void LeaveWasmFloatState(unsigned int caller) {
    _mm_setcsr(caller);
}
#else
inline unsigned int EnterWasmFloatState() {
    return 0;
}
inline void LeaveWasmFloatState(unsigned int) {}
#endif

// Four fields of four particles, one vector per field.
struct WasmColumns {
    v128_t a, b, c, d;
};

inline WasmColumns LoadWasmColumns(const Particle* p, size_t offset) {
    const char* base = reinterpret_cast<const char*>(p) + offset;
    const v128_t r0 = wasm_v128_load(base);
    const v128_t r1 = wasm_v128_load(base + kWasmStride);
    const v128_t r2 = wasm_v128_load(base + 2 * kWasmStride);
    const v128_t r3 = wasm_v128_load(base + 3 * kWasmStride);
    const v128_t t0 = wasm_i32x4_shuffle(r0, r1, 0, 4, 1, 5);  // a0 a1 b0 b1
    const v128_t t1 = wasm_i32x4_shuffle(r0, r1, 2, 6, 3, 7);  // c0 c1 d0 d1
    const v128_t t2 = wasm_i32x4_shuffle(r2, r3, 0, 4, 1, 5);  // a2 a3 b2 b3
    const v128_t t3 = wasm_i32x4_shuffle(r2, r3, 2, 6, 3, 7);  // c2 c3 d2 d3
    return WasmColumns{wasm_i32x4_shuffle(t0, t2, 0, 1, 4, 5), wasm_i32x4_shuffle(t0, t2, 2, 3, 6, 7),
                       wasm_i32x4_shuffle(t1, t3, 0, 1, 4, 5), wasm_i32x4_shuffle(t1, t3, 2, 3, 6, 7)};
}

inline void StoreWasmColumns(Particle* p, size_t offset, const WasmColumns& c) {
    char* base = reinterpret_cast<char*>(p) + offset;
    const v128_t t0 = wasm_i32x4_shuffle(c.a, c.b, 0, 4, 1, 5);  // a0 b0 a1 b1
    const v128_t t1 = wasm_i32x4_shuffle(c.a, c.b, 2, 6, 3, 7);  // a2 b2 a3 b3
    const v128_t t2 = wasm_i32x4_shuffle(c.c, c.d, 0, 4, 1, 5);  // c0 d0 c1 d1
    const v128_t t3 = wasm_i32x4_shuffle(c.c, c.d, 2, 6, 3, 7);  // c2 d2 c3 d3
    wasm_v128_store(base, wasm_i32x4_shuffle(t0, t2, 0, 1, 4, 5));
    wasm_v128_store(base + kWasmStride, wasm_i32x4_shuffle(t0, t2, 2, 3, 6, 7));
    wasm_v128_store(base + 2 * kWasmStride, wasm_i32x4_shuffle(t1, t3, 0, 1, 4, 5));
    wasm_v128_store(base + 3 * kWasmStride, wasm_i32x4_shuffle(t1, t3, 2, 3, 6, 7));
}

// Writes the x and y of four particles, and nothing else of them.
inline void StoreWasmPositions(Particle* p, v128_t x, v128_t y) {
    char* base = reinterpret_cast<char*>(p) + kWasmMotionOffset;
    const v128_t low = wasm_i32x4_shuffle(x, y, 0, 4, 1, 5);   // x0 y0 x1 y1
    const v128_t high = wasm_i32x4_shuffle(x, y, 2, 6, 3, 7);  // x2 y2 x3 y3
    wasm_v128_store64_lane(base, low, 0);
    wasm_v128_store64_lane(base + kWasmStride, low, 1);
    wasm_v128_store64_lane(base + 2 * kWasmStride, high, 0);
    wasm_v128_store64_lane(base + 3 * kWasmStride, high, 1);
}

// The colours of four particles.
inline v128_t LoadWasmColors(const Particle* p) {
    return LoadWasmColumns(p, kWasmColorOffset).d;
}

// What a step needs to know of the canvas, in lanes.
struct WasmCanvasLanes {
    uint32_t* pixels;
    v128_t width;
    v128_t height;
    uint32_t* sink;  // where a lane off the canvas stores, instead of branching
};

inline WasmCanvasLanes WasmLanesOf(const Canvas& canvas, uint32_t& sink) {
    return WasmCanvasLanes{canvas.pixels, wasm_i32x4_splat(canvas.width), wasm_i32x4_splat(canvas.height), &sink};
}

// All ones where 0 <= x < width and 0 <= y < height: one unsigned comparison
// per axis, as IsOnCanvas makes.
inline v128_t WasmOnCanvas(const WasmCanvasLanes& c, v128_t x, v128_t y) {
    return wasm_v128_and(wasm_u32x4_lt(x, c.width), wasm_u32x4_lt(y, c.height));
}

// Draws the lanes of four particles that are on the canvas, in index order,
// so that on a pixel drawn twice the higher index shows.
inline void WasmDraw(const WasmCanvasLanes& c, const Particle* p, v128_t x, v128_t y, v128_t on) {
    const uint32_t mask = wasm_i32x4_bitmask(on);
    if (mask == 0) return;
    // A lane off the canvas takes pixel 0, so that no address formed here
    // leaves the canvas.
    uint32_t index[kWasmLanes];
    wasm_v128_store(index, wasm_v128_and(wasm_i32x4_add(wasm_i32x4_mul(y, c.width), x), on));
    if (mask == 0xFu) {
        for (size_t j = 0; j < kWasmLanes; ++j) c.pixels[index[j]] = static_cast<uint32_t>(p[j].color);
        return;
    }
    // On and off the canvas mix at random here: a lane off it stores to the
    // sink, chosen by a select rather than a branch.
    for (size_t j = 0; j < kWasmLanes; ++j) {
        uint32_t* at = ((mask >> j) & 1u) != 0 ? c.pixels + index[j] : c.sink;
        *at = static_cast<uint32_t>(p[j].color);
    }
}

// Draws four particles that sit at home: homes in a row, as those of every
// field BuildField makes, take one store.
inline void WasmDrawHome(const WasmCanvasLanes& c, const Particle* p, v128_t x, v128_t y, v128_t on) {
    const v128_t index = wasm_i32x4_add(wasm_i32x4_mul(y, c.width), x);
    const v128_t first = wasm_i32x4_shuffle(index, index, 0, 0, 0, 0);
    const v128_t inARow =
        wasm_v128_and(on, wasm_i32x4_eq(index, wasm_i32x4_add(first, wasm_i32x4_make(0, 1, 2, 3))));
    if (wasm_i32x4_all_true(inARow)) {
        wasm_v128_store(c.pixels + static_cast<uint32_t>(wasm_i32x4_extract_lane(index, 0)), LoadWasmColors(p));
        return;
    }
    WasmDraw(c, p, x, y, on);
}

// Runs four(p, valid) over the whole field, four particles at a time. The
// last count % 4 particles go through the same lanes from a copy, `valid`
// clearing the lanes past the end, so that they follow exactly the same
// arithmetic as the others; they are drawn before the copy goes back.
template <typename Four>
inline void ForEachWasmGroup(const ParticleField& field, Four four) {
    Particle* p = field.particles;
    const size_t groups = field.count / kWasmLanes;
    const v128_t all = wasm_i32x4_splat(-1);
    for (size_t g = 0; g < groups; ++g, p += kWasmLanes) four(p, all);
    const size_t rest = field.count % kWasmLanes;
    if (rest != 0) {
        Particle copy[kWasmLanes] = {};
        std::memcpy(copy, p, rest * sizeof(Particle));
        four(copy, wasm_i32x4_gt(wasm_i32x4_splat(static_cast<int32_t>(rest)), wasm_i32x4_make(0, 1, 2, 3)));
        std::memcpy(p, copy, rest * sizeof(Particle));
    }
}

// A canvas of more than 2^32 pixels would overflow the 32-bit pixel index of
// the lanes (natively; wasm32 cannot hold one): it takes the portable way.
inline bool IndexFitsWasmLanes(const Canvas& canvas) {
    return PixelCount(canvas) <= 0xFFFFFFFFu;
}

}  // namespace
// NOLINTEND(misc-definitions-in-headers)
