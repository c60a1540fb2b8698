// The per-frame work of the scene, in interchangeable implementations.
//
// FadeCanvas, StepAttraction and StepHoming run the set of kernels chosen once,
// on the first call, for the processor the program runs on. Every set gives
// the same canvas, the same field and the same all-home answer as the
// straightforward reference kernels (reference_kernels.h), bit for bit, for
// every input: the tests hold each set the processor can run to that.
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

// Plain C++ for any processor; the choice where AVX2 is missing.
extern const SceneKernels kPortableKernels;

// Wasm's 128-bit SIMD (kernels_wasm_simd.cpp): the choice of the page's SIMD
// module. Natively the tests build it through SIMDe, apart from the program
// (vantrel_scene_wasm_simd), to hold it to the reference.
extern const SceneKernels kWasmSimdKernels;

// The kernels this processor can run, portable first, then AVX2 where the
// build has it and the processor supports it, or wasm SIMD in a wasm build
// with it (a browser without SIMD loads the module built without).
struct KernelList {
    const SceneKernels* const* sets;
    size_t count;
};
KernelList RunnableKernels();

// The set the public steps run, chosen on the first call and kept.
const SceneKernels& ActiveKernels();

// The fade of a whole pixel, four bytes at once: each shift is masked back to
// its own byte, and the three terms of a byte add up to at most 221, so
// nothing carries into the next byte. A byte of 0 gives 0 without a test.
static inline uint32_t FadePixel(uint32_t v) {
    return ((v >> 1) & 0x7F7F7F7Fu) + ((v >> 2) & 0x3F3F3F3Fu) + ((v >> 3) & 0x1F1F1F1Fu);
}
