// Frame costs of every kernel set this processor runs, against the reference
// kernels and against the memory floor of the same work, in one run; the run
// fails (exit status 1) when a set's frame differs from the reference's.
//
// Each size gets two scenes, each from a fixed warm-up of a synthetic desktop
// picture:
//
//   light  the attractor circles the centre, the button held for a quarter of
//          every turn: most particles fly off the canvas, so a frame is
//          mostly the walk over the field.
//   dense  the pointer draws a figure of eight about the centre as a user's
//          hand would, the same size in pixels on every screen, and the
//          attractor trails it as a free frame moves it. Tuned to keep on the
//          canvas the share of the particles a real run keeps there (about a
//          third at 1920x1080, seven eighths at 3840x2160), so that drawing
//          them weighs in the frame as it does for a user.
//
// Every timed run starts from the same saved state, restored before the clock
// starts, the canvas last, so that it is in the cache as the frame's fade
// would leave it.
//
//   fade             FadeCanvas                        (light scene only)
//   free frame       FadeCanvas + StepAttraction
//   held frame       the same with the button held
//   homing, flight   StepHoming, 12 frames into homing
//   homing, settled  StepHoming, every particle home   (light scene only)
//
// Each is set against a floor: the bytes it must read and write and the pixel
// stores it must make, in index order, with nothing computed but where each
// particle is drawn (see kFloors). Each operation is timed in rounds, the
// floor and every kernel set once in each; a time is the median over the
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

#include "reference_kernels.h"

