// The picture the user sees: a view over 32-bit pixels that someone else owns.
//
// Rows are stored bottom-up: memory row r is screen row height - 1 - r, and
// pixel (c, r) is element r * width + c. A pixel's bytes in memory order are
// blue, green, red and a fourth byte the screen does not show.
//
// The inline helpers here and in particle_field.h are static, as those of
// wrap_math.h are, for the same reason.
#pragma once

#include <cstddef>
#include <cstdint>

struct Canvas {
    int32_t width = 0;   // positive
    int32_t height = 0;  // positive
    uint32_t* pixels = nullptr;
};

static inline size_t PixelCount(const Canvas& canvas) {
    return static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height);
}

// 0 <= x < width and 0 <= y < height: with a positive width a negative x is a
// large unsigned value, so one unsigned comparison per axis tells.
static inline bool IsOnCanvas(const Canvas& canvas, int32_t x, int32_t y) {
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(canvas.width) &&
           static_cast<uint32_t>(y) < static_cast<uint32_t>(canvas.height);
}

// Darkens every byte b that is not 0 to (b >> 3) + (b >> 2) + (b >> 1), about
// seven eighths; a bright byte turns black within 26 fades.
void FadeCanvas(const Canvas& canvas);
