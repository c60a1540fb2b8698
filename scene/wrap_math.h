// Thirty-two-bit arithmetic that can never trap or be undefined.
//
// Positions, velocities and the attractor are 32-bit signed values, and every
// division truncates toward zero. A particle can drift hundreds of millions of
// pixels away, where a sum or a product no longer fits: there the value wraps as
// 32-bit two's complement (computed in unsigned arithmetic, where wrapping is
// defined), and the one quotient that overflows, INT32_MIN / -1, is INT32_MIN.
// Wherever the values stay in range these are the ordinary results. Every step
// of the program uses these helpers and no other arithmetic on such values.
//
// They are static: each file gets its own copy, so the one built for AVX2
// (kernels_avx2.cpp) can use them without lending its copy to any other file.
#pragma once

#include <cstdint>

static inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

static inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

static inline int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// |INT32_MIN| wraps to INT32_MIN.
static inline int32_t WrapAbs(int32_t a) {
    return a < 0 ? WrapSub(0, a) : a;
}

// Truncating division by a divisor that is not 0; INT32_MIN / -1 gives INT32_MIN.
static inline int32_t WrapDiv(int32_t a, int32_t b) {
    return b == -1 ? WrapSub(0, a) : a / b;
}
