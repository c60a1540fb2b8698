// One particle for every pixel of the captured picture, and the two ways they move.
//
// The field is one block of particles indexed like the canvas pixels: the
// particle whose home is (c, r) has index r * width + c. Index order is the
// order in which both steps move and draw, so on a pixel drawn twice in one
// pass the higher index shows. The block's memory is the caller's; nothing
// here allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "canvas.h"

struct Particle {
    int32_t homeX;  // column of the home pixel
    int32_t homeY;  // canvas row of the home pixel, bottom-up
    int32_t x;
    int32_t y;      // larger is higher on the screen
    int32_t vx;     // tenths of a pixel per frame
    int32_t vy;     // tenths of a pixel per frame, positive upwards
    int32_t color;  // the home pixel's value in the captured picture
};
static_assert(sizeof(Particle) == 7 * sizeof(int32_t), "a particle is seven packed 32-bit words");

struct ParticleField {
    Particle* particles = nullptr;
    size_t count = 0;  // width * height of the canvas it was built from
};

// The rules of both steps, which every kernel set follows (kernels.h): all
// values are 32-bit signed, wrapping as wrap_math.h says, and every division
// truncates toward zero. Each particle is moved and drawn once, in index order.
//
// Attraction, towards (ax, ay):
//   d = |ax - x| + |ay - y|, and d / kHeldDivisor while held;
//   if d != 0: vx += kPullGain * (ax - x) / d, and the same for vy;
//   x += vx / kVelocityScale, y += vy / kVelocityScale;
//   only if (x, y) is now on the canvas: while held, inside the open square
//   of half-width kHoldBoxRadius about the attractor, vx and vy are clamped
//   to +-kHoldSpeedLimit; then the particle is drawn.
constexpr int32_t kPullGain = 10;
constexpr int32_t kHeldDivisor = 4;
constexpr int32_t kHoldBoxRadius = 60;
constexpr int32_t kHoldSpeedLimit = 100;
constexpr int32_t kVelocityScale = 10;

// Homing, kHomingKeep parts of the position to one part of home:
//   nx = (homeX + kHomingKeep * x) / kHomingParts, and the same for ny;
//   the particle counts as home, and nx, ny become homeX, homeY, when
//   (nx, ny) = (x, y) or (x, y) = (homeX, homeY); x = nx, y = ny; it is drawn.
//   Velocities are left as they are. All home: every particle counted.
constexpr int32_t kHomingKeep = 9;
constexpr int32_t kHomingParts = 10;

// Puts every particle at rest on its home pixel, coloured as that pixel is now.
// field.particles must hold PixelCount(canvas) particles; sets field.count.
void BuildField(ParticleField& field, const Canvas& canvas);

// Draws the particle at its position if that lies on the canvas.
static inline void PlotParticle(const Canvas& canvas, const Particle& particle) {
    if (IsOnCanvas(canvas, particle.x, particle.y)) {
        canvas.pixels[static_cast<size_t>(particle.y) * static_cast<size_t>(canvas.width) +
                      static_cast<size_t>(particle.x)] = static_cast<uint32_t>(particle.color);
    }
}

// Free flight: pulls every particle towards the attractor, moves it and draws
// it. While held, the pull is about four times stronger and particles near the
// attractor are held to a top speed.
void StepAttraction(const ParticleField& field, const Canvas& canvas, int32_t attractorX,
                    int32_t attractorY, bool held);

// Homing: moves every particle a tenth of the way home and draws it; true when
// every particle counted as home in this pass. Velocities are left untouched.
bool StepHoming(const ParticleField& field, const Canvas& canvas);
