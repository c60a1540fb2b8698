/*
 * Lays one particle over each canvas pixel, and passes both steps to the kernel set that
 * ActiveKernels() gives, so no movement rule is applied here.
 */
#include "particle_field.h"

#include "kernels.h"

void BuildField(ParticleField& field, const Canvas& canvas) {
    field.count = PixelCount(canvas);
    Particle* particle = field.particles;
    for (int32_t r = 0; r < canvas.height; ++r) {
        // With a width of 5, row 2 starts at pixel 10, the index its first particle also gets.
        const uint32_t* row = canvas.pixels + static_cast<size_t>(r) * static_cast<size_t>(canvas.width);
        for (int32_t c = 0; c < canvas.width; ++c) {
            *particle++ = Particle{c, r, c, r, 0, 0, static_cast<int32_t>(row[c])};
        }
    }
}

void StepAttraction(const ParticleField& field, const Canvas& canvas, int32_t attractorX,
                    int32_t attractorY, bool held) {
    ActiveKernels().stepAttraction(field, canvas, attractorX, attractorY, held);
}

bool StepHoming(const ParticleField& field, const Canvas& canvas) {
    return ActiveKernels().stepHoming(field, canvas);
}
