// The lanes of the AVX2 code: eight particles at a time, and the canvas in
// 64-byte lines. Only files compiled for AVX2 include this (kernels_avx2.cpp,
// and the benchmark's memory_floors_avx2.cpp, the same walks with nothing
// computed); everything here has internal linkage, so that no copy of it
// built with AVX2 instructions can be lent to another file.
//
// The field stays an array of 28-byte records. Eight particles are read as
// eight 16-byte rows of four fields and turned into four vectors of one field
// each by a 4 x 4 transpose in each 128-bit half (particles 0-3 in the low
// half, 4-7 in the high one), and written back the same way; no gathers. The
// field is requested from memory ahead of the stream, and the pixel stores,
// which land anywhere on the canvas, go through a short queue (DrawQueue).
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "canvas.h"
#include "particle_field.h"
#include "wrap_math.h"

#if defined(_MSC_VER) && !defined(__clang__)
#define VANTREL_INLINE __forceinline
#define VANTREL_INLINE_LAMBDA
#define VANTREL_UNROLL
#else
#define VANTREL_INLINE inline __attribute__((always_inline))
#define VANTREL_INLINE_LAMBDA __attribute__((always_inline))
#define VANTREL_UNROLL _Pragma("GCC unroll 8")
#endif

// Internal linkage is the point here, so definitions in this header are too.
// NOLINTBEGIN(misc-definitions-in-headers)
namespace {

constexpr size_t kLanes = 8;
constexpr size_t kStride = sizeof(Particle);
constexpr size_t kHomeOffset = offsetof(Particle, homeX);  // homeX, homeY, x, y
constexpr size_t kMotionOffset = offsetof(Particle, x);    // x, y, vx, vy
// The rows read four neighbouring fields at once (homeX to y, x to vy, y to
// color), so the seven fields must lie in this order with no gap between them.
static_assert(offsetof(Particle, homeX) == 0 && offsetof(Particle, homeY) == 4 &&
                  offsetof(Particle, x) == 8 && offsetof(Particle, y) == 12 &&
                  offsetof(Particle, vx) == 16 && offsetof(Particle, vy) == 20 &&
                  offsetof(Particle, color) == 24,
              "the particle fields are homeX, homeY, x, y, vx, vy, color, 4 bytes apart");

// How far ahead of the particle being moved the field is requested from
// memory, in particles (5 KB); anything from 96 to 256 measured the same.
constexpr size_t kPrefetchAhead = 192;

// Four fields of eight particles, one vector per field.
struct Columns {
    __m256i a, b, c, d;
};

VANTREL_INLINE __m256i LoadRowPair(const char* row) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * kStride));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

VANTREL_INLINE void StoreRowPair(char* row, __m256i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * kStride), _mm256_extracti128_si256(v, 1));
}

VANTREL_INLINE Columns LoadColumns(const Particle* p, size_t offset) {
    const char* base = reinterpret_cast<const char*>(p) + offset;
    const __m256i r0 = LoadRowPair(base);
    const __m256i r1 = LoadRowPair(base + kStride);
    const __m256i r2 = LoadRowPair(base + 2 * kStride);
    const __m256i r3 = LoadRowPair(base + 3 * kStride);
    const __m256i t0 = _mm256_unpacklo_epi32(r0, r1);  // a0 a1 b0 b1
    const __m256i t1 = _mm256_unpackhi_epi32(r0, r1);  // c0 c1 d0 d1
    const __m256i t2 = _mm256_unpacklo_epi32(r2, r3);  // a2 a3 b2 b3
    const __m256i t3 = _mm256_unpackhi_epi32(r2, r3);  // c2 c3 d2 d3
    return Columns{_mm256_unpacklo_epi64(t0, t2), _mm256_unpackhi_epi64(t0, t2),
                   _mm256_unpacklo_epi64(t1, t3), _mm256_unpackhi_epi64(t1, t3)};
}

