/*
 * Turns a run of bytes into a canvas and a field, then steps copies of that world through the
 * reference kernels and the sets under test, aborting at the first mismatch. The leading bytes
 * size the world, a generated picture and a field at rest fill it, and the remaining bytes disturb
 * single particles. The reference and each set own a copy that lives through all the frames, so
 * state carries over from one step to the next. Kernels get only pointers and sizes into those
 * copies, so the vectors keep equal lengths, which the comparison relies on.
 */
#include "kernel_world.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "reference_kernels.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

// Heights run from 1 to this: a byte of 31 gives 32, and 32 wraps round to 1.
constexpr int32_t kTallestCanvas = 32;

// Mostly narrow canvases, which run fast; a few codes give wide ones, up to
// 1024 columns.
int32_t CanvasWidthOf(uint8_t code) {
    constexpr uint8_t kWideCanvases = 0xF0;
    // Never 0, which the divisions by the width need. Code 100 gives 1 + 100 % 48 = 5, and 0xF3
    // gives 4 * 64 = 256.
    return code < kWideCanvases ? 1 + code % 48 : (code - kWideCanvases + 1) * 64;
}

// Mostly small fields, which run fast; a few codes give the long ones, where
// the vector sets settle into long runs of particles at home.
size_t FieldSizeOf(uint8_t code) {
    constexpr uint8_t kLongFields = 0xF0;
    // Code 0 gives an empty field; 0xF2 gives 3 * 128 = 384. The 1u makes the sum unsigned, so the
    // braces see no narrowing conversion.
    return code < kLongFields ? code : size_t{code - kLongFields + 1u} * 128;
}

// A picture with every byte value somewhere, 0 among them.
uint32_t PictureAt(uint8_t seed, size_t i) {
    // Unsigned arithmetic, so the products may wrap. Seed 0 is the exception to the mixing: it
    // gives an all-zero picture.
    uint32_t v = static_cast<uint32_t>(i) * 0x9E3779B9u + seed * 0x85EBCA6Bu;
    v ^= v >> 15;
    return seed == 0 ? 0u : v * 0xC2B2AE35u;
}

#if defined(__SSE__)
unsigned int FloatStateOf(uint8_t bits) {
    const unsigned int roundings[] = {_MM_ROUND_NEAREST, _MM_ROUND_DOWN, _MM_ROUND_UP,
                                      _MM_ROUND_TOWARD_ZERO};
    // With no mask bits set, any floating-point exception a kernel raises traps, even an inexact
    // result. The status flags start clear in both cases, and Run compares them too.
    const unsigned int masks = (bits & 4u) != 0 ? 0u : _MM_MASK_MASK;
    return roundings[bits & 3u] | masks;
}
#endif

void ReadParticles(FuzzBytes& in, KernelWorld& w) {
    size_t cursor = 0;
    while (BytesLeft(in)) {
        const uint8_t tag = TakeByte(in);
        size_t skip = tag & 7u;
        // The extra byte lets one record reach far into a long field: a byte of 3 skips 7 + 3 * 4
        // = 19 particles.
        if (skip == 7) skip += size_t{TakeByte(in)} * 4;
        cursor += skip;
        // Also ends the reading at once for an empty field. The cursor only moves forward, so no
        // particle is rewritten by two records.
        if (cursor >= w.particles.size()) return;
        Particle& p = w.particles[cursor++];
        // Must come before the position, which may be counted from the home just read. A new home
        // without a new position leaves the particle away from home.
        if ((tag & 0x08u) != 0) {
            p.homeX = TakeValue(in);
            p.homeY = TakeValue(in);
        }
        if ((tag & 0x10u) != 0) {
            const bool fromAttractor = (tag & 0x40u) != 0;
            const int32_t baseX = fromAttractor ? w.attractorX : p.homeX;
            const int32_t baseY = fromAttractor ? w.attractorY : p.homeY;
            // Added as unsigned because the attractor can be any 32-bit value, and a signed
            // overflow would be undefined; the sum wraps instead.
            p.x = static_cast<int32_t>(static_cast<uint32_t>(baseX) + static_cast<uint32_t>(TakeValue(in)));
            p.y = static_cast<int32_t>(static_cast<uint32_t>(baseY) + static_cast<uint32_t>(TakeValue(in)));
        }
        if ((tag & 0x20u) != 0) {
            p.vx = TakeValue(in);
            p.vy = TakeValue(in);
        }
        if ((tag & 0x80u) != 0) p.color = static_cast<int32_t>(TakeU32(in));
    }
}

}  // namespace

KernelWorld WorldFromBytes(const uint8_t* data, size_t size) {
    FuzzBytes in = BytesOf(data, size);
    KernelWorld w;
    w.width = CanvasWidthOf(TakeByte(in));
    w.height = 1 + TakeByte(in) % kTallestCanvas;
    const size_t count = FieldSizeOf(TakeByte(in));
    const uint8_t flags = TakeByte(in);
    w.held = (flags & 1u) != 0;
#if defined(__SSE__)
    // Flags of 0x2B show the split: held, rounding down with exceptions unmasked, and 1 + 2 = 3
    // frames. FloatStateOf ignores the frame bits that the shift leaves above its three.
    w.floatState = FloatStateOf(static_cast<uint8_t>(flags >> 1));
#endif
    w.frames = 1 + ((flags >> 4) & 3);
    const uint8_t seed = TakeByte(in);
    w.attractorX = static_cast<int32_t>(TakeU32(in));
    w.attractorY = static_cast<int32_t>(TakeU32(in));

    w.pixels.resize(static_cast<size_t>(w.width) * static_cast<size_t>(w.height));
    for (size_t i = 0; i < w.pixels.size(); ++i) w.pixels[i] = PictureAt(seed, i);
    w.particles.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const auto column = static_cast<int32_t>(i % static_cast<size_t>(w.width));
        const auto row = static_cast<int32_t>(i / static_cast<size_t>(w.width));
        // Particles past the last pixel go on with the same picture function. With a width of 5,
        // particle 12 rests at column 2, row 2.
        const uint32_t color = i < w.pixels.size() ? w.pixels[i] : PictureAt(seed, i);
        w.particles[i] = Particle{column, row, column, row, 0, 0, static_cast<int32_t>(color)};
    }
    ReadParticles(in, w);
    return w;
}

