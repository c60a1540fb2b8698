// The scene benchmark: the cost of a frame's operations with every kernel set
// this processor runs, as ratios to the reference kernels and to the memory
// floor of the same work, measured in the same run (timing.h), on the worlds
// of stage.h, after a check that every set computes the reference's frames
// (agreement.h); then the tables and the guards (report.h, guards.h).
//
//   scene_bench [--check] [Google Benchmark's options]
//
// --check measures only what the guards look at. Either way the exit status
// is 1 when a set departs from the reference, a floor draws elsewhere than
// its operation, or a guard fails, and 0 otherwise.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "agreement.h"
#include "guards.h"
#include "report.h"
#include "timing.h"

namespace {

bool Everything(const ScreenSize&, Scene, Operation) {
    return true;
}

// Takes --check out of the arguments, which then go to Google Benchmark.
bool TakeCheckOption(int& argc, char** argv) {
    bool check = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return check;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckOption(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const Contenders contenders = FindContenders();
    if (contenders.sets[contenders.active] != &ActiveKernels()) {
        std::printf("the last set found, %s, is not the one the program runs, %s\n",
                    contenders.sets[contenders.active]->name, ActiveKernels().name);
        return 1;
    }
    const Plan plan = check ? Plan{{{1920, 1080}}, Guarded} : Plan{{{1920, 1080}, {3840, 2160}}, Everything};
    PrintLegend(contenders);
    std::vector<Measurement> measurements;
    bool failed = false;
    RegisterBenchmarks(plan, contenders, measurements, failed);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (failed) {
        std::printf("\nFAILED: a kernel set or a floor departs from the reference (see MISMATCH or FLOOR above)\n");
        return 1;
    }
    PrintRatios(contenders, measurements);
    if (!CheckGuards(contenders, measurements)) {
        std::printf("\nFAILED: a kernel set is slower than a guard allows\n");
        return 1;
    }
    return 0;
}
