// The guards' verdicts on made-up rounds: where the limit falls, which time
// of a run's rounds stands for it, and the guards that do not apply.
#include <gtest/gtest.h>

#include <vector>

#include "guards.h"

namespace {

constexpr ScreenSize kSize{1920, 1080};
constexpr size_t kRounds = 100;

const SceneKernels kReference{"reference", nullptr, nullptr, nullptr};
const SceneKernels kAvx2{"avx2", nullptr, nullptr, nullptr};
const MemoryFloors kFloors{nullptr, nullptr};

const Guard kFadeGuard{kSize, Scene::kLight, Operation::kFade, "avx2", 1.5};

Contenders ReferenceAndAvx2() {
    return Contenders{{&kReference, &kAvx2}, &kFloors, 1};
}

// kRounds rounds of ms, the first `slow` of them at slowMs instead.
std::vector<double> Times(double ms, size_t slow = 0, double slowMs = 0.0) {
    std::vector<double> v(kRounds, ms);
    for (size_t i = 0; i < slow; ++i) v[i] = slowMs;
    return v;
}

std::vector<Measurement> FadeMeasured(const std::vector<double>& avx2Ms, const std::vector<double>& floorMs) {
    return {Measurement{kSize, Scene::kLight, Operation::kFade, Rounds{floorMs, {Times(30.0), avx2Ms}}}};
}

struct Case {
    const char* what;
    std::vector<double> avx2Ms;
    std::vector<double> floorMs;
    Verdict verdict;
    double ratio;
};

TEST(Guard, HoldsAtItsLimitAndFailsOverItByTheFastestFifthOfTheRounds) {
    const Case cases[] = {
        {"at the limit", Times(3.0), Times(2.0), Verdict::kHolds, 1.5},
        {"just over it", Times(3.03), Times(2.0), Verdict::kFails, 1.515},
        {"well under it", Times(2.2), Times(2.0), Verdict::kHolds, 1.1},
        // A build beside the run takes the core from most of the set's rounds.
        {"the set disturbed in three rounds of five", Times(2.2, 60, 9.0), Times(2.0), Verdict::kHolds, 1.1},
        // Nor does a floor slowed in most rounds hide a slower set.
        {"a slow set, the floor disturbed in three rounds of five", Times(3.2), Times(2.0, 60, 4.0),
         Verdict::kFails, 1.6},
        // A few lucky rounds do not speak for the run.
        {"a slow set, fast in one round of twenty", Times(3.2, 5, 2.0), Times(2.0), Verdict::kFails, 1.6},
        {"the floor fast in one round of twenty", Times(2.8), Times(2.0, 5, 1.0), Verdict::kHolds, 1.4},
    };
    for (const Case& c : cases) {
        const Judgement j = Judge(kFadeGuard, ReferenceAndAvx2(), FadeMeasured(c.avx2Ms, c.floorMs));
        EXPECT_EQ(j.verdict, c.verdict) << c.what;
        EXPECT_DOUBLE_EQ(j.ratio, c.ratio) << c.what;
    }
}

TEST(Guard, GivesHowManyTimesFasterThanTheReferenceAsAFigure) {
    const Judgement j = Judge(kFadeGuard, ReferenceAndAvx2(), FadeMeasured(Times(2.5), Times(2.0)));
    EXPECT_DOUBLE_EQ(j.figure, 12.0);  // the reference's 30 ms
}

TEST(Guard, DoesNotApplyWithoutItsSetItsFloorOrItsMeasurement) {
    const std::vector<Measurement> measured = FadeMeasured(Times(9.0), Times(2.0));
    const Contenders noAvx2{{&kReference}, nullptr, 0};
    EXPECT_EQ(Judge(kFadeGuard, noAvx2, measured).verdict, Verdict::kNoSet);

    const std::vector<Measurement> noFloor = FadeMeasured(Times(9.0), {});
    EXPECT_EQ(Judge(kFadeGuard, ReferenceAndAvx2(), noFloor).verdict, Verdict::kNoFloor);

    const Guard elsewhere[] = {
        {ScreenSize{3840, 2160}, Scene::kLight, Operation::kFade, "avx2", 1.5},
        {kSize, Scene::kDense, Operation::kFade, "avx2", 1.5},
        {kSize, Scene::kLight, Operation::kFreeFrame, "avx2", 1.5},
    };
    for (const Guard& g : elsewhere) {
        EXPECT_EQ(Judge(g, ReferenceAndAvx2(), measured).verdict, Verdict::kNotMeasured);
    }
}

}  // namespace