namespace {

constexpr int kWarmUpFrames = 200;  // both scenes
constexpr int kHomingFrames = 12;   // homing frames before the in-flight state is taken

// The light scene's attractor.
constexpr int kTurnFrames = 120;  // one turn around the centre
constexpr int kHeldPerTurn = 30;  // frames of each turn with the button held

// The dense scene's pointer: a figure of eight, in pixels whatever the screen
// (a hand moves the pointer as far on any screen), at up to 24 pixels a frame.
constexpr int kEightFrames = 160;        // one figure
constexpr double kEightHalfWidth = 600;  // pixels either side of the centre
constexpr double kEightHalfHeight = 280;

struct ScreenSize {
    int32_t width;
    int32_t height;
};

const ScreenSize kSizes[] = {{1920, 1080}, {3840, 2160}};

std::string SizeName(const ScreenSize& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

enum class Scene { kLight, kDense };

struct SceneInfo {
    Scene scene;
    const char* name;
};

const SceneInfo kScenes[] = {{Scene::kLight, "light"}, {Scene::kDense, "dense"}};

// The operations timed, each on the state it starts from.
enum class Operation { kFade, kFreeFrame, kHeldFrame, kHomingInFlight, kHomingSettled };

// What an operation cannot do without, and so the least it can cost here.
enum class Floor { kCanvas, kFrame, kStep, kSettledStep };

struct FloorInfo {
    Floor floor;
    const char* name;
    bool canvasPass;  // every pixel read and written, as the fade does
    bool fieldPass;   // every particle read, and each one on the canvas stored at its pixel
    bool fieldWrite;  // every particle written back too, as a step that moves them does
    const char* what;
};

const FloorInfo kFloors[] = {
    {Floor::kCanvas, "canvas", true, false, false, "every pixel read and written"},
    {Floor::kFrame, "canvas+field+plots", true, true, true,
     "the same, then every particle read and written, and each particle on the canvas\n"
     "                        storing its colour at its pixel, in index order: what a frame must do"},
    {Floor::kStep, "field+plots", false, true, true,
     "the field and the plots alone: what a homing step must do"},
    {Floor::kSettledStep, "field_read+plots", false, true, false,
     "every particle read, and the plots: what a homing step must do when no particle moves"},
};

struct OperationInfo {
    Operation op;
    const char* name;
    Floor floor;
    bool dense;  // measured in the dense scene too; the fade and a settled field do not depend on the flight
};

const OperationInfo kOperations[] = {
    {Operation::kFade, "fade", Floor::kCanvas, false},
    {Operation::kFreeFrame, "free_frame", Floor::kFrame, true},
    {Operation::kHeldFrame, "held_frame", Floor::kFrame, true},
    {Operation::kHomingInFlight, "homing_in_flight", Floor::kStep, true},
    {Operation::kHomingSettled, "homing_settled", Floor::kSettledStep, false},
};

const FloorInfo& FloorOf(const OperationInfo& info) {
    return kFloors[static_cast<int>(info.floor)];
}

bool Measures(Scene scene, const OperationInfo& info) {
    return scene == Scene::kLight || info.dense;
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
// One at a time: at 3840x2160 a stage holds over a gigabyte.
struct Stage {
    ScreenSize size{0, 0};
    Scene scene = Scene::kLight;
    CanvasMemory pixels;
    std::vector<Particle> particles;
    Canvas canvas;
    ParticleField field;

    std::vector<uint32_t> flyingPixels;  // after the warm-up
    std::vector<Particle> flyingParticles;
    std::vector<uint32_t> homingPixels;  // a few homing frames later
    std::vector<Particle> homingParticles;
    std::vector<Particle> settledParticles;  // every particle at home
    // The attractor of the measured free and held frames.
    int32_t freeX = 0, freeY = 0;
    int32_t heldX = 0, heldY = 0;
};

Stage stage;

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

void CircleAt(int frame, const ScreenSize& s, int32_t& x, int32_t& y) {
    const double angle = 2.0 * 3.14159265358979 * frame / kTurnFrames;
    const double radius = s.height / 4.0;
    x = static_cast<int32_t>(s.width / 2 + radius * std::cos(angle));
    y = static_cast<int32_t>(s.height / 2 + radius * std::sin(angle));
}

void WarmUpLight(const ScreenSize& s) {
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
        int32_t ax, ay;
        CircleAt(frame, s, ax, ay);
        FadeCanvas(stage.canvas);
        StepAttraction(stage.field, stage.canvas, ax, ay, frame % kTurnFrames < kHeldPerTurn);
    }
    CircleAt(kWarmUpFrames, s, stage.freeX, stage.freeY);
    stage.heldX = stage.freeX;
    stage.heldY = stage.freeY;
}

// The pointer in screen coordinates, y counted from the top.
void PointerOnEight(int frame, const ScreenSize& s, int32_t& x, int32_t& y) {
    const double angle = 2.0 * 3.14159265358979 * frame / kEightFrames;
    x = static_cast<int32_t>(s.width / 2 + kEightHalfWidth * std::sin(angle));
    y = static_cast<int32_t>(s.height / 2 + kEightHalfHeight * std::sin(2 * angle));
}

// The attractor keeps nine tenths of its place and moves a tenth of the way
// to the pointer, as in a free frame; it starts at the centre.
void WarmUpDense(const ScreenSize& s) {
    int32_t ax = s.width / 2, ay = s.height / 2;
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
        int32_t px, py;
        PointerOnEight(frame, s, px, py);
        ax = (px + 9 * ax) / 10;
        ay = (9 * ay + s.height - py) / 10;
        FadeCanvas(stage.canvas);
        StepAttraction(stage.field, stage.canvas, ax, ay, false);
    }
    int32_t px, py;
    PointerOnEight(kWarmUpFrames, s, px, py);
    stage.freeX = (px + 9 * ax) / 10;
    stage.freeY = (9 * ay + s.height - py) / 10;
    // A press now pins the attractor to the pointer.
    stage.heldX = px;
    stage.heldY = s.height - py;
}

void RestoreCanvas(const std::vector<uint32_t>& pixels) {
    std::memcpy(stage.pixels.data(), pixels.data(), pixels.size() * sizeof(uint32_t));
}

// The canvas goes last, so that it is in the cache as the frame's fade leaves it.
void Restore(const std::vector<uint32_t>& pixels, const std::vector<Particle>& particles) {
    std::memcpy(stage.particles.data(), particles.data(), particles.size() * sizeof(Particle));
    RestoreCanvas(pixels);
}

// The state op starts from. The floor starts from op's canvas and from the
// field op leaves behind, so that its plots land where op's do: every set
// leaves the same field, and the floor leaves it as it was, so only the
// canvas needs restoring for it.
void StartFrom(Operation op, bool forFloor) {
    switch (op) {
        case Operation::kFade:
            RestoreCanvas(stage.flyingPixels);
            break;
        case Operation::kFreeFrame:
        case Operation::kHeldFrame:
            if (forFloor) {
                RestoreCanvas(stage.flyingPixels);
            } else {
                Restore(stage.flyingPixels, stage.flyingParticles);
            }
            break;
        case Operation::kHomingInFlight:
            if (forFloor) {
                RestoreCanvas(stage.homingPixels);
            } else {
                Restore(stage.homingPixels, stage.homingParticles);
            }
            break;
        case Operation::kHomingSettled:
            break;  // a settled field stays settled, and the floor reads it as it is
    }
}

// Runs op with k's kernels; the homing step's all-home answer goes to allHome.
void Run(Operation op, const SceneKernels& k, bool& allHome) {
    switch (op) {
        case Operation::kFade:
            k.fadeCanvas(stage.canvas);
            break;
        case Operation::kFreeFrame:
            k.fadeCanvas(stage.canvas);
            k.stepAttraction(stage.field, stage.canvas, stage.freeX, stage.freeY, false);
            break;
        case Operation::kHeldFrame:
            k.fadeCanvas(stage.canvas);
            k.stepAttraction(stage.field, stage.canvas, stage.heldX, stage.heldY, true);
            break;
        case Operation::kHomingInFlight:
        case Operation::kHomingSettled:
            allHome = k.stepHoming(stage.field, stage.canvas);
            break;
    }
}

void Run(Operation op, const SceneKernels& k) {
    bool allHome = false;
    Run(op, k, allHome);
    benchmark::DoNotOptimize(allHome);
}

// The floors: the same bytes streamed through the core, and the same pixel
// stores, with nothing more.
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

void RewriteSse2(void* bytes, size_t size) {
    char* p = static_cast<char*>(bytes);
    size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        asm volatile("" : "+x"(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), a);
    }
    for (; i < size; ++i) p[i] = static_cast<char>(p[i] ^ 0);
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

// The floor's walk over the field, eight particles at a time as the AVX2
// kernels go: a group is read, its x and y tell which particles are on the
// canvas and where, and their pixels are stored in index order through a
// queue, requested from memory when the group is read and stored kPlotLag
// groups later, so that misses all over the canvas overlap. Eight homes in a
// row, as in a settled field, take one store.
constexpr size_t kPlotLag = 32;      // groups
constexpr size_t kFieldAhead = 192;  // particles the field is requested ahead of the walk

struct PlotQueue {
    alignas(32) uint32_t index[kPlotLag][8];
    const Particle* particles[kPlotLag];
    uint32_t masks[kPlotLag];  // the lanes on the canvas
    size_t queued = 0;
    size_t drawn = 0;
};

// Stores the oldest group's pixels; lanes off the canvas store to sink, by a
// mask rather than a branch, since on and off the canvas mix at random.
void PlotOldest(PlotQueue& q, uint32_t* pixels, uint32_t* sink) {
    const size_t slot = q.drawn % kPlotLag;
    const uint32_t* index = q.index[slot];
    const Particle* p = q.particles[slot];
    const uint32_t mask = q.masks[slot];
    for (size_t j = 0; j < 8; ++j) {
        const uintptr_t on = uintptr_t{0} - ((mask >> j) & 1u);
        const uintptr_t at = (reinterpret_cast<uintptr_t>(pixels + index[j]) & on) |
                             (reinterpret_cast<uintptr_t>(sink) & ~on);
        *reinterpret_cast<uint32_t*>(at) = static_cast<uint32_t>(p[j].color);
    }
    ++q.drawn;
}

__attribute__((target("avx2"))) __m256i RowPair(const char* row) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * sizeof(Particle)));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

