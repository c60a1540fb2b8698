// What the benchmark says: the times and ratios of every measurement, and the
// guards, each a ratio of the program's kernels with the floor it must keep.
#pragma once

#include <vector>

#include "timing.h"

enum class GuardKind {
    kFasterThanReference,  // reference time / set time at least the limit
    kWithinFloor,          // set time / floor time at most the limit
};

struct Guard {
    ScreenSize size;
    Scene scene;
    Operation op;
    const char* set;  // the kernel set held to it
    GuardKind kind;
    double limit;
};

// Whether a guard looks at this size, scene and operation.
bool Guarded(const ScreenSize& size, Scene scene, Operation op);

void PrintLegend(const Contenders& contenders);
void PrintRatios(const Contenders& contenders, const std::vector<Measurement>& measurements);
// Prints every guard whose operation was measured, with its ratio and
// whether it holds; true when none fails.
bool CheckGuards(const Contenders& contenders, const std::vector<Measurement>& measurements);