VANTREL_INLINE void StoreColumns(Particle* p, size_t offset, const Columns& c) {
    char* base = reinterpret_cast<char*>(p) + offset;
    const __m256i t0 = _mm256_unpacklo_epi32(c.a, c.b);  // a0 b0 a1 b1
    const __m256i t1 = _mm256_unpackhi_epi32(c.a, c.b);  // a2 b2 a3 b3
    const __m256i t2 = _mm256_unpacklo_epi32(c.c, c.d);  // c0 d0 c1 d1
    const __m256i t3 = _mm256_unpackhi_epi32(c.c, c.d);  // c2 d2 c3 d3
    StoreRowPair(base, _mm256_unpacklo_epi64(t0, t2));
    StoreRowPair(base + kStride, _mm256_unpackhi_epi64(t0, t2));
    StoreRowPair(base + 2 * kStride, _mm256_unpacklo_epi64(t1, t3));
    StoreRowPair(base + 3 * kStride, _mm256_unpackhi_epi64(t1, t3));
}

// Writes the x and y of eight particles, and nothing else of them.
VANTREL_INLINE void StorePositions(Particle* p, __m256i x, __m256i y) {
    char* base = reinterpret_cast<char*>(p) + kMotionOffset;
    const __m256i low = _mm256_unpacklo_epi32(x, y);   // x0 y0 x1 y1 | x4 y4 x5 y5
    const __m256i high = _mm256_unpackhi_epi32(x, y);  // x2 y2 x3 y3 | x6 y6 x7 y7
    const __m128i rows[4] = {_mm256_castsi256_si128(low), _mm256_castsi256_si128(high),
                             _mm256_extracti128_si256(low, 1), _mm256_extracti128_si256(high, 1)};
    VANTREL_UNROLL
    for (size_t k = 0; k < 4; ++k) {
        char* row = base + 2 * k * kStride;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row), rows[k]);
        _mm_storeh_pi(reinterpret_cast<__m64*>(row + kStride), _mm_castsi128_ps(rows[k]));
    }
}

VANTREL_INLINE __m256i Splat(int32_t v) {
    return _mm256_set1_epi32(v);
}

// whenTrue in the lanes where mask is all ones (only its top bit is read).
VANTREL_INLINE __m256i Select(__m256i whenFalse, __m256i whenTrue, __m256i mask) {
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(whenFalse), _mm256_castsi256_ps(whenTrue),
                                                _mm256_castsi256_ps(mask)));
}

// What a step needs to know of the canvas, in lanes.
struct CanvasLanes {
    uint32_t* pixels;
    __m256i width;
    __m256i widthBiased;  // width + INT32_MIN: x is on the canvas when x + INT32_MIN < this
    __m256i heightBiased;
    __m256i bias;    // INT32_MIN, turning unsigned order into signed
    uint32_t* sink;  // where a lane off the canvas stores, instead of branching
};

inline CanvasLanes LanesOf(const Canvas& canvas, uint32_t& sink) {
    const uint32_t bias = 0x80000000u;
    return CanvasLanes{canvas.pixels,
                       Splat(canvas.width),
                       Splat(static_cast<int32_t>(static_cast<uint32_t>(canvas.width) ^ bias)),
                       Splat(static_cast<int32_t>(static_cast<uint32_t>(canvas.height) ^ bias)),
                       Splat(static_cast<int32_t>(bias)),
                       &sink};
}

// All ones where 0 <= x < width and 0 <= y < height.
VANTREL_INLINE __m256i OnCanvas(const CanvasLanes& c, __m256i x, __m256i y) {
    const __m256i onX = _mm256_cmpgt_epi32(c.widthBiased, _mm256_xor_si256(x, c.bias));
    const __m256i onY = _mm256_cmpgt_epi32(c.heightBiased, _mm256_xor_si256(y, c.bias));
    return _mm256_and_si256(onX, onY);
}

// The pixel stores of a step, made one pixel at a time in index order, so
// that on a pixel drawn twice the higher index shows. In flight the pixels lie
// scattered over the canvas, and few are in the cache: a group's pixels are
// requested from memory when it is moved and stored kLag drawn groups later,
// so that the misses overlap the work instead of stalling it.
struct DrawQueue {
    static constexpr size_t kLag = 32;  // groups
    alignas(32) uint32_t index[kLag][kLanes];
    const Particle* particles[kLag];
    uint32_t masks[kLag];  // the lanes on the canvas
    size_t queued;
    size_t drawn;
    size_t homeRun;  // groups drawn at home in a row, up to now
};

