/*
 * Hands the public fade to whichever kernel set is active, pixels unchecked.
 */
#include "canvas.h"

#include "kernels.h"

void FadeCanvas(const Canvas& canvas) {
    ActiveKernels().fadeCanvas(canvas);
}
