// Kernels for wasm's 128-bit SIMD: four particles at a time, in the lanes of
// wasm_lanes.h. The page's SIMD module runs them; natively they are built
// through SIMDe for the tests and the fuzzers only, never into the program.
//
// They follow the AVX2 kernels' arithmetic with wasm's instructions: no
// integer division, so the pull divides through single precision where that
// is exact and through double precision elsewhere, and every division by ten
// is a multiply by 0x66666667.
#include "kernels.h"
#include "wasm_lanes.h"

namespace {

static_assert(kPullGain == 10, "TimesTen multiplies by the pull gain");
static_assert(kVelocityScale == 10 && kHomingParts == 10, "DivideByTen divides by these");
static_assert(kHeldDivisor == 4, "the held distance is divided by a shift of 2");
static_assert(kHomingKeep == 9, "the homing takes 9 x as x << 3 plus x");

inline v128_t Splat(int32_t v) {
    return wasm_i32x4_splat(v);
}

inline v128_t TimesTen(v128_t v) {
    return wasm_i32x4_add(wasm_i32x4_shl(v, 3), wasm_i32x4_shl(v, 1));
}

// The signed 64-bit products of lanes 0, 1 (Low) or 2, 3 (High) of a and b.
// For wasm they are written as the one instruction each: clang 14 turns the
// intrinsics, given a constant, into sign extensions and an i64x2.mul, which
// x86 engines make of three 32-bit multiplies and five other instructions.
#if defined(__wasm_simd128__)
inline v128_t ExtMulLow(v128_t a, v128_t b) {
    v128_t product;
    __asm__("local.get %1\n\tlocal.get %2\n\ti64x2.extmul_low_i32x4_s\n\tlocal.set %0"
            : "=r"(product)
            : "r"(a), "r"(b));
    return product;
}
inline v128_t ExtMulHigh(v128_t a, v128_t b) {
    v128_t product;
    __asm__("local.get %1\n\tlocal.get %2\n\ti64x2.extmul_high_i32x4_s\n\tlocal.set %0"
            : "=r"(product)
            : "r"(a), "r"(b));
    return product;
}
#else
inline v128_t ExtMulLow(v128_t a, v128_t b) {
    return wasm_i64x2_extmul_low_i32x4(a, b);
}
inline v128_t ExtMulHigh(v128_t a, v128_t b) {
    return wasm_i64x2_extmul_high_i32x4(a, b);
}
#endif

// v / 10 truncating toward zero, exact for every 32-bit v: the high half of
// v * 0x66666667 shifted right by 2 is floor(v / 10), and 1 more for negative v.
inline v128_t DivideByTen(v128_t v) {
    const v128_t magic = Splat(0x66666667);
    const v128_t low = ExtMulLow(v, magic);
    const v128_t high = ExtMulHigh(v, magic);
    const v128_t upper = wasm_i32x4_shuffle(low, high, 1, 3, 5, 7);
    return wasm_i32x4_sub(wasm_i32x4_shr(upper, 2), wasm_i32x4_shr(v, 31));
}

// n / d truncating, lane by lane, for d not 0 (lanes where d is 0 give
// garbage that the caller masks). In double precision, rounded to nearest,
// the quotient of two 32-bit integers is off by less than 1 / |d|, too little
// to cross a whole number, so truncating it is exact. The one quotient out of
// range, INT32_MIN / -1, would saturate to INT32_MAX, but no pull divides it:
// 10 dx wraps to INT32_MIN only for dx = +-2^30, and d = 2^30 + |dy| then
// stays at least 2^30 in magnitude, wrapped or not (2^28 held).
inline v128_t DivideThroughDouble(v128_t n, v128_t d) {
    const v128_t low = wasm_i32x4_trunc_sat_f64x2_zero(
        wasm_f64x2_div(wasm_f64x2_convert_low_i32x4(n), wasm_f64x2_convert_low_i32x4(d)));
    const v128_t nHigh = wasm_i32x4_shuffle(n, n, 2, 3, 2, 3);
    const v128_t dHigh = wasm_i32x4_shuffle(d, d, 2, 3, 2, 3);
    const v128_t high = wasm_i32x4_trunc_sat_f64x2_zero(
        wasm_f64x2_div(wasm_f64x2_convert_low_i32x4(nHigh), wasm_f64x2_convert_low_i32x4(dHigh)));
    return wasm_i32x4_shuffle(low, high, 0, 1, 4, 5);
}

// The same in single precision, exact when every numerator and divisor is
// below 2^24 in magnitude: the operands are then exact floats, and the
// rounding error, at most 2^-24 of a quotient below 2^24 / |d|, again stays
// under 1 / |d|.
inline v128_t DivideThroughFloat(v128_t n, v128_t d) {
    return wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_div(wasm_f32x4_convert_i32x4(n), d));
}

