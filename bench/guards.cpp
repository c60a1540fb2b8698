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

// LIMITS
const Guard kGuards[10] = {
    {kHd, Scene::kLight, Operation::kFade, "avx2", 2.5},
    {kHd, Scene::kLight, Operation::kFreeFrame, "avx2", 1.6},
    {kHd, Scene::kDense, Operation::kFreeFrame, "avx2", 1.6},
    {kHd, Scene::kLight, Operation::kHeldFrame, "avx2", 1.6},
    {kHd, Scene::kDense, Operation::kHeldFrame, "avx2", 1.8},
    {kHd, Scene::kLight, Operation::kHomingInFlight, "avx2", 1.4},
    {kHd, Scene::kDense, Operation::kHomingInFlight, "avx2", 1.4},
    {kHd, Scene::kLight, Operation::kHomingSettled, "avx2", 1.2},
    {kHd, Scene::kLight, Operation::kFade, "portable", 4.0},
    {kHd, Scene::kDense, Operation::kFreeFrame, "portable", 3.0},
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
