// A world for one kernel operation, built from a fuzzer's bytes, and the
// differential check: every set of kernels under test (TestedKernels) against
// the reference, bit for bit, canvas and field, frame after frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_bytes.h"
#include "kernels.h"

struct KernelWorld {
    int32_t width = 1;
    int32_t height = 1;
    std::vector<uint32_t> pixels;
    std::vector<Particle> particles;
    int32_t attractorX = 0;
    int32_t attractorY = 0;
    bool held = false;
    unsigned int floatState = 0;  // the MXCSR a step is called under, where there is one
    int frames = 1;
};

// The layout of the bytes:
//   the width (a byte: 1 to 48, or 64 to 1024 in steps of 64 for the codes
//   from 240 up) and the height - 1 (a byte, modulo 32);
//   the particle count (a byte: 0 to 239, or 128 to 2048 in steps of 128 for
//   the codes from 240 up; not always the pixel count);
//   flags: bit 0 held, bits 1-3 the floating-point state (rounding mode, and
//   every exception unmasked), bits 4-5 frames - 1;
//   a seed for the picture; the attractor's x and y (32 bits each: where it
//   is, the particles that matter are placed relative to it);
//   then particle records until the bytes run out. Every particle starts at
//   rest on a home of its own, in index order over the canvas (as BuildField
//   makes them, rows beyond the canvas's top for a field larger than it);
//   each record moves a cursor over the field and rewrites fields of the
//   particle under it:
//     tag: bits 0-2 particles to skip first (7: a byte more, times 4),
//          bit 3 home (x, y), bit 4 position (x, y), bit 5 velocity,
//          bit 6 the position counted from the attractor rather than the
//          home, bit 7 colour (32 bits); then the values, in that order.
KernelWorld WorldFromBytes(const uint8_t* data, size_t size);

Canvas CanvasOf(KernelWorld& world);
ParticleField FieldOf(KernelWorld& world);

// Runs one operation on a copy of the world for the reference and for every
// set under test (the one the public steps run among them), under the
// world's floating-point state, and aborts with a description of the first
// difference: a pixel, a particle's field, the all-home answer, or the state
// a step did not give back.
enum class KernelOperation { kFade, kAttraction, kHoming };
void CheckEverySetAgainstTheReference(const KernelWorld& world, KernelOperation operation);