__attribute__((target("avx2"))) void StoreRowPair(char* row, __m256i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * sizeof(Particle)), _mm256_extracti128_si256(v, 1));
}

// A group's rows of x, y, vx, vy are read, and written back when the step
// moves particles; the rows hold every cache line of the group, so the memory
// sees the whole field read and written, as it does for a step.
template <bool kWrite>
__attribute__((target("avx2"))) void FieldPassAvx2() {
    const Canvas& canvas = stage.canvas;
    Particle* particles = stage.particles.data();
    const size_t count = stage.particles.size();
    const __m256i bias = _mm256_set1_epi32(static_cast<int32_t>(0x80000000u));
    const __m256i width = _mm256_set1_epi32(canvas.width);
    const __m256i widthBiased = _mm256_xor_si256(width, bias);
    const __m256i heightBiased = _mm256_xor_si256(_mm256_set1_epi32(canvas.height), bias);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    constexpr size_t kRow = sizeof(Particle);
    uint32_t sink;
    PlotQueue q;
    __m256i seen = _mm256_setzero_si256();
    const size_t groups = count / 8;
    for (size_t g = 0; g < groups; ++g) {
        Particle* p = particles + 8 * g;
        char* group = reinterpret_cast<char*>(p);
        if (8 * g + kFieldAhead + 8 <= count) {
            for (size_t line = 0; line < 8 * kRow; line += 64) {
                _mm_prefetch(group + kFieldAhead * kRow + line, _MM_HINT_T0);
            }
        }
        char* rows = group + offsetof(Particle, x);
        __m256i r0 = RowPair(rows), r1 = RowPair(rows + kRow);  // particles 0 and 4, 1 and 5
        __m256i r2 = RowPair(rows + 2 * kRow), r3 = RowPair(rows + 3 * kRow);
        const __m256i t0 = _mm256_unpacklo_epi32(r0, r1);  // x0 x1 y0 y1 | x4 x5 y4 y5
        const __m256i t2 = _mm256_unpacklo_epi32(r2, r3);
        const __m256i x = _mm256_unpacklo_epi64(t0, t2);
        const __m256i y = _mm256_unpackhi_epi64(t0, t2);
        if (kWrite) {
            asm volatile("" : "+x"(r0), "+x"(r1), "+x"(r2), "+x"(r3));
            StoreRowPair(rows, r0);
            StoreRowPair(rows + kRow, r1);
            StoreRowPair(rows + 2 * kRow, r2);
            StoreRowPair(rows + 3 * kRow, r3);
        } else {
            seen = _mm256_or_si256(seen, _mm256_or_si256(x, y));
        }
        const __m256i on = _mm256_and_si256(_mm256_cmpgt_epi32(widthBiased, _mm256_xor_si256(x, bias)),
                                            _mm256_cmpgt_epi32(heightBiased, _mm256_xor_si256(y, bias)));
        const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(on)));
        if (mask == 0) continue;
        // Lanes off the canvas point at pixel 0, so every lane may be requested.
        const __m256i index = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(y, width), x), on);
        if (mask == 0xFFu) {
            const __m256i inARow = _mm256_cmpeq_epi32(
                index, _mm256_add_epi32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(index)), lanes));
            if (_mm256_movemask_ps(_mm256_castsi256_ps(inARow)) == 0xFF) {
                // y, vx, vy, color: the colours are the fourth column.
                const char* base = group + offsetof(Particle, y);
                const __m256i t1 = _mm256_unpackhi_epi32(RowPair(base), RowPair(base + kRow));
                const __m256i t3 = _mm256_unpackhi_epi32(RowPair(base + 2 * kRow), RowPair(base + 3 * kRow));
                while (q.drawn != q.queued) PlotOldest(q, canvas.pixels, &sink);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(
                                        canvas.pixels + static_cast<uint32_t>(_mm256_cvtsi256_si32(index))),
                                    _mm256_unpackhi_epi64(t1, t3));
                continue;
            }
        }
        if (q.queued - q.drawn == kPlotLag) PlotOldest(q, canvas.pixels, &sink);
        const size_t slot = q.queued % kPlotLag;
        _mm256_store_si256(reinterpret_cast<__m256i*>(q.index[slot]), index);
        for (size_t j = 0; j < 8; ++j) {
            _mm_prefetch(reinterpret_cast<const char*>(canvas.pixels + q.index[slot][j]), _MM_HINT_T0);
        }
        q.particles[slot] = p;
        q.masks[slot] = mask;
        ++q.queued;
    }
    while (q.drawn != q.queued) PlotOldest(q, canvas.pixels, &sink);
    for (size_t i = 8 * groups; i < count; ++i) PlotParticle(canvas, particles[i]);  // at most seven
    benchmark::DoNotOptimize(seen);
}

