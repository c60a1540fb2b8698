// Kernels for processors with AVX2: eight particles at a time.
//
// This file alone is compiled for AVX2, and nothing in it may run before the
// processor has been found to support it. So it calls no inline function of
// the shared headers and instantiates no library template: the linker keeps
// one copy of such a function for the whole program, and the copy built here
// would carry AVX2 instructions into code that runs on any processor. The
// build checks this file's symbols for it (cmake/check_scene_symbols.cmake).
//
// The field stays an array of 28-byte records. Eight particles are read as
// eight 16-byte rows of four fields and turned into four vectors of one field
// each by a 4 x 4 transpose in each 128-bit half (particles 0-3 in the low
// half, 4-7 in the high one), and written back the same way; no gathers. The
// field is requested from memory ahead of the stream, and the pixel stores,
// which land anywhere on the canvas, go through a short queue (DrawQueue).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels.h"

#if defined(_MSC_VER) && !defined(__clang__)
#define VANTREL_INLINE __forceinline
#define VANTREL_INLINE_LAMBDA
#define VANTREL_UNROLL
#else
#define VANTREL_INLINE inline __attribute__((always_inline))
#define VANTREL_INLINE_LAMBDA __attribute__((always_inline))
#define VANTREL_UNROLL _Pragma("GCC unroll 8")
#endif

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

VANTREL_INLINE __m256i TimesTen(__m256i v) {
    return _mm256_add_epi32(_mm256_slli_epi32(v, 3), _mm256_slli_epi32(v, 1));
}

// v / 10 truncating toward zero, exact for every 32-bit v: the high half of
// v * 0x66666667 shifted right by 2 is floor(v / 10), and 1 more for negative v.
VANTREL_INLINE __m256i DivideByTen(__m256i v) {
    const __m256i magic = Splat(0x66666667);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(v, magic), 32);
    const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(v, 32), magic);
    const __m256i high = _mm256_blend_epi32(even, odd, 0xAA);
    return _mm256_sub_epi32(_mm256_srai_epi32(high, 2), _mm256_srai_epi32(v, 31));
}

// The divisions below hold only in the floating-point state of
// kDivisionState: round to nearest, and every exception masked, since most
// quotients are inexact, lanes where d is 0 divide by zero, and INT32_MIN / -1
// converts out of range. The program never changes that state, but code
// loaded into the process can (a hook, a driver's helper, a debugger), so the
// attraction step sets it on entry and gives the caller's back on exit, flags
// and all. The fade and the homing step compute nothing in floating point
// (blendv_ps, movemask_ps and storeh_pi only move bits): any state will do.
constexpr unsigned int kDivisionState = _MM_MASK_MASK | _MM_ROUND_NEAREST;

// n / d truncating, lane by lane, for d not 0 (lanes where d is 0 give
// garbage that the caller masks). In double precision the quotient of two
// 32-bit integers is off by less than 1 / |d|, too little to cross a whole
// number even when rounded away from it, so truncating it is exact;
// INT32_MIN / -1 converts to the integer INT32_MIN, the same as WrapDiv.
VANTREL_INLINE __m128i DivideHalfThroughDouble(__m128i n, __m128i d) {
    return _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(n), _mm256_cvtepi32_pd(d)));
}

VANTREL_INLINE __m256i DivideThroughDouble(__m256i n, __m256i d) {
    const __m128i low = DivideHalfThroughDouble(_mm256_castsi256_si128(n), _mm256_castsi256_si128(d));
    const __m128i high =
        DivideHalfThroughDouble(_mm256_extracti128_si256(n, 1), _mm256_extracti128_si256(d, 1));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The same in single precision, exact when every numerator and divisor is
// below 2^24 in magnitude, with round-to-nearest: the operands are then exact
// floats, and the rounding error, at most 2^-24 of a quotient below
// 2^24 / |d|, again stays under 1 / |d|. Rounded up instead, the error can
// reach 2^-23 of it, and 14399990 / 1599999 = 8.99999937 gives 9.
VANTREL_INLINE __m256i DivideThroughFloat(__m256i n, __m256 d) {
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), d));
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