// The attractor and the hold square, in lanes.
struct AttractorLanes {
    v128_t x, y;
    v128_t boxLeft, boxRight, boxBottom, boxTop;
};

AttractorLanes LanesOf(int32_t attractorX, int32_t attractorY) {
    return AttractorLanes{Splat(attractorX),
                          Splat(attractorY),
                          Splat(WrapSub(attractorX, kHoldBoxRadius)),
                          Splat(WrapAdd(attractorX, kHoldBoxRadius)),
                          Splat(WrapSub(attractorY, kHoldBoxRadius)),
                          Splat(WrapAdd(attractorY, kHoldBoxRadius))};
}

// Moves and draws four particles; lanes outside `valid` are not drawn.
template <bool kHeld>
inline void AttractFour(Particle* p, const WasmCanvasLanes& c, const AttractorLanes& a, v128_t valid) {
    const WasmColumns m = LoadWasmColumns(p, kWasmMotionOffset);  // x, y, vx, vy
    const v128_t dx = wasm_i32x4_sub(a.x, m.a);
    const v128_t dy = wasm_i32x4_sub(a.y, m.b);
    const v128_t adx = wasm_i32x4_abs(dx);
    const v128_t ady = wasm_i32x4_abs(dy);
    v128_t d = wasm_i32x4_add(adx, ady);
    if (kHeld) {
        // d / 4 truncating: negative values are rounded up by adding 3 first.
        d = wasm_i32x4_shr(wasm_i32x4_add(d, wasm_u32x4_shr(wasm_i32x4_shr(d, 31), 30)), 2);
    }
    const v128_t nx = TimesTen(dx);
    const v128_t ny = TimesTen(dy);
    // |dx| and |dy| below 2^20 keep 10 dx, 10 dy and d below 2^24. abs(INT32_MIN)
    // stays INT32_MIN, whose top bit also sends it the long way.
    const v128_t magnitudes = wasm_v128_or(adx, ady);
    v128_t pullX, pullY;
    if (!wasm_v128_any_true(wasm_v128_and(magnitudes, Splat(static_cast<int32_t>(0xFFF00000u))))) {
        const v128_t df = wasm_f32x4_convert_i32x4(d);
        pullX = DivideThroughFloat(nx, df);
        pullY = DivideThroughFloat(ny, df);
    } else {
        pullX = DivideThroughDouble(nx, d);
        pullY = DivideThroughDouble(ny, d);
    }
    if (kHeld) {
        // Held, d is 0 at every distance below 4, where no pull is added.
        // Free, d is 0 only where dx and dy are both 0 or both INT32_MIN,
        // whose 10 dx and 10 dy wrap to 0 too: 0 / 0 is NaN, which truncates
        // to 0, so those lanes need no mask.
        const v128_t noPull = wasm_i32x4_eq(d, Splat(0));
        pullX = wasm_v128_andnot(pullX, noPull);
        pullY = wasm_v128_andnot(pullY, noPull);
    }
    v128_t vx = wasm_i32x4_add(m.c, pullX);
    v128_t vy = wasm_i32x4_add(m.d, pullY);
    const v128_t x = wasm_i32x4_add(m.a, DivideByTen(vx));
    const v128_t y = wasm_i32x4_add(m.b, DivideByTen(vy));
    const v128_t on = wasm_v128_and(WasmOnCanvas(c, x, y), valid);
    if (kHeld) {
        const v128_t inX = wasm_v128_and(wasm_i32x4_gt(x, a.boxLeft), wasm_i32x4_gt(a.boxRight, x));
        const v128_t inY = wasm_v128_and(wasm_i32x4_gt(y, a.boxBottom), wasm_i32x4_gt(a.boxTop, y));
        const v128_t limited = wasm_v128_and(on, wasm_v128_and(inX, inY));
        const v128_t top = Splat(kHoldSpeedLimit);
        const v128_t bottom = Splat(-kHoldSpeedLimit);
        vx = wasm_v128_bitselect(wasm_i32x4_min(wasm_i32x4_max(vx, bottom), top), vx, limited);
        vy = wasm_v128_bitselect(wasm_i32x4_min(wasm_i32x4_max(vy, bottom), top), vy, limited);
    }
    StoreWasmColumns(p, kWasmMotionOffset, WasmColumns{x, y, vx, vy});
    WasmDraw(c, p, x, y, on);
}

template <bool kHeld>
void Attract(const ParticleField& field, const Canvas& canvas, int32_t attractorX, int32_t attractorY) {
    uint32_t sink = 0;
    const WasmCanvasLanes c = WasmLanesOf(canvas, sink);
    const AttractorLanes a = LanesOf(attractorX, attractorY);
    ForEachWasmGroup(field, [&](Particle* p, v128_t valid) { AttractFour<kHeld>(p, c, a, valid); });
}

