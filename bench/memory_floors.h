// The memory floors of the scene's passes: the least a frame's work can cost
// on this machine, for the benchmark to hold the kernels against. Each floor
// walks the memory as the AVX2 kernels do, in the lanes of avx2_lanes.h, and
// computes nothing but where each particle is drawn. The program never runs
// them: they are the benchmark's own.
#pragma once

#include "canvas.h"
#include "particle_field.h"

struct MemoryFloors {
    // Reads and writes back every pixel of the canvas: what the fade must do.
    void (*rewriteCanvas)(const Canvas& canvas);
    // Reads every particle, writes it back unchanged when writeBack (as a
    // step that moves the particles must), and stores the colour of each one
    // on the canvas at its pixel, in index order: what a step must do.
    void (*plotField)(const ParticleField& field, const Canvas& canvas, bool writeBack);
};

// The floors, where the processor runs the AVX2 kernels; null elsewhere.
const MemoryFloors* RunnableMemoryFloors();
