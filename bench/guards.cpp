#include "guards.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr ScreenSize kHd{1920, 1080};

bool Same(const ScreenSize& a, const ScreenSize& b) {
    return a.width == b.width && a.height == b.height;
}

const Measurement* Find(const std::vector<Measurement>& measurements, const ScreenSize& size, Scene scene,
                        Operation op) {
    for (const Measurement& m : measurements) {
        if (Same(m.size, size) && m.scene == scene && m.op == op && !m.rounds.setMs.empty() &&
            !m.rounds.setMs[0].empty()) {
            return &m;
        }
    }
    return nullptr;
}

// The index of the set of this name among the contenders, or -1.
int IndexOf(const Contenders& c, const char* name) {
    for (size_t i = 0; i < c.sets.size(); ++i) {
        if (std::strcmp(c.sets[i]->name, name) == 0) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// Each limit sits above what its guard measured and below what the kernel it
// guards made 1.5 times as slow gave: the figures of 10 runs of
// scripts/bench --check on CPU 1 of a shared 15-core machine, idle (nothing
// else on its two cores) and busy (a build on them, cmake --build
// --clean-first -j 2), and of the planted slowdowns, idle and busy
// (docs/bench.md). The ratios fall when other cores load the memory bus, which
// slows the floors more than the kernels; a limit must clear the highest, from
// a quiet machine, while a slowdown on a loaded one still passes it.
//                                                                      idle       busy       1.5x slower
const Guard kGuards[10] = {
    {kHd, Scene::kLight, Operation::kFade, "avx2", 1.55},             // 1.23-1.32  1.17-1.38  1.80-1.90
    {kHd, Scene::kLight, Operation::kFreeFrame, "avx2", 1.35},        // 1.02-1.17  1.01-1.18  1.49-1.57
    {kHd, Scene::kDense, Operation::kFreeFrame, "avx2", 1.30},        // 1.00-1.15  1.01-1.14  1.48-1.50
    {kHd, Scene::kLight, Operation::kHeldFrame, "avx2", 1.50},        // 1.06-1.40  1.11-1.42  1.68-1.84
    {kHd, Scene::kDense, Operation::kHeldFrame, "avx2", 1.45},        // 1.06-1.38  1.16-1.38  1.50-1.95
    {kHd, Scene::kLight, Operation::kHomingInFlight, "avx2", 1.25},   // 1.02-1.06  1.02-1.07  1.50-1.59
    {kHd, Scene::kDense, Operation::kHomingInFlight, "avx2", 1.30},   // 1.04-1.11  1.05-1.11  1.64-1.73
    {kHd, Scene::kLight, Operation::kHomingSettled, "avx2", 1.20},    // 0.93-1.00  0.93-1.00  1.47-1.63
    {kHd, Scene::kLight, Operation::kFade, "portable", 3.10},         // 2.34-2.82  2.30-2.66  3.59-3.69
    {kHd, Scene::kDense, Operation::kFreeFrame, "portable", 2.85},    // 2.01-2.57  2.02-2.61  3.43-3.43
};

bool Guarded(const ScreenSize& size, Scene scene, Operation op) {
    for (const Guard& g : kGuards) {
        if (Same(g.size, size) && g.scene == scene && g.op == op) return true;
    }
    return false;
}

double SteadyMs(std::vector<double> ms) {
    if (ms.empty()) return 0.0;
    const size_t fifth = (ms.size() - 1) / 5;
    std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(fifth), ms.end());
    return ms[fifth];
}

double SteadyRatio(const std::vector<double>& top, const std::vector<double>& bottom) {
    return SteadyMs(top) / SteadyMs(bottom);
}

Judgement Judge(const Guard& g, const Contenders& c, const std::vector<Measurement>& measurements) {
    const Measurement* m = Find(measurements, g.size, g.scene, g.op);
    if (m == nullptr) return {Verdict::kNotMeasured, 0.0, 0.0};
    const int set = IndexOf(c, g.set);
    if (set < 0) return {Verdict::kNoSet, 0.0, 0.0};
    if (m->rounds.floorMs.empty()) return {Verdict::kNoFloor, 0.0, 0.0};
    const std::vector<double>& ms = m->rounds.setMs[static_cast<size_t>(set)];
    const double ratio = SteadyRatio(ms, m->rounds.floorMs);
    return {ratio <= g.limit ? Verdict::kHolds : Verdict::kFails, ratio, SteadyRatio(m->rounds.setMs[0], ms)};
}