// The view points into the world's own vector: it owns nothing and is valid only while that vector
// is neither resized nor destroyed.
Canvas CanvasOf(KernelWorld& world) {
    return Canvas{world.width, world.height, world.pixels.data()};
}

ParticleField FieldOf(KernelWorld& world) {
    return ParticleField{world.particles.data(), world.particles.size()};
}

namespace {

[[noreturn]] void Differs(const char* set, int frame, const char* what) {
    std::fprintf(stderr, "kernel set \"%s\" differs from the reference after frame %d: %s\n", set,
                 frame, what);
    std::abort();
}

// Whole blocks compared first: a loop of comparisons here would be traced
// as the kernels' are, and cost most of a run.
// (memcmp may not be given the null data of an empty vector.)
template <typename T>
bool SameElements(const std::vector<T>& a, const std::vector<T>& b) {
    // Takes the length from the first vector alone, so both must be the same size.
    return a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

bool SameWorld(const KernelWorld& want, const KernelWorld& got) {
    return SameElements(want.pixels, got.pixels) && SameElements(want.particles, got.particles);
}

void CompareWorlds(const KernelWorld& want, const KernelWorld& got, const char* set, int frame) {
    if (SameWorld(want, got)) return;
    char text[160];
    // Pixels are searched before particles, so when both differ only the pixel is reported.
    for (size_t i = 0; i < want.pixels.size(); ++i) {
        if (want.pixels[i] == got.pixels[i]) continue;
        std::snprintf(text, sizeof text, "pixel (%zu, %zu) is 0x%08X, not 0x%08X",
                      i % static_cast<size_t>(want.width), i / static_cast<size_t>(want.width),
                      got.pixels[i], want.pixels[i]);
        Differs(set, frame, text);
    }
    for (size_t i = 0; i < want.particles.size(); ++i) {
        int32_t wantFields[7];
        int32_t gotFields[7];
        // Fails the build if Particle gains a field, or padding that the byte comparison would
        // read.
        static_assert(sizeof wantFields == sizeof(Particle), "seven fields");
        std::memcpy(wantFields, &want.particles[i], sizeof wantFields);
        std::memcpy(gotFields, &got.particles[i], sizeof gotFields);
        for (int f = 0; f < 7; ++f) {
            if (wantFields[f] == gotFields[f]) continue;
            std::snprintf(text, sizeof text, "particle %zu's %s is %d, not %d", i, kParticleFieldNames[f],
                          gotFields[f], wantFields[f]);
            Differs(set, frame, text);
        }
    }
}

// Runs the operation under the world's floating-point state and checks that
// the step gave the caller's state back; the reference runs in the default one.
bool Run(const SceneKernels& set, KernelWorld& w, KernelOperation operation, bool underState) {
#if defined(__SSE__)
    const unsigned int own = _mm_getcsr();
    if (underState) _mm_setcsr(w.floatState);
#else
    (void)underState;
#endif
    const Canvas canvas = CanvasOf(w);
    const ParticleField field = FieldOf(w);
    bool allHome = false;
    switch (operation) {
        case KernelOperation::kFade: set.fadeCanvas(canvas); break;
        case KernelOperation::kAttraction:
            set.stepAttraction(field, canvas, w.attractorX, w.attractorY, w.held);
            break;
        case KernelOperation::kHoming: allHome = set.stepHoming(field, canvas); break;
    }
#if defined(__SSE__)
    const unsigned int after = _mm_getcsr();
    // The caller's state returns before anything is printed, so the reporting does not run with
    // exceptions unmasked. The comparison below covers the whole register, so a step that leaves a
    // status flag raised fails as well.
    _mm_setcsr(own);
    if (underState && after != w.floatState) {
        std::fprintf(stderr, "kernel set \"%s\" left MXCSR at 0x%X, called under 0x%X\n", set.name,
                     after, w.floatState);
        std::abort();
    }
#endif
    // Stays false for the fade and the attraction, so the caller's all-home check can only fail
    // for the homing.
    return allHome;
}

}  // namespace

void CheckEverySetAgainstTheReference(const KernelWorld& world, KernelOperation operation) {
    const KernelList list = TestedKernels();
    KernelWorld want = world;
    std::vector<KernelWorld> got;
    // One copy per set, so that no set sees another's writes.
    for (size_t s = 0; s < list.count; ++s) got.push_back(world);
    for (int frame = 1; frame <= world.frames; ++frame) {
        const bool wantAllHome = Run(kReferenceKernels, want, operation, false);
        for (size_t s = 0; s < list.count; ++s) {
            const SceneKernels& set = *list.sets[s];
            const bool allHome = Run(set, got[s], operation, true);
            if (allHome != wantAllHome) {
                Differs(set.name, frame, allHome ? "all home, where the reference is not"
                                                 : "not all home, where the reference is");
            }
            // Compared after each frame, before a difference can spread, so the frame reported is
            // the first one that went wrong.
            CompareWorlds(want, got[s], set.name, frame);
        }
    }
}
