// A small canvas and field in ordinary memory, as the scene tests use them.
#pragma once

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
};
