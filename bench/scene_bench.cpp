// Frame costs of every kernel set this processor runs, against the reference
// kernels and against the memory floor of the same bytes, in one run.
//
// Each size gets a realistic state from a fixed warm-up: a synthetic desktop
// picture, then 200 frames with the attractor circling the centre and the
// button held for a quarter of every turn. Every timed frame starts from the
// same saved state, restored before the clock starts, the canvas last, so
// that it is in the cache as the frame's fade would leave it.
//
//   fade             FadeCanvas                        floor: rewrite the canvas in place
//   free frame       FadeCanvas + StepAttraction       floor: rewrite the field in place
//   held frame       the same with the button held     floor: rewrite the field in place
//   homing, flight   StepHoming, 12 frames into homing floor: rewrite the field in place
//   homing, settled  StepHoming, every particle home   floor: read the field
//
// The floors stream the same bytes with 32-byte loads and stores (16-byte
// ones without AVX2) and do nothing else. Each operation is timed in rounds,
// the floor and every kernel set once in each; a time is the median over the
// rounds, and a ratio the median of the rounds' own ratios, so that a change
// in what the rest of a shared machine does moves both sides of it alike.
#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "kernels.h"

namespace {

constexpr int kWarmUpFrames = 200;
constexpr int kTurnFrames = 120;   // one turn of the attractor around the centre
constexpr int kHeldPerTurn = 30;   // frames of each turn with the button held
constexpr int kHomingFrames = 12;  // homing frames before the in-flight state is taken

struct ScreenSize {
    int32_t width;
    int32_t height;
};

const ScreenSize kSizes[] = {{1920, 1080}, {3840, 2160}};

std::string SizeName(const ScreenSize& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// Pixel memory that starts on a page boundary, as the canvas bitmap's does.
struct CanvasMemory {
    std::vector<uint32_t> storage;
    uint32_t* first = nullptr;
    size_t count = 0;

    void Allocate(size_t n) {
        storage.assign(n + 1024, 0);
        const uintptr_t address = reinterpret_cast<uintptr_t>(storage.data());
        first = storage.data() + (4096 - address % 4096) % 4096 / sizeof(uint32_t);
        count = n;
    }
    uint32_t* data() const { return first; }
    size_t size() const { return count; }
    std::vector<uint32_t> Copy() const { return std::vector<uint32_t>(first, first + count); }
};

// The canvas and field being measured, and the saved states they start from.
struct Stage {
    ScreenSize size{0, 0};
    CanvasMemory pixels;
    std::vector<Particle> particles;
    Canvas canvas;
    ParticleField field;

    std::vector<uint32_t> flyingPixels;  // after the warm-up
    std::vector<Particle> flyingParticles;
    std::vector<uint32_t> homingPixels;  // a few homing frames later
    std::vector<Particle> homingParticles;
    std::vector<Particle> settledParticles;  // every particle at home
    int32_t attractorX = 0;                  // for the measured free and held frames
    int32_t attractorY = 0;
};

// One stage per size, each built once.
Stage stages[std::size(kSizes)];
Stage* stage = nullptr;

// A made-up desktop: a gradient, a few flat windows and some noise, so the
// fade meets dark and bright bytes and zeros in proportions like a real one.
void PaintDesktop(uint32_t* pixels, int32_t width, int32_t height) {
    uint32_t noise = 12345;
    for (int32_t r = 0; r < height; ++r) {
        for (int32_t c = 0; c < width; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const uint32_t blue = static_cast<uint32_t>(c * 255 / width);
            const uint32_t green = static_cast<uint32_t>(r * 255 / height);
            uint32_t pixel = blue | (green << 8) | ((noise >> 24) << 16);
            const bool window = (c / 300 + r / 200) % 3 == 0;
            if (window) pixel = (c / 300) % 2 ? 0x00F0F0F0u : 0x00202830u;
            pixels[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)] = pixel;
        }
    }
}

void AttractorAt(int frame, const ScreenSize& s, int32_t& x, int32_t& y) {
    const double angle = 2.0 * 3.14159265358979 * frame / kTurnFrames;
    const double radius = s.height / 4.0;
    x = static_cast<int32_t>(s.width / 2 + radius * std::cos(angle));
    y = static_cast<int32_t>(s.height / 2 + radius * std::sin(angle));
}

// The canvas goes last, so that it is in the cache as the frame's fade leaves it.
void Restore(const std::vector<uint32_t>& pixels, const std::vector<Particle>& particles) {
    std::memcpy(stage->particles.data(), particles.data(), particles.size() * sizeof(Particle));
    std::memcpy(stage->pixels.data(), pixels.data(), pixels.size() * sizeof(uint32_t));
}

void CheckAgreement(const ScreenSize& s);

void PrepareStage(const ScreenSize& s) {
    for (Stage& built : stages) {
        stage = &built;
        if (built.size.width == s.width && built.size.height == s.height) return;
        if (built.size.width == 0) break;
    }
    const size_t count = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    stage->size = s;
    stage->pixels.Allocate(count);
    stage->particles.assign(count, Particle{});
    stage->canvas = Canvas{s.width, s.height, stage->pixels.data()};
    stage->field = ParticleField{stage->particles.data(), count};

    PaintDesktop(stage->pixels.data(), s.width, s.height);
    BuildField(stage->field, stage->canvas);
    stage->settledParticles = stage->particles;
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
        int32_t ax, ay;
        AttractorAt(frame, s, ax, ay);
        FadeCanvas(stage->canvas);
        StepAttraction(stage->field, stage->canvas, ax, ay, frame % kTurnFrames < kHeldPerTurn);
    }
    AttractorAt(kWarmUpFrames, s, stage->attractorX, stage->attractorY);
    stage->flyingPixels = stage->pixels.Copy();
    stage->flyingParticles = stage->particles;
    for (int frame = 0; frame < kHomingFrames; ++frame) {
        FadeCanvas(stage->canvas);
        StepHoming(stage->field, stage->canvas);
    }
    stage->homingPixels = stage->pixels.Copy();
    stage->homingParticles = stage->particles;

