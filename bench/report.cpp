/*
 * Turns the measurements into tables and into a pass or fail. The columns follow the contenders'
 * order, setMs[i] holding the times of c.sets[i] and index 0 being the reference. Guarded and
 * CheckGuards read the same guard table, the first to choose what to measure and the second to
 * judge it afterwards. Where there are no memory floors, the floor columns are left out and the
 * guards are skipped instead of failing.
 */
#include "report.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Every guard is set at this size, so a plan without it measures nothing that the guards look at.
constexpr ScreenSize kHd{1920, 1080};

// The guards: set where the kernels stand now with a margin for the noise
// of a shared machine (README: scripts/bench --check). A change that slows
// the program's kernels past one of them fails the check.
const Guard kGuards[] = {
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

bool Same(const ScreenSize& a, const ScreenSize& b) {
    return a.width == b.width && a.height == b.height;
}

// Gives the first measurement that matches and has times, or null. The pointer leads into the
// vector, so it holds only until the vector grows.
const Measurement* Find(const std::vector<Measurement>& measurements, const ScreenSize& size, Scene scene,
                        Operation op) {
    for (const Measurement& m : measurements) {
        // A measurement is added to the list before its first round, so one without times can be
        // there. The test for an empty setMs must come before the look at its first entry.
        if (Same(m.size, size) && m.scene == scene && m.op == op && !m.rounds.setMs.empty() &&
            !m.rounds.setMs[0].empty()) {
            return &m;
        }
    }
    return nullptr;
}

// The index of the set of this name among the contenders, or -1.
int IndexOf(const Contenders& c, const char* name) {
    // The names are compared as text, because the guards and the kernel sets each hold their own
    // pointer. The -1 makes CheckGuards skip the guard.
    for (size_t i = 0; i < c.sets.size(); ++i) {
        if (std::strcmp(c.sets[i]->name, name) == 0) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// The guard's set plays no part: one measurement times all the sets, so the avx2 and portable
// guards on the light fade share one.
bool Guarded(const ScreenSize& size, Scene scene, Operation op) {
    for (const Guard& g : kGuards) {
        if (Same(g.size, size) && g.scene == scene && g.op == op) return true;
    }
    return false;
}

void PrintLegend(const Contenders& c) {
    std::printf("kernel sets:");
    for (const SceneKernels* set : c.sets) std::printf(" %s", set->name);
    std::printf(" (the program runs %s)%s\n", c.sets[c.active]->name,
                c.floors != nullptr ? "" : "; no memory floors: this processor does not run the AVX2 kernels");
    std::printf(
        "In Google Benchmark's table, Time and CPU are one run of the operation by the %s kernels, the\n"
        "program's; x_reference is how many times faster than the reference kernels they are, and x_floor\n"
        "how many times the memory floor they take (medians over the rounds). The tables after it give\n"
        "every set.\n\n",
        c.sets[c.active]->name);
    std::fflush(stdout);
}

void PrintRatios(const Contenders& c, const std::vector<Measurement>& measurements) {
    const bool floors = c.floors != nullptr;
    std::printf(
        "\nMedians over the rounds, on one core:\n"
        "  <set> ms, floor ms   the time of one run of the operation by each kernel set and by the floor\n"
        "  ref/<set>            the rounds' reference time / set time: how many times faster than the "
        "reference kernels\n");
    if (floors) {
        std::printf(
            "  <set>/floor          the rounds' set time / floor time: how many times the memory floor\n"
            "  floor                the least the operation can cost here: the bytes it must read and write "
            "and the pixels\n"
            "                       it must store, in index order, with nothing computed but where each "
            "particle is drawn:\n");
        // The name column of 19 holds the longest name, which has 18 characters. The second line
        // of kFrame's text is indented by hand to match: 4 spaces, 19 for the name and 1 more make
        // 24.
        for (const FloorInfo& f : kFloors) std::printf("    %-19s %s\n", f.name, f.what);
    }
    std::string title;
    for (const Measurement& m : measurements) {
        if (m.rounds.setMs.empty() || m.rounds.setMs[0].empty()) continue;
        const std::string stageTitle = SizeName(m.size) + " " + SceneName(m.scene);
        // A new heading is printed when the size or scene changes from the row before. This counts
        // on the measurements of one stage standing together, as RegisterBenchmarks registers
        // them; otherwise headings would repeat.
        if (stageTitle != title) {
            title = stageTitle;
            std::printf("\n%-18s", title.c_str());
            for (const SceneKernels* set : c.sets) std::printf(" %12s", (std::string(set->name) + " ms").c_str());
            if (floors) std::printf(" %10s", "floor ms");
            // Starts at 1, since the reference's ratio to itself would say nothing. The row loops
            // below must skip it too, or the figures would slip out from under their headings.
            for (size_t i = 1; i < c.sets.size(); ++i)
                std::printf(" %13s", (std::string("ref/") + c.sets[i]->name).c_str());
            if (floors) {
                for (size_t i = 1; i < c.sets.size(); ++i)
                    std::printf(" %15s", (std::string(c.sets[i]->name) + "/floor").c_str());
                std::printf("  floor");
            }
            std::printf("\n");
        }
        const Rounds& r = m.rounds;
        const OperationInfo& info = InfoOf(m.op);
        std::printf("%-18s", info.name);
        for (const std::vector<double>& ms : r.setMs) std::printf(" %12.2f", Median(ms));
        if (floors) std::printf(" %10.2f", Median(r.floorMs));
        // The x takes one place, so 12 digits and an x fill the 13 of the heading, and 14 and an x
        // the 15 of the floor ratios. The ratio is the median of the rounds' ratios, so it need
        // not equal the quotient of the two medians printed in the same row.
        for (size_t i = 1; i < c.sets.size(); ++i) std::printf(" %12.2fx", MedianRatio(r.setMs[0], r.setMs[i]));
        if (floors) {
            for (size_t i = 1; i < c.sets.size(); ++i)
                std::printf(" %14.2fx", MedianRatio(r.setMs[i], r.floorMs));
            std::printf("  %s", FloorOf(info).name);
        }
        std::printf("\n");
    }
}

bool CheckGuards(const Contenders& c, const std::vector<Measurement>& measurements) {
    std::printf("\nGuards, each a kernel set's time to its floor's, and beside it, as a figure only, how many\n"
                "times faster than the reference the set is (a loaded memory bus moves that, not the guard):\n");
    // A guard whose operation was not measured enters none of these counts; one whose set or floor
    // is not here is skipped and cannot fail.
    int failed = 0, checked = 0, skipped = 0;
    for (const Guard& g : kGuards) {
        const Measurement* m = Find(measurements, g.size, g.scene, g.op);
        if (m == nullptr) continue;  // not measured in this run (a filter)
        const int set = IndexOf(c, g.set);
        const std::string what =
            SizeName(g.size) + " " + SceneName(g.scene) + " " + InfoOf(g.op).name + ", " + g.set + " / floor";
        // Without floor times there is nothing to divide by, and a set of -1 must not reach the
        // index below.
        if (set < 0 || m->rounds.floorMs.empty()) {
            std::printf("  %-44s  not here (no %s on this processor)\n", what.c_str(),
                        set < 0 ? g.set : "memory floor");
            ++skipped;
            continue;
        }
        const std::vector<double>& ms = m->rounds.setMs[static_cast<size_t>(set)];
        const double ratio = MedianRatio(ms, m->rounds.floorMs);
        // Reference time over set time, so above 1 means faster than the reference. It is printed
        // but does not enter the verdict.
        const double figure = MedianRatio(m->rounds.setMs[0], ms);
        // The limit itself still passes. With a limit of 2.5 and a floor of 0.20 ms, a fade of
        // 0.48 ms has the ratio 2.4 and holds, and one of 0.52 ms has 2.6 and fails.
        const bool holds = ratio <= g.limit;
        std::printf("  %-44s %5.2fx, at most %4.2fx: %-6s %6.2fx the reference's speed\n", what.c_str(), ratio,
                    g.limit, holds ? "ok" : "FAILED", figure);
        ++checked;
        failed += holds ? 0 : 1;
    }
    if (checked + skipped == 0) {
        std::printf("  none measured in this run\n");
    } else {
        // The total counts only guards that were judged. If all ten are skipped for want of a
        // floor, this prints 0 of 0 and that 10 do not apply here.
        std::printf("%d of %d guards hold%s\n", checked - failed, checked,
                    skipped > 0 ? (", " + std::to_string(skipped) + " do not apply here").c_str() : "");
    }
    // Also true when nothing was judged, whether because a filter left the guarded operations out
    // or because none applies on this processor.
    return failed == 0;
}
