// The timing: each operation in each scene is one Google Benchmark, whose
// iterations are rounds. In a round every contender (the reference, each
// kernel set, the floor) runs once, each from the same saved state restored
// before its clock starts, in an order that turns from round to round; so a
// ratio compares runs made moments apart, under the same load from the rest
// of the machine. Google Benchmark's own timer runs for the program's kernel
// set alone, so its Time and CPU columns are that set's cost per operation;
// its counters are the ratios to the reference and to the floor.
#pragma once

#include <string>
#include <vector>

#include "operations.h"

// The times of one operation in one scene, in milliseconds, a round at a time.
struct Rounds {
    std::vector<double> floorMs;             // empty without floors
    std::vector<std::vector<double>> setMs;  // in the order of Contenders::sets
};

struct Measurement {
    ScreenSize size;
    Scene scene;
    Operation op;
    Rounds rounds;
};

// What to measure: every size, scene and operation, or only those a guard
// looks at (their sizes, scenes and operations).
struct Plan {
    std::vector<ScreenSize> sizes;
    bool (*wanted)(const ScreenSize& size, Scene scene, Operation op);
};

// Registers the benchmarks of the plan; they fill measurements as they run,
// and set failed when a set disagrees with the reference or a floor draws
// elsewhere than its operation (nothing more is timed then).
void RegisterBenchmarks(const Plan& plan, const Contenders& contenders, std::vector<Measurement>& measurements,
                        bool& failed);