    size_t flyingOnCanvas = 0, homingOnCanvas = 0, home = 0;
    for (const Particle& p : stage->flyingParticles) flyingOnCanvas += IsOnCanvas(stage->canvas, p.x, p.y);
    for (const Particle& p : stage->homingParticles) {
        homingOnCanvas += IsOnCanvas(stage->canvas, p.x, p.y);
        home += p.x == p.homeX && p.y == p.homeY;
    }
    const auto percent = [count](size_t n) {
        return 100.0 * static_cast<double>(n) / static_cast<double>(count);
    };
    std::cout.flush();
    std::printf(
        "%s: after the warm-up %.0f%% of the particles are on the canvas; after %d more frames of "
        "homing %.0f%% are, and %.0f%% are home\n",
        SizeName(s).c_str(), percent(flyingOnCanvas), kHomingFrames, percent(homingOnCanvas), percent(home));
    CheckAgreement(s);
    std::fflush(stdout);
}

// The operations timed, each on the state it starts from.
enum class Operation { kFade, kFreeFrame, kHeldFrame, kHomingInFlight, kHomingSettled };

struct OperationInfo {
    Operation op;
    const char* name;
    const char* floorName;
};

const OperationInfo kOperations[] = {
    {Operation::kFade, "fade", "canvas_rewrite"},
    {Operation::kFreeFrame, "free_frame", "field_rewrite"},
    {Operation::kHeldFrame, "held_frame", "field_rewrite"},
    {Operation::kHomingInFlight, "homing_in_flight", "field_rewrite"},
    {Operation::kHomingSettled, "homing_settled", "field_read"},
};

void StartFrom(Operation op) {
    switch (op) {
        case Operation::kFade:
            std::memcpy(stage->pixels.data(), stage->flyingPixels.data(),
                        stage->pixels.size() * sizeof(uint32_t));
            break;
        case Operation::kFreeFrame:
        case Operation::kHeldFrame:
            Restore(stage->flyingPixels, stage->flyingParticles);
            break;
        case Operation::kHomingInFlight:
            Restore(stage->homingPixels, stage->homingParticles);
            break;
        case Operation::kHomingSettled:
            break;  // a settled field stays settled
    }
}

void Run(Operation op, const SceneKernels& k) {
    switch (op) {
        case Operation::kFade:
            k.fadeCanvas(stage->canvas);
            break;
        case Operation::kFreeFrame:
        case Operation::kHeldFrame:
            k.fadeCanvas(stage->canvas);
            k.stepAttraction(stage->field, stage->canvas, stage->attractorX, stage->attractorY,
                             op == Operation::kHeldFrame);
            break;
        case Operation::kHomingInFlight:
        case Operation::kHomingSettled:
            benchmark::DoNotOptimize(k.stepHoming(stage->field, stage->canvas));
            break;
    }
}