// Without AVX2, one particle at a time, after each block has been streamed:
// a looser floor, though still below the portable kernels here.
void FieldPassSse2(bool write) {
    constexpr size_t kBlock = 256;
    Particle* p = stage.particles.data();
    const size_t count = stage.particles.size();
    for (size_t at = 0; at < count; at += kBlock) {
        const size_t n = std::min(kBlock, count - at);
        if (write) {
            RewriteSse2(p + at, n * sizeof(Particle));
        } else {
            ReadSse2(p + at, n * sizeof(Particle));
        }
        for (size_t i = at; i < at + n; ++i) PlotParticle(stage.canvas, p[i]);
    }
}

const bool avx2 = HasAvx2();

void RunFieldPass(const FloorInfo& floor) {
    if (!floor.fieldPass) return;
    if (!avx2) {
        FieldPassSse2(floor.fieldWrite);
    } else if (floor.fieldWrite) {
        FieldPassAvx2<true>();
    } else {
        FieldPassAvx2<false>();
    }
}

void RunFloor(const FloorInfo& floor) {
    if (floor.canvasPass) {
        (avx2 ? RewriteAvx2 : RewriteSse2)(stage.pixels.data(), stage.pixels.size() * sizeof(uint32_t));
    }
    RunFieldPass(floor);
}

