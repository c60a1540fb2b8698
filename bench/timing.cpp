#include "timing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "agreement.h"
#include "guards.h"

namespace {

// Milliseconds one run of body takes from the state op starts from.
template <typename Body>
double TimeOnce(Operation op, bool forFloor, Body body) {
    // Before the clock starts, so that the copying is not counted.
    StartFrom(op, forFloor);
    const auto start = std::chrono::steady_clock::now();
    body();
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

// Rounds per operation. At 1920x1080, where the guards look, a hundred: with
// 25 a run beside a build could find most rounds of a frame disturbed, and a
// guard's ratio moved by half. The fade takes a fifth of a millisecond there,
// where a passing disturbance weighs more: it gets three times as many. The
// 4K frames, whose rounds take a third of a second with the restores, get
// few enough to finish in seconds.
int RoundsOf(const ScreenSize& s, Operation op) {
    const bool large = static_cast<int64_t>(s.width) * s.height > 1920 * 1080;
    if (op == Operation::kFade) return large ? 31 : 300;
    return large ? 15 : 100;
}

// Copied into each registered benchmark. What the pointers lead to must outlive the run of the
// benchmarks, as the locals of main do.
struct Job {
    ScreenSize size;
    Scene scene;
    Operation op;
    const Contenders* contenders;
    std::vector<Measurement>* measurements;
    bool* failed;
};

// The stage whose sets were checked last, and whether they agreed.
ScreenSize checkedSize{0, 0};
Scene checkedScene = Scene::kLight;

void Measure(benchmark::State& state, const Job& job) {
    if (!*job.failed && (checkedSize.width != job.size.width || checkedSize.height != job.size.height ||
                         checkedScene != job.scene)) {
        PrepareStage(job.size, job.scene);
        checkedSize = job.size;
        checkedScene = job.scene;
        *job.failed = !CheckAgreement(*job.contenders);
    }
    if (*job.failed) {
        state.SkipWithError("a kernel set or a floor departs from the reference (see above)");
        return;
    }
    const OperationInfo& info = InfoOf(job.op);
    if (job.op == Operation::kHomingSettled) Restore(stage.flyingPixels, stage.settledParticles);
    const Contenders& c = *job.contenders;
    if (c.floors != nullptr && !PrepareFloor(*c.floors, info)) {
        *job.failed = true;
        state.SkipWithError("a floor draws elsewhere than its operation (see above)");
        return;
    }
    Measurement& m = job.measurements->emplace_back(Measurement{job.size, job.scene, job.op, {}});
    m.rounds.setMs.resize(c.sets.size());
    const size_t contenders = c.sets.size() + (c.floors != nullptr ? 1 : 0);
    size_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round starts with the next contender, so that none always runs first.
        for (size_t k = 0; k < contenders; ++k) {
            const size_t who = (round + k) % contenders;
            if (who == c.sets.size()) {
                m.rounds.floorMs.push_back(TimeOnce(job.op, true, [&] { RunFloor(*c.floors, FloorOf(info)); }));
                continue;
            }
            const SceneKernels& set = *c.sets[who];
            const bool active = who == c.active;
            m.rounds.setMs[who].push_back(TimeOnce(job.op, false, [&] {
                if (active) state.ResumeTiming();
                benchmark::DoNotOptimize(Run(job.op, set));
                if (active) state.PauseTiming();
            }));
        }
        state.ResumeTiming();
        ++round;
    }
    const std::vector<double>& reference = m.rounds.setMs[0];
    const std::vector<double>& active = m.rounds.setMs[c.active];
    state.counters["x_reference"] = SteadyRatio(reference, active);
    if (c.floors != nullptr) state.counters["x_floor"] = SteadyRatio(active, m.rounds.floorMs);
}

}  // namespace

void RegisterBenchmarks(const Plan& plan, const Contenders& contenders, std::vector<Measurement>& measurements,
                        bool& failed) {
    for (const ScreenSize& s : plan.sizes) {
        // All operations of one size and scene are registered in a row, so in that order each
        // stage is built once.
        for (Scene scene : {Scene::kLight, Scene::kDense}) {
            for (const OperationInfo& info : kOperations) {
                if (!Measures(scene, info) || !plan.wanted(s, scene, info.op)) continue;
                const Job job{s, scene, info.op, &contenders, &measurements, &failed};
                const std::string name = SizeName(s) + "/" + SceneName(scene) + "/" + info.name;
                // The job is captured by value, since the loop's own copy is gone by the time the
                // benchmark runs.
                benchmark::RegisterBenchmark(name.c_str(), [job](benchmark::State& state) { Measure(state, job); })
                    ->Iterations(RoundsOf(s, info.op))
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}