VANTREL_INLINE void DrawOldest(DrawQueue& q, const CanvasLanes& c) {
    const size_t slot = q.drawn % DrawQueue::kLag;
    const uint32_t* index = q.index[slot];
    const Particle* p = q.particles[slot];
    const uint32_t mask = q.masks[slot];
    if (mask == 0xFFu) {
        VANTREL_UNROLL
        for (size_t j = 0; j < kLanes; ++j) c.pixels[index[j]] = static_cast<uint32_t>(p[j].color);
    } else {
        // On and off the canvas mix at random here: a lane off it stores to
        // the sink, chosen by a mask rather than a branch.
        const uintptr_t base = reinterpret_cast<uintptr_t>(c.pixels);
        const uintptr_t sink = reinterpret_cast<uintptr_t>(c.sink);
        VANTREL_UNROLL
        for (size_t j = 0; j < kLanes; ++j) {
            const uintptr_t on = uintptr_t{0} - ((mask >> j) & 1u);
            const uintptr_t at = ((base + uintptr_t{index[j]} * sizeof(uint32_t)) & on) | (sink & ~on);
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the address is picked by a mask, as above
            *reinterpret_cast<uint32_t*>(at) = static_cast<uint32_t>(p[j].color);
        }
    }
    ++q.drawn;
}

VANTREL_INLINE void DrawAll(DrawQueue& q, const CanvasLanes& c) {
    while (q.drawn != q.queued) DrawOldest(q, c);
}

// Queues the lanes of eight particles that are on the canvas.
VANTREL_INLINE void Draw(DrawQueue& q, const CanvasLanes& c, const Particle* p, __m256i x, __m256i y,
                         __m256i on) {
    const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(on)));
    if (mask == 0) return;
    q.homeRun = 0;
    if (q.queued - q.drawn == DrawQueue::kLag) DrawOldest(q, c);
    const size_t slot = q.queued % DrawQueue::kLag;
    uint32_t* index = q.index[slot];
    // A lane off the canvas takes pixel 0, so that no address formed here
    // leaves the canvas, not even one that is only prefetched.
    _mm256_store_si256(reinterpret_cast<__m256i*>(index),
                       _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(y, c.width), x), on));
    VANTREL_UNROLL
    for (size_t j = 0; j < kLanes; ++j) {
        _mm_prefetch(reinterpret_cast<const char*>(c.pixels + index[j]), _MM_HINT_T0);
    }
    q.particles[slot] = p;
    q.masks[slot] = mask;
    ++q.queued;
}

// The colours of eight particles, from their rows y, vx, vy, color.
VANTREL_INLINE __m256i LoadColors(const Particle* p) {
    const char* base = reinterpret_cast<const char*>(p) + offsetof(Particle, y);
    const __m256i t1 = _mm256_unpackhi_epi32(LoadRowPair(base), LoadRowPair(base + kStride));
    const __m256i t3 =
        _mm256_unpackhi_epi32(LoadRowPair(base + 2 * kStride), LoadRowPair(base + 3 * kStride));
    return _mm256_unpackhi_epi64(t1, t3);
}

// Groups drawn at home in a row after which the canvas is taken to be
// rewritten in order, as a settled field does.
constexpr size_t kSettledRun = 64;

// True when all eight lanes are on the canvas at pixels first, first + 1, ...
// first + 7, as the homes of a row are: one store can draw them.
VANTREL_INLINE bool EightInARow(const CanvasLanes& c, __m256i x, __m256i y, __m256i on,
                                uint32_t& first) {
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(y, c.width), x);
    const __m256i lane0 = _mm256_broadcastd_epi32(_mm256_castsi256_si128(index));
    const __m256i inARow = _mm256_and_si256(
        on, _mm256_cmpeq_epi32(index, _mm256_add_epi32(lane0, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))));
    first = static_cast<uint32_t>(_mm256_cvtsi256_si32(index));
    return _mm256_movemask_ps(_mm256_castsi256_ps(inARow)) == 0xFF;
}