void WasmStepAttraction(const ParticleField& field, const Canvas& canvas, int32_t attractorX, int32_t attractorY,
                        bool held) {
    if (!IndexFitsWasmLanes(canvas)) {
        kPortableKernels.stepAttraction(field, canvas, attractorX, attractorY, held);
        return;
    }
    const unsigned int callerState = EnterWasmFloatState();
    if (held) {
        Attract<true>(field, canvas, attractorX, attractorY);
    } else {
        Attract<false>(field, canvas, attractorX, attractorY);
    }
    LeaveWasmFloatState(callerState);
}

// Moves and draws four particles a tenth of the way home; gives the lanes
// that count as home. Positions are written back only when a lane moved, so
// a settled field is read and never dirtied.
inline v128_t HomeFour(Particle* p, const WasmCanvasLanes& c, v128_t valid) {
    const WasmColumns h = LoadWasmColumns(p, kWasmHomeOffset);  // homeX, homeY, x, y
    const v128_t atHome = wasm_v128_and(wasm_i32x4_eq(h.c, h.a), wasm_i32x4_eq(h.d, h.b));
    if (!wasm_v128_any_true(wasm_v128_andnot(valid, atHome))) {
        // Every lane is home already, as in the last frames of a homing.
        WasmDrawHome(c, p, h.a, h.b, wasm_v128_and(WasmOnCanvas(c, h.a, h.b), valid));
        return atHome;
    }
    const v128_t nineX = wasm_i32x4_add(wasm_i32x4_shl(h.c, 3), h.c);
    const v128_t nineY = wasm_i32x4_add(wasm_i32x4_shl(h.d, 3), h.d);
    v128_t nx = DivideByTen(wasm_i32x4_add(h.a, nineX));
    v128_t ny = DivideByTen(wasm_i32x4_add(h.b, nineY));
    const v128_t stalled = wasm_v128_and(wasm_i32x4_eq(nx, h.c), wasm_i32x4_eq(ny, h.d));
    const v128_t home = wasm_v128_or(stalled, atHome);
    nx = wasm_v128_bitselect(h.a, nx, home);
    ny = wasm_v128_bitselect(h.b, ny, home);
    const v128_t moved = wasm_v128_or(wasm_v128_xor(nx, h.c), wasm_v128_xor(ny, h.d));
    if (wasm_v128_any_true(wasm_v128_and(moved, valid))) StoreWasmPositions(p, nx, ny);
    WasmDraw(c, p, nx, ny, wasm_v128_and(WasmOnCanvas(c, nx, ny), valid));
    return home;
}

bool WasmStepHoming(const ParticleField& field, const Canvas& canvas) {
    if (!IndexFitsWasmLanes(canvas)) return kPortableKernels.stepHoming(field, canvas);
    uint32_t sink = 0;
    const WasmCanvasLanes c = WasmLanesOf(canvas, sink);
    v128_t allHome = Splat(-1);
    ForEachWasmGroup(field, [&](Particle* p, v128_t valid) {
        // A lane past the end of the field counts as home.
        allHome = wasm_v128_and(allHome, wasm_v128_or(HomeFour(p, c, valid), wasm_v128_not(valid)));
    });
    return wasm_i32x4_all_true(allHome);
}

// The fade of four pixels at once, as FadePixel: each shift masked back to
// its own byte.
inline v128_t FadeFour(v128_t v) {
    const v128_t half = wasm_v128_and(wasm_u32x4_shr(v, 1), Splat(0x7F7F7F7F));
    const v128_t quarter = wasm_v128_and(wasm_u32x4_shr(v, 2), Splat(0x3F3F3F3F));
    const v128_t eighth = wasm_v128_and(wasm_u32x4_shr(v, 3), Splat(0x1F1F1F1F));
    return wasm_i32x4_add(wasm_i32x4_add(half, quarter), eighth);
}

void WasmFadeCanvas(const Canvas& canvas) {
    uint32_t* pixels = canvas.pixels;
    const size_t count = PixelCount(canvas);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        uint32_t* at = pixels + i;
        const v128_t a = wasm_v128_load(at);
        const v128_t b = wasm_v128_load(at + 4);
        const v128_t e = wasm_v128_load(at + 8);
        const v128_t f = wasm_v128_load(at + 12);
        wasm_v128_store(at, FadeFour(a));
        wasm_v128_store(at + 4, FadeFour(b));
        wasm_v128_store(at + 8, FadeFour(e));
        wasm_v128_store(at + 12, FadeFour(f));
    }
    for (; i < count; ++i) pixels[i] = FadePixel(pixels[i]);
}

}  // namespace

// Constant-initialised: no code of this file runs to set it up.
extern const SceneKernels kWasmSimdKernels = {"wasm_simd", WasmFadeCanvas, WasmStepAttraction, WasmStepHoming};
