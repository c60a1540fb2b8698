// The per-frame work of the scene, in interchangeable implementations.
//
// FadeCanvas, StepAttraction and StepHoming run the set of kernels chosen once,
// on the first call, for the processor the program runs on. Every set gives
// the same canvas, the same field and the same all-home answer as the
// straightforward reference kernels, bit for bit, for every input: the tests
// hold each set the processor can run to that.
#pragma once

#include <cstddef>
#include <cstdint>

#include "canvas.h"
#include "particle_field.h"

struct SceneKernels {
    const char* name;
    void (*fadeCanvas)(const Canvas& canvas);
    void (*stepAttraction)(const ParticleField& field, const Canvas& canvas, int32_t attractorX,
                           int32_t attractorY, bool held);
    bool (*stepHoming)(const ParticleField& field, const Canvas& canvas);
};

// The straightforward transcription of the rules, one particle and one byte at
// a time: the oracle every other set is compared with, never chosen to run.
void ReferenceFadeCanvas(const Canvas& canvas);
void ReferenceStepAttraction(const ParticleField& field, const Canvas& canvas, int32_t attractorX,
                             int32_t attractorY, bool held);
bool ReferenceStepHoming(const ParticleField& field, const Canvas& canvas);
extern const SceneKernels kReferenceKernels;

// Plain C++ for any processor; the choice where AVX2 is missing.
extern const SceneKernels kPortableKernels;

// The kernels this processor can run, reference first, then portable, then
// AVX2 where the build has it and the processor supports it.
struct KernelList {
    const SceneKernels* const* sets;
    size_t count;
};
KernelList RunnableKernels();

// The set the public steps run, chosen on the first call and kept.
const SceneKernels& ActiveKernels();
