// Kernels for processors with AVX2: eight particles at a time, in the lanes
// of avx2_lanes.h.
//
// This file alone of the program is compiled for AVX2, and nothing in it may
// run before the processor has been found to support it. So it calls no
// inline function of external linkage and instantiates no library template:
// the linker keeps one copy of such a function for the whole program, and the
// copy built here would carry AVX2 instructions into code that runs on any
// processor. The shared helpers it uses (wrap_math.h, canvas.h, avx2_lanes.h)
// are static, each file's own. The build checks this file's symbols for it
// (cmake/check_scene_symbols.cmake).
#include "avx2_lanes.h"
#include "kernels.h"

namespace {

// The shortcuts below hold only for the values of the constants they stand
// for: the pull gain times the offset as two shifts, a velocity and the
// homing sum divided by a multiply by 0x66666667, the held distance divided
// by a shift, and nine times a position as a shift and an add.
static_assert(kPullGain == 10, "TimesTen multiplies by the pull gain");
static_assert(kVelocityScale == 10 && kHomingParts == 10, "DivideByTen divides by these");
static_assert(kHeldDivisor == 4, "the held distance is divided by a shift of 2");
static_assert(kHomingKeep == 9, "the homing takes 9 x as x << 3 plus x");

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

// The attractor and the hold square, in lanes.
struct AttractorLanes {
    __m256i x, y;
    __m256i boxLeft, boxRight, boxBottom, boxTop;
};

AttractorLanes LanesOf(int32_t attractorX, int32_t attractorY) {
    return AttractorLanes{Splat(attractorX),
                          Splat(attractorY),
                          Splat(WrapSub(attractorX, kHoldBoxRadius)),
                          Splat(WrapAdd(attractorX, kHoldBoxRadius)),
                          Splat(WrapSub(attractorY, kHoldBoxRadius)),
                          Splat(WrapAdd(attractorY, kHoldBoxRadius))};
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

template <bool kHeld>
void Attract(const ParticleField& field, const Canvas& canvas, int32_t attractorX, int32_t attractorY) {
    uint32_t sink = 0;
    const CanvasLanes c = LanesOf(canvas, sink);
    const AttractorLanes a = LanesOf(attractorX, attractorY);
    DrawQueue q = {};
    ForEachGroup(field, q, c, [&](Particle* p, __m256i valid) VANTREL_INLINE_LAMBDA {
        AttractEight<kHeld>(q, p, c, a, valid);
    });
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
    uint32_t sink = 0;
    const CanvasLanes c = LanesOf(canvas, sink);
    const __m256i all = _mm256_set1_epi32(-1);
    __m256i allHome = all;
    DrawQueue q = {};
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

void Avx2FadeCanvas(const Canvas& canvas) {
    const FadeTables t = MakeFadeTables();
    const size_t tail =
        RewriteCanvasLines(canvas, [&](__m256i v) VANTREL_INLINE_LAMBDA { return FadeBytes(t, v); });
    for (size_t i = tail; i < PixelCount(canvas); ++i) canvas.pixels[i] = FadePixel(canvas.pixels[i]);
}

}  // namespace

// Constant-initialised: no code of this file runs to set it up.
extern const SceneKernels kAvx2Kernels = {"avx2", Avx2FadeCanvas, Avx2StepAttraction, Avx2StepHoming};
