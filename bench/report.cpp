/*
 * Turns the rounds gathered for each operation into printed text: a legend before the benchmarks
 * run, then tables of times and ratios, then the guards' verdicts. The figures are taken through
 * SteadyMs and SteadyRatio, and the verdicts come from Judge, so tables and guards reduce rounds
 * the same way. Nothing here changes the measurements; the answer of the guard check decides the
 * program's exit status.
 */
#include "report.h"

#include <cstdio>
#include <string>

#include "guards.h"

// Needs at least one set and an active index within them.
void PrintLegend(const Contenders& c) {
    std::printf("kernel sets:");
    for (const SceneKernels* set : c.sets) std::printf(" %s", set->name);
    std::printf(" (the program runs %s)%s\n", c.sets[c.active]->name,
                c.floors != nullptr ? "" : "; no memory floors: this processor does not run the AVX2 kernels");
    std::printf(
        "In Google Benchmark's table, Time and CPU are one run of the operation by the %s kernels, the\n"
        "program's; x_reference is how many times faster than the reference kernels they are, and x_floor\n"
        "how many times the memory floor they take (each time the 20th percentile of its rounds, as the\n"
        "guards take it). The tables after it give every set.\n\n",
        c.sets[c.active]->name);
    // The benchmark library writes its table next, so the legend is pushed out of the buffer
    // first.
    std::fflush(stdout);
}

// Rows take their columns from setMs and headings from c.sets, so the measurements must come from
// these same contenders.
void PrintRatios(const Contenders& c, const std::vector<Measurement>& measurements) {
    const bool floors = c.floors != nullptr;
    std::printf(
        "\nThe fastest fifth of the rounds (their 20th percentile), on one core:\n"
        "  <set> ms, floor ms   the time of one run of the operation by each kernel set and by the floor\n"
        "  ref/<set>            reference time / set time: how many times faster than the "
        "reference kernels\n");
    if (floors) {
        std::printf(
            "  <set>/floor          set time / floor time: how many times the memory floor\n"
            "  floor                the least the operation can cost here: the bytes it must read and write "
            "and the pixels\n"
            "                       it must store, in index order, with nothing computed but where each "
            "particle is drawn:\n");
        for (const FloorInfo& f : kFloors) std::printf("    %-19s %s\n", f.name, f.what);
    }
    std::string title;
    for (const Measurement& m : measurements) {
        // A benchmark that ran no round has no times: SteadyMs would give 0 for each, and the
        // ratios would be 0 / 0.
        if (m.rounds.setMs.empty() || m.rounds.setMs[0].empty()) continue;
        const std::string stageTitle = SizeName(m.size) + " " + SceneName(m.scene);
        // A heading is printed when the stage changes, so a stage's measurements must stand
        // together to share one.
        if (stageTitle != title) {
            title = stageTitle;
            std::printf("\n%-18s", title.c_str());
            for (const SceneKernels* set : c.sets) std::printf(" %12s", (std::string(set->name) + " ms").c_str());
            if (floors) std::printf(" %10s", "floor ms");
            // Starts at 1 because set 0 is the reference, whose ratio to itself says nothing.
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
        for (const std::vector<double>& ms : r.setMs) std::printf(" %12.2f", SteadyMs(ms));
        if (floors) std::printf(" %10.2f", SteadyMs(r.floorMs));
        // With a reference of 6.0 ms, a set of 2.0 and a floor of 1.6, the row shows 3.00x here
        // and 1.25x below. The x takes a column, hence 12 under a heading of 13.
        for (size_t i = 1; i < c.sets.size(); ++i) std::printf(" %12.2fx", SteadyRatio(r.setMs[0], r.setMs[i]));
        if (floors) {
            for (size_t i = 1; i < c.sets.size(); ++i)
                std::printf(" %14.2fx", SteadyRatio(r.setMs[i], r.floorMs));
            std::printf("  %s", FloorOf(info).name);
        }
        std::printf("\n");
    }
}

// Without floors a measured guard is skipped, not failed: ten of them give "0 of 0 guards hold, 10
// do not apply here" and true.
bool CheckGuards(const Contenders& c, const std::vector<Measurement>& measurements) {
    std::printf("\nGuards, each a kernel set's time to its floor's, and beside it, as a figure only, how many\n"
                "times faster than the reference the set is (a loaded memory bus moves that, not the guard):\n");
    int failed = 0, checked = 0, skipped = 0;
    for (const Guard& g : kGuards) {
        const Judgement j = Judge(g, c, measurements);
        if (j.verdict == Verdict::kNotMeasured) continue;
        const std::string what =
            SizeName(g.size) + " " + SceneName(g.scene) + " " + InfoOf(g.op).name + ", " + g.set + " / floor";
        if (j.verdict == Verdict::kNoSet || j.verdict == Verdict::kNoFloor) {
            std::printf("  %-44s  not here (no %s on this processor)\n", what.c_str(),
                        j.verdict == Verdict::kNoSet ? g.set : "memory floor");
            ++skipped;
            continue;
        }
        // Judge compares the unrounded ratio, so 1.553 against 1.55 prints as 1.55x and still
        // fails.
        const bool holds = j.verdict == Verdict::kHolds;
        std::printf("  %-44s %5.2fx, at most %4.2fx: %-6s %6.2fx the reference's speed\n", what.c_str(), j.ratio,
                    g.limit, holds ? "ok" : "FAILED", j.figure);
        ++checked;
        failed += holds ? 0 : 1;
    }
    if (checked + skipped == 0) {
        std::printf("  none measured in this run\n");
    } else {
        // The temporary string lives until printf returns, so its c_str() stays valid for the
        // call.
        std::printf("%d of %d guards hold%s\n", checked - failed, checked,
                    skipped > 0 ? (", " + std::to_string(skipped) + " do not apply here").c_str() : "");
    }
    return failed == 0;
}
