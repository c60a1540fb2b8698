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
