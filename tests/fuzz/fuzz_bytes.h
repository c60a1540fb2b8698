// Turns a fuzzer's bytes into the values of a world or an event sequence.
//
// Reading past the end gives zeros, so every input, however short, is a
// whole world. Coordinates and velocities come mostly small, around the
// canvas and the attractor, where the rules have their edges (the hold
// square, the speed limit, a distance of 0 to 3); a few codes give the far
// values instead: any 32-bit value, the neighbours of INT32_MIN and
// INT32_MAX, and those of 2^24, where single precision stops dividing exactly.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t at;
};

inline FuzzBytes BytesOf(const uint8_t* data, size_t size) {
    return FuzzBytes{data, size, 0};
}

inline bool BytesLeft(const FuzzBytes& in) {
    return in.at < in.size;
}

inline uint8_t TakeByte(FuzzBytes& in) {
    return in.at < in.size ? in.data[in.at++] : uint8_t{0};
}

inline uint16_t TakeU16(FuzzBytes& in) {
    const uint16_t low = TakeByte(in);
    return static_cast<uint16_t>(low | (TakeByte(in) << 8));
}

inline uint32_t TakeU32(FuzzBytes& in) {
    const uint32_t low = TakeU16(in);
    return low | (static_cast<uint32_t>(TakeU16(in)) << 16);
}

// Codes below kFarCodes are the values -112 to 111; the rest pick far values.
constexpr uint8_t kFarCodes = 0xE0;
constexpr int32_t kSmallBias = 0x70;

inline int32_t TakeValue(FuzzBytes& in) {
    const uint8_t code = TakeByte(in);
    if (code < kFarCodes) return int32_t{code} - kSmallBias;
    const auto near = [&](uint32_t base) {
        return static_cast<int32_t>(base + static_cast<uint32_t>(static_cast<int8_t>(TakeByte(in))));
    };
    if (code < 0xF0) {
        // A signed 16-bit value shifted left by 0 to 15 bits: every magnitude.
        const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(TakeU16(in))));
        return static_cast<int32_t>(v << (code & 0x0Fu));
    }
    switch (code) {
        case 0xF0: return static_cast<int32_t>(TakeU32(in));
        case 0xF1: return near(0x80000000u);   // INT32_MIN and beside it
        case 0xF2: return near(0x7FFFFFFFu);   // INT32_MAX and beside it
        case 0xF3: return near(1u << 24);
        case 0xF4: return near(0u - (1u << 24));
        default:   return near(0u) * 10;      // a pull's numerator, 10 * d
    }
}
