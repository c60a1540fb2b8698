// What the benchmark says: the times and ratios of every measurement, and the
// guards, each a ratio of a kernel set's time to the floor's, with the limit
// it must keep. A loaded memory bus slows the kernels and the floor alike, so
// those ratios hold on a busy machine; the ratios to the reference, which is
// bound by its arithmetic and not by memory, move with the load, and are
// printed beside the guards as figures only.
#pragma once

#include <vector>

#include "timing.h"

struct Guard {
    ScreenSize size;
    Scene scene;
    Operation op;
    const char* set;  // the kernel set held to it
    double limit;     // set time / floor time at most this
};

// Whether a guard looks at this size, scene and operation.
bool Guarded(const ScreenSize& size, Scene scene, Operation op);

void PrintLegend(const Contenders& contenders);
void PrintRatios(const Contenders& contenders, const std::vector<Measurement>& measurements);
// Prints every guard whose operation was measured, with its ratio, whether
// it holds and, as a figure, how many times faster than the reference the set
// is; true when no guard fails.
bool CheckGuards(const Contenders& contenders, const std::vector<Measurement>& measurements);
