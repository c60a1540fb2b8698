// The reference kernels: the rules of canvas.h and particle_field.h followed
// one byte and one particle at a time, as plainly as they are written. They
// are the oracle the tests hold every other set to and the baseline of the
// benchmark; the program never runs them, so they live in a library of their
// own (vantrel_scene_reference) that only the tests and the benchmark link.
#pragma once

#include "kernels.h"

void ReferenceFadeCanvas(const Canvas& canvas);
void ReferenceStepAttraction(const ParticleField& field, const Canvas& canvas, int32_t attractorX,
                             int32_t attractorY, bool held);
bool ReferenceStepHoming(const ParticleField& field, const Canvas& canvas);
extern const SceneKernels kReferenceKernels;

// Every set the tests and the fuzzers hold to the reference: those this
// processor runs (RunnableKernels), then, in a native build that has SIMDe,
// the wasm SIMD set the page runs, computed through SIMDe's wasm intrinsics.
KernelList TestedKernels();

// The names of a particle's fields in the order they lie in the record, for
// the reports that say where a set departs from the reference.
extern const char* const kParticleFieldNames[7];
static_assert(sizeof(Particle) == 7 * sizeof(int32_t), "a name for each of the seven fields");
