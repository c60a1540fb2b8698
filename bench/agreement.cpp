/*
 * Runs the stage's operations with each kernel set and compares what they leave with what the
 * reference kernels leave from the same start. CheckAgreement does this for the kernel sets,
 * PrepareFloor for the plots of a memory floor. Both work on the one global stage, so an outcome
 * is copied out before the next run overwrites it. Difference turns two outcomes into words, and
 * an empty string means they agree.
 */
#include "agreement.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "reference_kernels.h"

namespace {

// What a run leaves behind: the canvas, the field and the homing step's
// all-home answer.
struct Outcome {
    std::vector<uint32_t> pixels;
    std::vector<Particle> particles;
    bool allHome = false;
};

// The stage is left as the run left it, so a caller must put the start state back before another
// run can be compared with this one.
Outcome RunForOutcome(Operation op, const SceneKernels& k) {
    Outcome o;
    o.allHome = Run(op, k);
    o.pixels = CopyOfCanvas();
    o.particles = stage.particles;
    return o;
}

// The fields in the order of kParticleFieldNames.
constexpr int32_t Particle::*kFields[] = {&Particle::homeX, &Particle::homeY, &Particle::x, &Particle::y,
                                          &Particle::vx,    &Particle::vy,    &Particle::color};
// Only the counts are checked here. Difference pairs kFields[f] with kParticleFieldNames[f], so a
// new field must go to the same place in both lists.
static_assert(std::size(kFields) == std::size(kParticleFieldNames), "a name for every field");

// Where got departs from the reference's expected, in words; empty when it does not.
std::string Difference(const Outcome& got, const Outcome& expected, int32_t width) {
    std::string said;
    if (got.allHome != expected.allHome) {
        said += std::string("it answers all home ") + (got.allHome ? "true" : "false") +
                " where the reference answers " + (expected.allHome ? "true" : "false") + "; ";
    }
    size_t particles = 0, firstParticle = 0;
    for (size_t i = 0; i < got.particles.size(); ++i) {
        // The count goes up only when the bytes differ, since && stops before it otherwise, and
        // the index is kept only for the first. Differences at particles 5 and 9 give a count of 2
        // and firstParticle 5. Both outcomes must come from the same stage, as expected is read
        // with got's indices.
        if (std::memcmp(&got.particles[i], &expected.particles[i], sizeof(Particle)) != 0 && particles++ == 0) {
            firstParticle = i;
        }
    }
    if (particles > 0) {
        const Particle& a = got.particles[firstParticle];
        const Particle& b = expected.particles[firstParticle];
        said += std::to_string(particles) + " particles differ, the first is particle " +
                std::to_string(firstParticle) + ":";
        for (size_t f = 0; f < std::size(kFields); ++f) {
            if (a.*kFields[f] == b.*kFields[f]) continue;
            said += std::string(" ") + kParticleFieldNames[f] + " " + std::to_string(a.*kFields[f]) + " (reference " +
                    std::to_string(b.*kFields[f]) + ")";
        }
        said += "; ";
    }
    size_t pixels = 0, firstPixel = 0;
    for (size_t i = 0; i < got.pixels.size(); ++i) {
        if (got.pixels[i] != expected.pixels[i] && pixels++ == 0) firstPixel = i;
    }
    if (pixels > 0) {
        char first[96];
        // The index runs along the rows: at width 1920, pixel 1925 is column 5 of canvas row 1.
        std::snprintf(first, sizeof first, "the first at column %zu, canvas row %zu: %08x (reference %08x)",
                      firstPixel % static_cast<size_t>(width), firstPixel / static_cast<size_t>(width),
                      got.pixels[firstPixel], expected.pixels[firstPixel]);
        said += std::to_string(pixels) + " pixels differ, " + first + "; ";
    }
    // Each part ends in a semicolon and a space, and the last pair is cut off. An empty text must
    // be left alone, because its size less 2 would wrap around.
    if (!said.empty()) said.resize(said.size() - 2);
    return said;
}

// The settled homing starts from a field at home, the others from their own
// saved states (StartFrom); the flight is put back after it.
void StartFromForCheck(Operation op) {
    // StartFrom does nothing for this operation, so the field at home is put in place here. Only
    // the light scene saves settledParticles, and Measures keeps the dense scene from getting here
    // with it.
    if (op == Operation::kHomingSettled) Restore(stage.flyingPixels, stage.settledParticles);
    StartFrom(op, false);
}

}  // namespace

bool CheckAgreement(const Contenders& contenders) {
    bool agree = true;
    for (const OperationInfo& info : kOperations) {
        if (!Measures(stage.scene, info)) continue;
        StartFromForCheck(info.op);
        // Taken from the stage itself, so that each set starts from exactly what the reference
        // started from, whichever way the operation's state was set up.
        const std::vector<uint32_t> startPixels = CopyOfCanvas();
        const std::vector<Particle> startParticles = stage.particles;
        const Outcome expected = RunForOutcome(info.op, kReferenceKernels);
        for (const SceneKernels* set : contenders.sets) {
            if (set == &kReferenceKernels) continue;
            Restore(startPixels, startParticles);
            const std::string difference =
                Difference(RunForOutcome(info.op, *set), expected, stage.size.width);
            if (!difference.empty()) {
                std::printf("MISMATCH: the %s kernels' %s in the %s scene differs from the reference: %s\n",
                            set->name, info.name, StageName().c_str(), difference.c_str());
                // The loop goes on after a mismatch, so one run prints the departures of all sets
                // and operations.
                agree = false;
            }
        }
    }
    if (agree) {
        std::printf("%s: every kernel set leaves the same canvas and field as the reference\n",
                    StageName().c_str());
    }
    std::fflush(stdout);
    return agree;
}

bool PrepareFloor(const MemoryFloors& floors, const OperationInfo& info) {
    // Nothing is run for these two: the fade's floor has no field pass to compare, and the settled
    // homing's field has been put at home by Measure before the call.
    if (info.op == Operation::kFade || info.op == Operation::kHomingSettled) return true;
    StartFrom(info.op, false);
    const Outcome expected = RunForOutcome(info.op, kReferenceKernels);
    // Puts back the canvas alone. The particles stay where the reference run has just left them,
    // which is where the floor has to plot them.
    StartFrom(info.op, true);
    // The reference's fade stands in for the floor's own canvas pass, so that the pixels under the
    // plots are the operation's. The homing floor has no canvas pass, and its operation does not
    // fade either.
    if (FloorOf(info).canvasPass) kReferenceKernels.fadeCanvas(stage.canvas);
    RunFieldPass(floors, FloorOf(info));
    // A floor gives no all-home answer, so the expected one is filled in and only the canvas and
    // the field can differ.
    const Outcome got{CopyOfCanvas(), stage.particles, expected.allHome};
    const std::string difference = Difference(got, expected, stage.size.width);
    if (difference.empty()) return true;
    std::printf("FLOOR: the %s floor of %s in the %s scene does not draw what the operation draws: %s\n",
                FloorOf(info).name, info.name, StageName().c_str(), difference.c_str());
    std::fflush(stdout);
    return false;
}
