// The smallest wasm of the page's kernels' instruction forms, one loop each
// over as many particle records or vectors as a 1280 x 720 run has, for the
// web benchmark to time in every engine (web_forms.html): what an engine's
// wasm compiler makes of a form, apart from the kernel around it.
#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>

#include "particle_field.h"

#define FORM(name) extern "C" __attribute__((export_name(name), used))

namespace {

constexpr size_t kCount = 1280 * 720;
constexpr size_t kStride = sizeof(Particle);
Particle records[kCount];
v128_t values[kCount / 4];

}  // namespace

// The 4 x 4 transpose of four records' x, y, vx, vy into lanes and back,
// by shuffles, as wasm_lanes.h does it.
FORM("transpose") void Transpose() {
    char* base = reinterpret_cast<char*>(records) + offsetof(Particle, x);
    for (size_t g = 0; g < kCount / 4; ++g, base += 4 * kStride) {
        const v128_t r0 = wasm_v128_load(base), r1 = wasm_v128_load(base + kStride);
        const v128_t r2 = wasm_v128_load(base + 2 * kStride), r3 = wasm_v128_load(base + 3 * kStride);
        const v128_t t0 = wasm_i32x4_shuffle(r0, r1, 0, 4, 1, 5), t1 = wasm_i32x4_shuffle(r0, r1, 2, 6, 3, 7);
        const v128_t t2 = wasm_i32x4_shuffle(r2, r3, 0, 4, 1, 5), t3 = wasm_i32x4_shuffle(r2, r3, 2, 6, 3, 7);
        const v128_t x = wasm_i32x4_add(wasm_i32x4_shuffle(t0, t2, 0, 1, 4, 5), wasm_i32x4_shuffle(t1, t3, 0, 1, 4, 5));
        const v128_t y = wasm_i32x4_shuffle(t0, t2, 2, 3, 6, 7), vy = wasm_i32x4_shuffle(t1, t3, 2, 3, 6, 7);
        const v128_t vx = wasm_i32x4_shuffle(t1, t3, 0, 1, 4, 5);
        const v128_t u0 = wasm_i32x4_shuffle(x, y, 0, 4, 1, 5), u1 = wasm_i32x4_shuffle(x, y, 2, 6, 3, 7);
        const v128_t u2 = wasm_i32x4_shuffle(vx, vy, 0, 4, 1, 5), u3 = wasm_i32x4_shuffle(vx, vy, 2, 6, 3, 7);
        wasm_v128_store(base, wasm_i32x4_shuffle(u0, u2, 0, 1, 4, 5));
        wasm_v128_store(base + kStride, wasm_i32x4_shuffle(u0, u2, 2, 3, 6, 7));
        wasm_v128_store(base + 2 * kStride, wasm_i32x4_shuffle(u1, u3, 0, 1, 4, 5));
        wasm_v128_store(base + 3 * kStride, wasm_i32x4_shuffle(u1, u3, 2, 3, 6, 7));
    }
}

// The same through one lane load and store a field and record.
FORM("lanes") void Lanes() {
    char* base = reinterpret_cast<char*>(records) + offsetof(Particle, x);
    for (size_t g = 0; g < kCount / 4; ++g, base += 4 * kStride) {
        v128_t f[4];
        for (size_t k = 0; k < 4; ++k) {
            f[k] = wasm_v128_load32_zero(base + 4 * k);
            f[k] = wasm_v128_load32_lane(base + kStride + 4 * k, f[k], 1);
            f[k] = wasm_v128_load32_lane(base + 2 * kStride + 4 * k, f[k], 2);
            f[k] = wasm_v128_load32_lane(base + 3 * kStride + 4 * k, f[k], 3);
        }
        f[0] = wasm_i32x4_add(f[0], f[2]);
        for (size_t k = 0; k < 4; ++k) {
            wasm_v128_store32_lane(base + 4 * k, f[k], 0);
            wasm_v128_store32_lane(base + kStride + 4 * k, f[k], 1);
            wasm_v128_store32_lane(base + 2 * kStride + 4 * k, f[k], 2);
            wasm_v128_store32_lane(base + 3 * kStride + 4 * k, f[k], 3);
        }
    }
}

// v / 10 by the high half of v * 0x66666667, through i64x2.extmul, as the
// kernels divide by ten.
FORM("extmul") void ExtMul() {
    const v128_t magic = wasm_i32x4_splat(0x66666667);
    for (size_t i = 0; i < kCount / 4; ++i) {
        const v128_t v = values[i];
        const v128_t upper = wasm_i32x4_shuffle(wasm_i64x2_extmul_low_i32x4(v, magic),
                                                wasm_i64x2_extmul_high_i32x4(v, magic), 1, 3, 5, 7);
        values[i] = wasm_i32x4_sub(wasm_i32x4_shr(upper, 2), wasm_i32x4_shr(v, 31));
    }
}

// v / 10 in single precision: a conversion, a division and a truncation.
FORM("divideFloat") void DivideFloat() {
    const v128_t ten = wasm_f32x4_splat(10.0f);
    for (size_t i = 0; i < kCount / 4; ++i) {
        const v128_t v = wasm_v128_and(values[i], wasm_i32x4_splat(0xFFFF));
        values[i] = wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_div(wasm_f32x4_convert_i32x4(v), ten));
    }
}

// v / d in double precision, two lanes at a time, as the pull's long way.
FORM("divideDouble") void DivideDouble() {
    for (size_t i = 0; i < kCount / 4; ++i) {
        const v128_t n = values[i];
        const v128_t d = wasm_i32x4_add(wasm_v128_and(n, wasm_i32x4_splat(0xFFFF)), wasm_i32x4_splat(7));
        const v128_t low = wasm_i32x4_trunc_sat_f64x2_zero(
            wasm_f64x2_div(wasm_f64x2_convert_low_i32x4(n), wasm_f64x2_convert_low_i32x4(d)));
        const v128_t nHigh = wasm_i32x4_shuffle(n, n, 2, 3, 2, 3), dHigh = wasm_i32x4_shuffle(d, d, 2, 3, 2, 3);
        const v128_t high = wasm_i32x4_trunc_sat_f64x2_zero(
            wasm_f64x2_div(wasm_f64x2_convert_low_i32x4(nHigh), wasm_f64x2_convert_low_i32x4(dHigh)));
        values[i] = wasm_i32x4_shuffle(low, high, 0, 1, 4, 5);
    }
}