// Milliseconds one run of body takes from the state op starts from.
template <typename Body>
double TimeOnce(Operation startFrom, bool forFloor, Body body) {
    StartFrom(startFrom, forFloor);
    const auto start = std::chrono::steady_clock::now();
    body();
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

// What a run leaves behind: the canvas, the field and the homing step's
// all-home answer.
struct Outcome {
    std::vector<uint32_t> pixels;
    std::vector<Particle> particles;
    bool allHome = false;
};

Outcome RunForOutcome(Operation op, const SceneKernels& k) {
    Outcome o;
    Run(op, k, o.allHome);
    o.pixels = stage.pixels.Copy();
    o.particles = stage.particles;
    return o;
}

constexpr const char* kFieldNames[] = {"homeX", "homeY", "x", "y", "vx", "vy", "color"};
constexpr int32_t Particle::*kFields[] = {&Particle::homeX, &Particle::homeY, &Particle::x, &Particle::y,
                                          &Particle::vx,    &Particle::vy,    &Particle::color};

// Where got departs from the reference's expected, in words; empty when it does not.
std::string Difference(const Outcome& got, const Outcome& expected, int32_t width) {
    std::string said;
    if (got.allHome != expected.allHome) {
        said += std::string("it answers all home ") + (got.allHome ? "true" : "false") +
                " where the reference answers " + (expected.allHome ? "true" : "false") + "; ";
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
        said += std::to_string(particles) + " particles differ, the first is particle " +
                std::to_string(firstParticle) + ":";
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
        std::snprintf(first, sizeof first, "the first at column %zu, canvas row %zu: %08x (reference %08x)",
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

std::string StageName() {
    return SizeName(stage.size) + " " + kScenes[static_cast<int>(stage.scene)].name;
}

// One run of every operation by every set, compared with the reference at
// full size, so that the figures are for kernels that agree.
void CheckAgreement() {
    const KernelList kernels = RunnableKernels();
    bool agree = true;
    for (const OperationInfo& info : kOperations) {
        if (!Measures(stage.scene, info)) continue;
        if (info.op == Operation::kHomingSettled) Restore(stage.flyingPixels, stage.settledParticles);
        StartFrom(info.op, false);
        const std::vector<uint32_t> startPixels = stage.pixels.Copy();
        const std::vector<Particle> startParticles = stage.particles;
        const Outcome expected = RunForOutcome(info.op, kReferenceKernels);
        for (size_t i = 0; i < kernels.count; ++i) {
            Restore(startPixels, startParticles);
            const std::string difference =
                Difference(RunForOutcome(info.op, *kernels.sets[i]), expected, stage.size.width);
            if (!difference.empty()) {
                std::printf("MISMATCH: the %s kernels' %s in the %s scene differs from the reference: %s\n",
                            kernels.sets[i]->name, info.name, StageName().c_str(), difference.c_str());
                agree = false;
            }
        }
        if (info.op == Operation::kHomingSettled) Restore(stage.flyingPixels, stage.settledParticles);
    }
    if (agree) {
        std::printf("%s: every kernel set leaves the same canvas and field as the reference\n",
                    StageName().c_str());
    }
    kernelsDisagree = kernelsDisagree || !agree;
}

// Set when the floor's plots land elsewhere than the operation's: its ratios
// to the floor would mean nothing, and the run fails.
bool floorMisplaced = false;

// Leaves the field as info's operation leaves it, for the floor, which may
// run first; and holds the floor to the operation's plots: after the fade the
// floor only streams, they must leave the operation's picture.
bool PrepareFloor(const OperationInfo& info) {
    if (info.op == Operation::kFade || info.op == Operation::kHomingSettled) return true;
    StartFrom(info.op, false);
    const Outcome expected = RunForOutcome(info.op, kReferenceKernels);
    StartFrom(info.op, true);
    if (FloorOf(info).canvasPass) kReferenceKernels.fadeCanvas(stage.canvas);
    RunFieldPass(FloorOf(info));
    Outcome got{stage.pixels.Copy(), stage.particles, expected.allHome};
    const std::string difference = Difference(got, expected, stage.size.width);
    if (difference.empty()) return true;
    std::printf("FLOOR: the %s floor of %s in the %s scene does not draw what the operation draws: %s\n",
                FloorOf(info).name, info.name, StageName().c_str(), difference.c_str());
    floorMisplaced = true;
    return false;
}

double Percent(size_t n, size_t of) {
    return 100.0 * static_cast<double>(n) / static_cast<double>(of);
}

void PrepareStage(const ScreenSize& s, Scene scene) {
    if (stage.size.width == s.width && stage.size.height == s.height && stage.scene == scene) return;
    stage = Stage{};  // frees the last one first
    const size_t count = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    stage.size = s;
    stage.scene = scene;
    stage.pixels.Allocate(count);
    stage.particles.assign(count, Particle{});
    stage.canvas = Canvas{s.width, s.height, stage.pixels.data()};
    stage.field = ParticleField{stage.particles.data(), count};

    PaintDesktop(stage.pixels.data(), s.width, s.height);
    BuildField(stage.field, stage.canvas);
    if (scene == Scene::kLight) {
        stage.settledParticles = stage.particles;
        WarmUpLight(s);
    } else {
        WarmUpDense(s);
    }
    stage.flyingPixels = stage.pixels.Copy();
    stage.flyingParticles = stage.particles;
    for (int frame = 0; frame < kHomingFrames; ++frame) {
        FadeCanvas(stage.canvas);
        StepHoming(stage.field, stage.canvas);
    }
    stage.homingPixels = stage.pixels.Copy();
    stage.homingParticles = stage.particles;

    size_t flyingOnCanvas = 0, homingOnCanvas = 0, home = 0;
    for (const Particle& p : stage.flyingParticles) flyingOnCanvas += IsOnCanvas(stage.canvas, p.x, p.y);
    for (const Particle& p : stage.homingParticles) {
        homingOnCanvas += IsOnCanvas(stage.canvas, p.x, p.y);
        home += p.x == p.homeX && p.y == p.homeY;
    }
    std::cout.flush();
    std::printf(
        "%s: after the warm-up %.0f%% of the particles are on the canvas; after %d more frames of "
        "homing %.0f%% are, and %.0f%% are home\n",
        StageName().c_str(), Percent(flyingOnCanvas, count), kHomingFrames, Percent(homingOnCanvas, count),
        Percent(home, count));
    CheckAgreement();
    std::fflush(stdout);
}

// The times of one operation in one scene, a round at a time: in each round
// the floor and every kernel set run once, each from the same saved state, so
// that a ratio compares runs made moments apart, under the same load from the
// rest of the machine.
struct Rounds {
    std::vector<double> floorMs;
    std::vector<std::vector<double>> setMs;  // in the order of RunnableKernels
};

std::map<std::string, Rounds> measured;  // by size/scene/operation

std::string Key(const ScreenSize& s, const SceneInfo& scene, const OperationInfo& info) {
    return SizeName(s) + "/" + scene.name + "/" + info.name;
}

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

void MeasureRounds(benchmark::State& state, const ScreenSize& s, const SceneInfo& scene,
                   const OperationInfo& info, const KernelList& kernels) {
    if (!kernelsDisagree) PrepareStage(s, scene.scene);
    if (kernelsDisagree) {
        state.SkipWithError("a kernel set disagrees with the reference (see MISMATCH above)");
        return;
    }
    if (info.op == Operation::kHomingSettled) Restore(stage.flyingPixels, stage.settledParticles);
    if (!PrepareFloor(info)) {
        state.SkipWithError("the floor draws elsewhere than the operation (see FLOOR above)");
        return;
    }
    Rounds& r = measured[Key(s, scene, info)];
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
                total += r.floorMs.emplace_back(TimeOnce(info.op, true, [&] { RunFloor(FloorOf(info)); }));
            } else {
                const SceneKernels& set = *kernels.sets[who - 1];
                total += r.setMs[who - 1].emplace_back(TimeOnce(info.op, false, [&] { Run(info.op, set); }));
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
// frames, whose rounds take a third of a second with the restores, finish in
// seconds. A fade takes a fifth of a millisecond at 1920x1080, where a
// passing disturbance weighs more: it gets more rounds.
int RoundsOf(const ScreenSize& s, Operation op) {
    const bool large = static_cast<int64_t>(s.width) * s.height > 1920 * 1080;
    if (op == Operation::kFade) return large ? 31 : 101;
    return large ? 15 : 25;
}

void RegisterAll(const KernelList& kernels) {
    for (const ScreenSize& s : kSizes) {
        for (const SceneInfo& scene : kScenes) {
            for (const OperationInfo& info : kOperations) {
                if (!Measures(scene.scene, info)) continue;
                benchmark::RegisterBenchmark(Key(s, scene, info).c_str(),
                                             [s, scene, info, kernels](benchmark::State& state) {
                                                 MeasureRounds(state, s, scene, info, kernels);
                                             })
                    ->UseManualTime()
                    ->Iterations(RoundsOf(s, info.op))
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

// The speed goals set for the fast kernels, against the reference kernels and
// against the memory floor.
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

void PrintLegend(const KernelList& kernels) {
    std::printf(
        "Each operation is timed in rounds; in a round the floor and every kernel set run once, each from the\n"
        "same saved state. In Google Benchmark's table, Time is a whole round (the floor's and every set's times\n"
        "added up) and CPU the process's CPU time in a round, the restores of the saved state included: neither\n"
        "is a kernel's time. The counters floor_ms and <set>_ms are the medians over the rounds of each one's own\n"
        "time. The ratios follow the table.\n\n");
    std::printf("kernel sets:");
    for (size_t i = 0; i < kernels.count; ++i) std::printf(" %s", kernels.sets[i]->name);
    std::printf(" (the program runs %s)\n", ActiveKernels().name);
}

void PrintColumns(const KernelList& kernels) {
    const char* best = kernels.sets[kernels.count - 1]->name;
    std::printf(
        "\nMedians over the rounds, on one core:\n"
        "  floor ms, <set> ms   the time of one run of the operation by the floor and by each kernel set\n"
        "  ref/<set>            the rounds' reference time / set time: how many times faster than the "
        "reference kernels\n"
        "  <set>/floor          the rounds' set time / floor time: how many times the memory floor\n"
        "  floor                the least the operation can cost here: the bytes it must read and write and "
        "the pixels it\n"
        "                       must store, in index order, with nothing computed but where each particle is "
        "drawn:\n");
    for (const FloorInfo& f : kFloors) std::printf("    %-19s %s\n", f.name, f.what);
    std::printf(
        "Goals: the speed goals set for the fast kernels, against the reference kernels and against the memory "
        "floor,\n"
        "checked for %s, the set the program runs.\n",
        best);
}

void PrintRatios(const KernelList& kernels) {
    const size_t best = kernels.count - 1;
    PrintColumns(kernels);
    for (const ScreenSize& s : kSizes) {
        for (const SceneInfo& scene : kScenes) {
            const std::string title = SizeName(s) + " " + scene.name;
            bool header = false;
            for (const OperationInfo& info : kOperations) {
                const auto found = measured.find(Key(s, scene, info));
                if (found == measured.end() || found->second.floorMs.empty()) continue;
                if (!header) {
                    std::printf("\n%-18s %10s", title.c_str(), "floor ms");
                    for (size_t i = 0; i < kernels.count; ++i)
                        std::printf(" %10s", (std::string(kernels.sets[i]->name) + " ms").c_str());
                    for (size_t i = 1; i < kernels.count; ++i)
                        std::printf(" %13s", (std::string("ref/") + kernels.sets[i]->name).c_str());
                    for (size_t i = 1; i < kernels.count; ++i)
                        std::printf(" %15s", (std::string(kernels.sets[i]->name) + "/floor").c_str());
                    std::printf("  floor\n");
                    header = true;
                }
                const Rounds& r = found->second;
                std::printf("%-18s %10.2f", info.name, Median(r.floorMs));
                for (size_t i = 0; i < kernels.count; ++i) std::printf(" %10.2f", Median(r.setMs[i]));
                for (size_t i = 1; i < kernels.count; ++i)
                    std::printf(" %12.2fx", MedianRatio(r.setMs[0], r.setMs[i]));
                for (size_t i = 1; i < kernels.count; ++i)
                    std::printf(" %14.2fx", MedianRatio(r.setMs[i], r.floorMs));
                std::printf("  %s\n", FloorOf(info).name);
            }
            for (const Goal& g : kGoals) {
                const OperationInfo& info = kOperations[static_cast<int>(g.op)];
                const auto found = measured.find(Key(s, scene, info));
                if (found == measured.end() || found->second.floorMs.empty()) continue;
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
                                FloorOf(info).name, ratio, ratio <= g.withinFloor ? "met" : "MISSED");
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const KernelList kernels = RunnableKernels();
    PrintLegend(kernels);
    RegisterAll(kernels);
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios(kernels);
    benchmark::Shutdown();
    if (kernelsDisagree) {
        std::printf("\nFAILED: a kernel set computes frames that differ from the reference (see MISMATCH above)\n");
    }
    if (floorMisplaced) std::printf("\nFAILED: a floor draws elsewhere than its operation (see FLOOR above)\n");
    if (kernelsDisagree || floorMisplaced) return 1;
    return 0;
}
