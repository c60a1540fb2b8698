// The guards: each a kernel set's time at 1920x1080 over its memory floor's,
// measured in the same rounds, with the most it may be; and the figure both
// are taken as over a run's rounds. The check fails when a guard does not
// hold, so that a change that slows the program's kernels is caught by a run
// of scripts/bench --check.
#pragma once

#include <cstddef>
#include <vector>

#include "timing.h"

struct Guard {
    ScreenSize size;
    Scene scene;
    Operation op;
    const char* set;  // the kernel set held to it
    double limit;     // set time / floor time at most this
};

extern const Guard kGuards[10];

// Whether a guard looks at this size, scene and operation.
bool Guarded(const ScreenSize& size, Scene scene, Operation op);

// A contender's time over a run's rounds: the fastest fifth of them (the
// 20th percentile). Whatever else the machine does only adds time to a round
// (another process taking the core, another core taking the memory bus or
// the cache), so the fast rounds are the ones least disturbed; one fifth of a
// hundred rounds is enough that a lucky round or two does not set it.
double SteadyMs(std::vector<double> ms);
// SteadyMs(top) / SteadyMs(bottom).
double SteadyRatio(const std::vector<double>& top, const std::vector<double>& bottom);

enum class Verdict {
    kNotMeasured,  // not in this run (a filter)
    kNoSet,        // the processor does not run the guard's kernel set
    kNoFloor,      // nor the floors
    kHolds,
    kFails,
};

struct Judgement {
    Verdict verdict;
    double ratio;   // set / floor, when measured
    double figure;  // reference / set: how many times faster, a figure only
};

Judgement Judge(const Guard& guard, const Contenders& contenders, const std::vector<Measurement>& measurements);