// The floors: the same bytes streamed through the core and nothing more.
__attribute__((target("avx2"))) void RewriteAvx2(void* bytes, size_t size) {
    char* p = static_cast<char*>(bytes);
    size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        asm volatile("" : "+x"(a), "+x"(b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 32), b);
    }
    for (; i < size; ++i) p[i] = static_cast<char>(p[i] ^ 0);
}

__attribute__((target("avx2"))) void ReadAvx2(const void* bytes, size_t size) {
    const char* p = static_cast<const char*>(bytes);
    __m256i a = _mm256_setzero_si256(), b = a;
    size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        a = _mm256_or_si256(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
        b = _mm256_or_si256(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)));
    }
    __m256i all = _mm256_or_si256(a, b);
    benchmark::DoNotOptimize(all);
}

void RewriteSse2(void* bytes, size_t size) {
    char* p = static_cast<char*>(bytes);
    for (size_t i = 0; i + 16 <= size; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        asm volatile("" : "+x"(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), a);
    }
}

void ReadSse2(const void* bytes, size_t size) {
    const char* p = static_cast<const char*>(bytes);
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i + 16 <= size; i += 16)
        a = _mm_or_si128(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    benchmark::DoNotOptimize(a);
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

void RunFloor(const char* floorName) {
    static const bool avx2 = HasAvx2();
    const std::string name = floorName;
    if (name == "canvas_rewrite") {
        (avx2 ? RewriteAvx2 : RewriteSse2)(stage->pixels.data(), stage->pixels.size() * sizeof(uint32_t));
    } else if (name == "field_rewrite") {
        (avx2 ? RewriteAvx2 : RewriteSse2)(stage->particles.data(),
                                           stage->particles.size() * sizeof(Particle));
    } else {
        (avx2 ? ReadAvx2 : ReadSse2)(stage->particles.data(), stage->particles.size() * sizeof(Particle));
    }
}

// Milliseconds one run of body takes from the state op starts from.
template <typename Body>
double TimeOnce(Operation startFrom, Body body) {
    StartFrom(startFrom);
    const auto start = std::chrono::steady_clock::now();
    body();
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

// What a frame leaves behind: the canvas, the field and, for a homing step,
// its all-home answer.
struct Outcome {
    std::vector<uint32_t> pixels;
    std::vector<Particle> particles;
    bool allHome = false;
};

Outcome RunForOutcome(Operation op, const SceneKernels& k) {
    Outcome o;
    if (op == Operation::kHomingInFlight || op == Operation::kHomingSettled) {
        o.allHome = k.stepHoming(stage->field, stage->canvas);
    } else {
        Run(op, k);
    }
    o.pixels = stage->pixels.Copy();
    o.particles = stage->particles;
    return o;
}

constexpr const char* kFieldNames[] = {"homeX", "homeY", "x", "y", "vx", "vy", "color"};
constexpr int32_t Particle::*kFields[] = {&Particle::homeX, &Particle::homeY, &Particle::x, &Particle::y,
                                          &Particle::vx,    &Particle::vy,    &Particle::color};

// Where got departs from the reference's expected, in words; empty when it does not.
std::string Difference(const Outcome& got, const Outcome& expected, int32_t width) {
    std::string said;
    if (got.allHome != expected.allHome) {
        said += std::string("it answers all home ") + (got.allHome ? "true" : "false") + " where the reference answers " +
                (expected.allHome ? "true" : "false") + "; ";
    }
    size_t particles = 0, firstParticle = 0;
    for (size_t i = 0; i < got.particles.size(); ++i) {
        if (std::memcmp(&got.particles[i], &expected.particles[i], sizeof(Particle)) != 0 && particles++ == 0) {
            firstParticle = i;
        }
    }
    if (particles > 0) {
        const Particle& a = got.particles[firstParticle];
        const Particle& b = expected.particles[firstParticle];
        said += std::to_string(particles) + " particles differ, the first is particle " + std::to_string(firstParticle) +
                ":";
        for (size_t f = 0; f < std::size(kFields); ++f) {
            if (a.*kFields[f] == b.*kFields[f]) continue;
            said += std::string(" ") + kFieldNames[f] + " " + std::to_string(a.*kFields[f]) + " (reference " +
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
        std::snprintf(first, sizeof first, "the first is (%zu, %zu): %08x (reference %08x)",
                      firstPixel % static_cast<size_t>(width), firstPixel / static_cast<size_t>(width),
                      got.pixels[firstPixel], expected.pixels[firstPixel]);
        said += std::to_string(pixels) + " pixels differ, " + first + "; ";
    }
    if (!said.empty()) said.resize(said.size() - 2);
    return said;
}

// Set when a kernel set leaves a frame other than the reference's: its times
// would be those of a different program, and the run fails.
bool kernelsDisagree = false;

// One frame of every operation by every set, compared with the reference at
// full size, so that the figures are for kernels that agree.
void CheckAgreement(const ScreenSize& s) {
    const KernelList kernels = RunnableKernels();
    bool agree = true;
    for (const OperationInfo& info : kOperations) {
        if (info.op == Operation::kHomingSettled) Restore(stage->flyingPixels, stage->settledParticles);
        StartFrom(info.op);
        const std::vector<uint32_t> startPixels = stage->pixels.Copy();
        const std::vector<Particle> startParticles = stage->particles;
        const Outcome expected = RunForOutcome(info.op, kReferenceKernels);
        for (size_t i = 0; i < kernels.count; ++i) {
            Restore(startPixels, startParticles);
            const std::string difference = Difference(RunForOutcome(info.op, *kernels.sets[i]), expected, s.width);
            if (!difference.empty()) {
                std::printf("MISMATCH: the %s kernels' %s at %s differs from the reference: %s\n",
                            kernels.sets[i]->name, info.name, SizeName(s).c_str(), difference.c_str());
                agree = false;
            }
        }
        if (info.op == Operation::kHomingSettled) Restore(stage->flyingPixels, stage->settledParticles);
    }
    if (agree) {
        std::printf("%s: every kernel set leaves the same canvas and field as the reference\n",
                    SizeName(s).c_str());
    }
    kernelsDisagree = kernelsDisagree || !agree;
}

// The times of one operation at one size, a round at a time: in each round
// the floor and every kernel set run once, each from the same saved state, so
// that a ratio compares runs made moments apart, under the same load from the
// rest of the machine.
struct Rounds {
    std::vector<double> floorMs;
    std::vector<std::vector<double>> setMs;  // in the order of RunnableKernels
};

std::map<std::string, Rounds> measured;  // by size/operation

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t half = v.size() / 2;
    return v.size() % 2 ? v[half] : (v[half - 1] + v[half]) / 2;
}

// The median over the rounds of top[i] / bottom[i].
double MedianRatio(const std::vector<double>& top, const std::vector<double>& bottom) {
    std::vector<double> ratios;
    for (size_t i = 0; i < top.size() && i < bottom.size(); ++i) ratios.push_back(top[i] / bottom[i]);
    return Median(ratios);
}

void MeasureRounds(benchmark::State& state, const ScreenSize& s, const OperationInfo& info,
                   const KernelList& kernels) {
    PrepareStage(s);
    if (kernelsDisagree) {
        state.SkipWithError("a kernel set disagrees with the reference (see MISMATCH above)");
        return;
    }
    if (info.op == Operation::kHomingSettled) Restore(stage->flyingPixels, stage->settledParticles);
    Rounds& r = measured[SizeName(s) + "/" + info.name];
    r = Rounds{};
    r.setMs.resize(kernels.count);
    const size_t contenders = kernels.count + 1;  // the floor, then the sets
    size_t round = 0;
    for (auto _ : state) {
        double total = 0;
        // Each round starts with the next contender, so that none always runs first.
        for (size_t k = 0; k < contenders; ++k) {
            const size_t who = (round + k) % contenders;
            if (who == 0) {
                total += r.floorMs.emplace_back(TimeOnce(info.op, [&] { RunFloor(info.floorName); }));
            } else {
                const SceneKernels& set = *kernels.sets[who - 1];
                total += r.setMs[who - 1].emplace_back(TimeOnce(info.op, [&] { Run(info.op, set); }));
            }
        }
        state.SetIterationTime(total / 1000);
        ++round;
    }
    state.counters["floor_ms"] = Median(r.floorMs);
    for (size_t i = 0; i < kernels.count; ++i) {
        state.counters[std::string(kernels.sets[i]->name) + "_ms"] = Median(r.setMs[i]);
    }
}

// Rounds per operation: enough for steady medians, few enough that the 4K
// frames, whose rounds take half a second, finish in seconds. A fade takes a
// fifth of a millisecond at 1920x1080, where a passing disturbance weighs
// more: it gets more rounds.
int RoundsOf(Operation op) {
    return op == Operation::kFade ? 101 : 25;
}

void RegisterAll(const KernelList& kernels) {
    for (const ScreenSize& s : kSizes) {
        for (const OperationInfo& info : kOperations) {
            benchmark::RegisterBenchmark((SizeName(s) + "/" + info.name).c_str(),
                                         [s, info, kernels](benchmark::State& state) {
                                             MeasureRounds(state, s, info, kernels);
                                         })
                ->UseManualTime()
                ->Iterations(RoundsOf(info.op))
                ->Unit(benchmark::kMillisecond);
        }
    }
}

struct Goal {
    Operation op;
    double fasterThanReference;  // at least this many times, or 0
    double withinFloor;          // at most this many times the floor, or 0
};

const Goal kGoals[] = {
    {Operation::kFade, 0, 1.2},          {Operation::kFreeFrame, 3.5, 1.5},
    {Operation::kHeldFrame, 3.0, 0},     {Operation::kHomingInFlight, 2.0, 0},
    {Operation::kHomingSettled, 0, 1.2},
};

void PrintRatios(const KernelList& kernels) {
    const size_t best = kernels.count - 1;
    std::printf(
        "\nMedians over the rounds, one core (reference / kernel: how many times faster; kernel / floor: "
        "how far from the memory floor). Goals are checked for %s.\n",
        kernels.sets[best]->name);
    for (const ScreenSize& s : kSizes) {
        const std::string size = SizeName(s);
        std::printf("\n%-18s %10s", size.c_str(), "floor ms");
        for (size_t i = 0; i < kernels.count; ++i)
            std::printf(" %10s", (std::string(kernels.sets[i]->name) + " ms").c_str());
        for (size_t i = 1; i < kernels.count; ++i)
            std::printf(" %13s", (std::string("ref/") + kernels.sets[i]->name).c_str());
        for (size_t i = 1; i < kernels.count; ++i)
            std::printf(" %15s", (std::string(kernels.sets[i]->name) + "/floor").c_str());
        std::printf("  floor\n");
        for (const OperationInfo& info : kOperations) {
            const auto found = measured.find(size + "/" + info.name);
            if (found == measured.end()) continue;
            const Rounds& r = found->second;
            std::printf("%-18s %10.2f", info.name, Median(r.floorMs));
            for (size_t i = 0; i < kernels.count; ++i) std::printf(" %10.2f", Median(r.setMs[i]));
            for (size_t i = 1; i < kernels.count; ++i)
                std::printf(" %12.2fx", MedianRatio(r.setMs[0], r.setMs[i]));
            for (size_t i = 1; i < kernels.count; ++i)
                std::printf(" %14.2fx", MedianRatio(r.setMs[i], r.floorMs));
            std::printf("  %s\n", info.floorName);
        }
        for (const Goal& g : kGoals) {
            const OperationInfo& info = kOperations[static_cast<int>(g.op)];
            const auto found = measured.find(size + "/" + info.name);
            if (found == measured.end()) continue;
            const Rounds& r = found->second;
            if (g.fasterThanReference > 0) {
                const double speedup = MedianRatio(r.setMs[0], r.setMs[best]);
                std::printf("  goal %-18s >= %.1fx faster than reference: %5.2fx %s\n", info.name,
                            g.fasterThanReference, speedup,
                            speedup >= g.fasterThanReference ? "met" : "MISSED");
            }
            if (g.withinFloor > 0) {
                const double ratio = MedianRatio(r.setMs[best], r.floorMs);
                std::printf("  goal %-18s <= %.1fx of the %s floor: %5.2fx %s\n", info.name, g.withinFloor,
                            info.floorName, ratio, ratio <= g.withinFloor ? "met" : "MISSED");
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const KernelList kernels = RunnableKernels();
    std::printf("kernel sets:");
    for (size_t i = 0; i < kernels.count; ++i) std::printf(" %s", kernels.sets[i]->name);
    std::printf(" (the program runs %s)\n", ActiveKernels().name);
    RegisterAll(kernels);
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios(kernels);
    benchmark::Shutdown();
    if (kernelsDisagree) {
        std::printf("\nFAILED: a kernel set computes frames that differ from the reference (see MISMATCH above)\n");
        return 1;
    }
    return 0;
}