// Draws eight particles that sit at home, after everything queued before
// them. Homes in a row, as those of every field BuildField makes, take one
// store. Deep in a settled stretch that store bypasses the cache: the whole
// canvas is being rewritten in order, and the field's stream would evict it
// anyway. Where homes and moving particles mix, it would cost the moving ones
// their cached pixels.
VANTREL_INLINE void DrawHome(DrawQueue& q, const CanvasLanes& c, const Particle* p, __m256i x, __m256i y,
                             __m256i on) {
    DrawAll(q, c);
    uint32_t first = 0;
    if (EightInARow(c, x, y, on, first)) {
        uint32_t* at = c.pixels + first;
        if (++q.homeRun > kSettledRun && (reinterpret_cast<uintptr_t>(at) & 31) == 0) {
            _mm256_stream_si256(reinterpret_cast<__m256i*>(at), LoadColors(p));
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), LoadColors(p));
        }
        return;
    }
    Draw(q, c, p, x, y, on);
    DrawAll(q, c);
}

VANTREL_INLINE void Prefetch(const Particle* p) {
    const char* line = reinterpret_cast<const char*>(p);
    for (size_t offset = 0; offset < kLanes * kStride; offset += 64) {
        _mm_prefetch(line + offset, _MM_HINT_T0);
    }
}

// Runs eight(p, valid) over the whole field, eight particles at a time, with
// the field requested from memory ahead of the stream. The last count % 8
// particles go through the same lanes from a copy, `valid` clearing the lanes
// past the end, so that they follow exactly the same arithmetic as the others.
template <typename Eight>
VANTREL_INLINE void ForEachGroup(const ParticleField& field, DrawQueue& q, const CanvasLanes& c,
                                 Eight eight) {
    Particle* p = field.particles;
    const size_t groups = field.count / kLanes;
    for (size_t g = 0; g < groups; ++g, p += kLanes) {
        if (g + kPrefetchAhead / kLanes < groups) Prefetch(p + kPrefetchAhead);
        eight(p, _mm256_set1_epi32(-1));
    }
    const size_t rest = field.count % kLanes;
    if (rest != 0) {
        Particle copy[kLanes] = {};
        std::memcpy(copy, p, rest * sizeof(Particle));
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        eight(copy, _mm256_cmpgt_epi32(Splat(static_cast<int32_t>(rest)), lane));
        DrawAll(q, c);  // the queue points into the copy
        std::memcpy(p, copy, rest * sizeof(Particle));
    }
    DrawAll(q, c);
}

// A field of more than 2^32 pixels would overflow the 32-bit pixel index of
// the lanes; no screen comes near it, and such a canvas takes the portable way.
inline bool IndexFitsLanes(const Canvas& canvas) {
    return PixelCount(canvas) <= 0xFFFFFFFFu;
}

// How far ahead of a pass over the canvas it is requested from memory, in
// pixels (2 KB): a canvas larger than the caches streams from memory, and the
// hardware alone does not run far enough ahead of a loop with this much work.
constexpr size_t kCanvasPrefetchAhead = 512;

// Rewrites the canvas a 64-byte line at a time, each 32 bytes v as bytes(v);
// gives the index of the first pixel of the tail left, fewer than 16.
template <typename Bytes>
VANTREL_INLINE size_t RewriteCanvasLines(const Canvas& canvas, Bytes bytes) {
    const size_t count = PixelCount(canvas);
    uint32_t* pixels = canvas.pixels;
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        if (i + kCanvasPrefetchAhead < count) {
            _mm_prefetch(reinterpret_cast<const char*>(pixels + i + kCanvasPrefetchAhead), _MM_HINT_T0);
        }
        __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i a = _mm256_loadu_si256(at);
        const __m256i b = _mm256_loadu_si256(at + 1);
        _mm256_storeu_si256(at, bytes(a));
        _mm256_storeu_si256(at + 1, bytes(b));
    }
    return i;
}

}  // namespace
// NOLINTEND(misc-definitions-in-headers)
