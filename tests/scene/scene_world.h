// A canvas and field in plain vectors, for twin worlds compared word for word.
// The hand-computed tests use the fenced worlds of kernel_suite.h instead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "canvas.h"
#include "particle_field.h"

struct World {
    std::vector<uint32_t> pixels;
    std::vector<Particle> particles;
    Canvas canvas;
    ParticleField field;

    World(int32_t width, int32_t height)
        : pixels(static_cast<size_t>(width) * static_cast<size_t>(height)),
          particles(pixels.size()) {
        canvas = Canvas{width, height, pixels.data()};
        field = ParticleField{particles.data(), particles.size()};
    }

    // Pixel at column c of canvas row r (bottom-up).
    uint32_t& Pixel(int32_t c, int32_t r) {
        return pixels[static_cast<size_t>(r) * static_cast<size_t>(canvas.width) +
                      static_cast<size_t>(c)];
    }

    void Clear() { std::fill(pixels.begin(), pixels.end(), 0u); }

    size_t DrawnCount() const {
        size_t n = 0;
        for (uint32_t pixel : pixels) n += pixel != 0;
        return n;
    }
};