CanvasLanes LanesOf(const Canvas& canvas, uint32_t& sink) {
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

// Draws eight particles that sit at home, after everything queued before
// them. Homes in a row, as those of every field BuildField makes, take one
// store. Deep in a settled stretch that store bypasses the cache: the whole
// canvas is being rewritten in order, and the field's stream would evict it
// anyway. Where homes and moving particles mix, it would cost the moving ones
// their cached pixels.
VANTREL_INLINE void DrawHome(DrawQueue& q, const CanvasLanes& c, const Particle* p, __m256i x, __m256i y,
                             __m256i on) {
    DrawAll(q, c);
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(y, c.width), x);
    const __m256i first = _mm256_broadcastd_epi32(_mm256_castsi256_si128(index));
    const __m256i inARow = _mm256_and_si256(
        on, _mm256_cmpeq_epi32(index, _mm256_add_epi32(first, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))));
    if (_mm256_movemask_ps(_mm256_castsi256_ps(inARow)) == 0xFF) {
        uint32_t* at = c.pixels + static_cast<uint32_t>(_mm256_cvtsi256_si32(index));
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

// The attractor and the hold square, in lanes.
struct AttractorLanes {
    __m256i x, y;
    __m256i boxLeft, boxRight, boxBottom, boxTop;
};

AttractorLanes LanesOf(int32_t attractorX, int32_t attractorY) {
    const auto wrap = [](int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    };
    return AttractorLanes{Splat(attractorX),
                          Splat(attractorY),
                          Splat(wrap(attractorX, -kHoldBoxRadius)),
                          Splat(wrap(attractorX, kHoldBoxRadius)),
                          Splat(wrap(attractorY, -kHoldBoxRadius)),
                          Splat(wrap(attractorY, kHoldBoxRadius))};
}

// Moves and draws eight particles; lanes outside `valid` are neither drawn
// nor stored by the caller.
template <bool kHeld>
VANTREL_INLINE void AttractEight(DrawQueue& q, Particle* p, const CanvasLanes& c, const AttractorLanes& a,
                                 __m256i valid) {
    Columns m = LoadColumns(p, kMotionOffset);  // x, y, vx, vy
    const __m256i dx = _mm256_sub_epi32(a.x, m.a);
    const __m256i dy = _mm256_sub_epi32(a.y, m.b);
    __m256i d = _mm256_add_epi32(_mm256_abs_epi32(dx), _mm256_abs_epi32(dy));
    if (kHeld) {
        // d / 4 truncating: negative values are rounded up by adding 3 first.
        d = _mm256_srai_epi32(_mm256_add_epi32(d, _mm256_srli_epi32(_mm256_srai_epi32(d, 31), 30)), 2);
    }
    const __m256i nx = TimesTen(dx);
    const __m256i ny = TimesTen(dy);
    // abs(INT32_MIN) stays INT32_MIN, whose top bit also sends it the long way.
    const __m256i magnitudes =
        _mm256_or_si256(_mm256_or_si256(_mm256_abs_epi32(nx), _mm256_abs_epi32(ny)), _mm256_abs_epi32(d));
    __m256i pullX, pullY;
    if (_mm256_testz_si256(magnitudes, Splat(static_cast<int32_t>(0xFF000000u)))) {
        const __m256 df = _mm256_cvtepi32_ps(d);
        pullX = DivideThroughFloat(nx, df);
        pullY = DivideThroughFloat(ny, df);
    } else {
        pullX = DivideThroughDouble(nx, d);
        pullY = DivideThroughDouble(ny, d);
    }
    const __m256i noPull = _mm256_cmpeq_epi32(d, _mm256_setzero_si256());
    __m256i vx = _mm256_add_epi32(m.c, _mm256_andnot_si256(noPull, pullX));
    __m256i vy = _mm256_add_epi32(m.d, _mm256_andnot_si256(noPull, pullY));
    const __m256i x = _mm256_add_epi32(m.a, DivideByTen(vx));
    const __m256i y = _mm256_add_epi32(m.b, DivideByTen(vy));
    const __m256i on = _mm256_and_si256(OnCanvas(c, x, y), valid);
    if (kHeld) {
        const __m256i inX =
            _mm256_and_si256(_mm256_cmpgt_epi32(x, a.boxLeft), _mm256_cmpgt_epi32(a.boxRight, x));
        const __m256i inY =
            _mm256_and_si256(_mm256_cmpgt_epi32(y, a.boxBottom), _mm256_cmpgt_epi32(a.boxTop, y));
        const __m256i limited = _mm256_and_si256(on, _mm256_and_si256(inX, inY));
        const __m256i top = Splat(kHoldSpeedLimit);
        const __m256i bottom = Splat(-kHoldSpeedLimit);
        vx = Select(vx, _mm256_min_epi32(_mm256_max_epi32(vx, bottom), top), limited);
        vy = Select(vy, _mm256_min_epi32(_mm256_max_epi32(vy, bottom), top), limited);
    }
    StoreColumns(p, kMotionOffset, Columns{x, y, vx, vy});
    Draw(q, c, p, x, y, on);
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

template <bool kHeld>
void Attract(const ParticleField& field, const Canvas& canvas, int32_t attractorX, int32_t attractorY) {
    uint32_t sink;
    const CanvasLanes c = LanesOf(canvas, sink);
    const AttractorLanes a = LanesOf(attractorX, attractorY);
    DrawQueue q;
    q.queued = q.drawn = q.homeRun = 0;
    ForEachGroup(field, q, c, [&](Particle* p, __m256i valid) VANTREL_INLINE_LAMBDA {
        AttractEight<kHeld>(q, p, c, a, valid);
    });
}

// A field of more than 2^32 pixels would overflow the 32-bit pixel index of
// the lanes; no screen comes near it, and such a canvas takes the portable way.
bool IndexFitsLanes(const Canvas& canvas) {
    return static_cast<uint64_t>(canvas.width) * static_cast<uint64_t>(canvas.height) <= 0xFFFFFFFFull;
}

void Avx2StepAttraction(const ParticleField& field, const Canvas& canvas, int32_t attractorX,
                        int32_t attractorY, bool held) {
    if (!IndexFitsLanes(canvas)) {
        kPortableKernels.stepAttraction(field, canvas, attractorX, attractorY, held);
        return;
    }
    const unsigned int callerState = _mm_getcsr();
    _mm_setcsr(kDivisionState);
    if (held) {
        Attract<true>(field, canvas, attractorX, attractorY);
    } else {
        Attract<false>(field, canvas, attractorX, attractorY);
    }
    _mm_setcsr(callerState);
}

// Moves and draws eight particles a tenth of the way home; gives the lanes
// that count as home. Positions are written back only when a lane moved, so a
// settled field is read and never dirtied.
VANTREL_INLINE __m256i HomeEight(DrawQueue& q, Particle* p, const CanvasLanes& c, __m256i valid) {
    const Columns h = LoadColumns(p, kHomeOffset);  // homeX, homeY, x, y
    const __m256i atHome = _mm256_and_si256(_mm256_cmpeq_epi32(h.c, h.a), _mm256_cmpeq_epi32(h.d, h.b));
    if (_mm256_testc_si256(atHome, valid)) {
        // Every lane is home already, as in the last frames of a homing.
        DrawHome(q, c, p, h.a, h.b, _mm256_and_si256(OnCanvas(c, h.a, h.b), valid));
        return atHome;
    }
    const __m256i nineX = _mm256_add_epi32(_mm256_slli_epi32(h.c, 3), h.c);
    const __m256i nineY = _mm256_add_epi32(_mm256_slli_epi32(h.d, 3), h.d);
    __m256i nx = DivideByTen(_mm256_add_epi32(h.a, nineX));
    __m256i ny = DivideByTen(_mm256_add_epi32(h.b, nineY));
    const __m256i stalled = _mm256_and_si256(_mm256_cmpeq_epi32(nx, h.c), _mm256_cmpeq_epi32(ny, h.d));
    const __m256i home = _mm256_or_si256(stalled, atHome);
    nx = Select(nx, h.a, home);
    ny = Select(ny, h.b, home);
    const __m256i moved = _mm256_or_si256(_mm256_xor_si256(nx, h.c), _mm256_xor_si256(ny, h.d));
    if (!_mm256_testz_si256(moved, valid)) StorePositions(p, nx, ny);
    Draw(q, c, p, nx, ny, _mm256_and_si256(OnCanvas(c, nx, ny), valid));
    return home;
}

bool Avx2StepHoming(const ParticleField& field, const Canvas& canvas) {
    if (!IndexFitsLanes(canvas)) return kPortableKernels.stepHoming(field, canvas);
    uint32_t sink;
    const CanvasLanes c = LanesOf(canvas, sink);
    const __m256i all = _mm256_set1_epi32(-1);
    __m256i allHome = all;
    DrawQueue q;
    q.queued = q.drawn = q.homeRun = 0;
    ForEachGroup(field, q, c, [&](Particle* p, __m256i valid) VANTREL_INLINE_LAMBDA {
        // A lane past the end of the field counts as home.
        const __m256i home = _mm256_or_si256(HomeEight(q, p, c, valid), _mm256_xor_si256(valid, all));
        allHome = _mm256_and_si256(allHome, home);
    });
    // Whoever reads the canvas next, in this thread or another, sees the
    // stores that bypassed the cache.
    _mm_sfence();
    return _mm256_movemask_epi8(allHome) == -1;
}

// The fade of 32 bytes at once. With b = 8q + r, the three shifts add up to
// 7q + (r >> 1) + (r >> 2), which is b - q - popcount(r) for every r from 0
// to 7: one masked 16-bit shift for q (there is no byte shift) and a table
// lookup for the popcount.
struct FadeTables {
    __m256i popcount, low3, low5;
};

FadeTables MakeFadeTables() {
    const __m128i popcount = _mm_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 0, 1, 1, 2, 1, 2, 2, 3);
    return FadeTables{_mm256_broadcastsi128_si256(popcount), _mm256_set1_epi8(0x07), _mm256_set1_epi8(0x1F)};
}

VANTREL_INLINE __m256i FadeBytes(const FadeTables& t, __m256i v) {
    const __m256i eighth = _mm256_and_si256(_mm256_srli_epi16(v, 3), t.low5);
    const __m256i bits = _mm256_shuffle_epi8(t.popcount, _mm256_and_si256(v, t.low3));
    return _mm256_sub_epi8(_mm256_sub_epi8(v, eighth), bits);
}

// How far ahead of the fade the canvas is requested from memory, in pixels
// (2 KB): a canvas larger than the caches streams from memory, and the
// hardware alone does not run far enough ahead of a loop with this much work.
constexpr size_t kFadePrefetchAhead = 512;

void Avx2FadeCanvas(const Canvas& canvas) {
    const size_t count = static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height);
    uint32_t* pixels = canvas.pixels;
    const FadeTables t = MakeFadeTables();
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {  // a 64-byte line at a time
        if (i + kFadePrefetchAhead < count) {
            _mm_prefetch(reinterpret_cast<const char*>(pixels + i + kFadePrefetchAhead), _MM_HINT_T0);
        }
        __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i a = _mm256_loadu_si256(at);
        const __m256i b = _mm256_loadu_si256(at + 1);
        _mm256_storeu_si256(at, FadeBytes(t, a));
        _mm256_storeu_si256(at + 1, FadeBytes(t, b));
    }
    for (; i < count; ++i) {
        const uint32_t v = pixels[i];
        pixels[i] = ((v >> 1) & 0x7F7F7F7Fu) + ((v >> 2) & 0x3F3F3F3Fu) + ((v >> 3) & 0x1F1F1F1Fu);
    }
}

}  // namespace

// Constant-initialised: no code of this file runs to set it up.
extern const SceneKernels kAvx2Kernels = {"avx2", Avx2FadeCanvas, Avx2StepAttraction, Avx2StepHoming};
