// The reference kernels (reference_kernels.h): the rules stated in canvas.h
// and particle_field.h, one byte and one particle at a time. Kept as they are,
// as the oracle for the fast kernels and the baseline of the benchmark.
#include "reference_kernels.h"

#include "wrap_math.h"

void ReferenceFadeCanvas(const Canvas& canvas) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(canvas.pixels);
    const size_t byteCount = PixelCount(canvas) * 4;
    for (size_t i = 0; i < byteCount; ++i) {
        const uint8_t b = bytes[i];
        if (b != 0) {
            // 255 becomes 31 + 63 + 127 = 221 and 1 becomes 0; the sum is below b, so it fits the
            // byte.
            bytes[i] = static_cast<uint8_t>((b >> 3) + (b >> 2) + (b >> 1));
        }
    }
}

static int32_t ClampSpeed(int32_t v) {
    if (v > kHoldSpeedLimit) return kHoldSpeedLimit;
    if (v < -kHoldSpeedLimit) return -kHoldSpeedLimit;
    return v;
}

void ReferenceStepAttraction(const ParticleField& field, const Canvas& canvas, int32_t attractorX,
                             int32_t attractorY, bool held) {
    // The square edges wrap with everything else once the attractor is far off.
    const int32_t boxLeft = WrapSub(attractorX, kHoldBoxRadius);
    const int32_t boxRight = WrapAdd(attractorX, kHoldBoxRadius);
    const int32_t boxBottom = WrapSub(attractorY, kHoldBoxRadius);
    const int32_t boxTop = WrapAdd(attractorY, kHoldBoxRadius);
    for (size_t i = 0; i < field.count; ++i) {
        Particle& p = field.particles[i];
        const int32_t dx = WrapSub(attractorX, p.x);
        const int32_t dy = WrapSub(attractorY, p.y);
        int32_t d = WrapAdd(WrapAbs(dx), WrapAbs(dy));
        // Truncation makes distances 1 to 3 zero, so a held particle that close gets no pull.
        if (held) d /= kHeldDivisor;
        if (d != 0) {
            // Multiplying first keeps the fraction: dx = 3 and d = 4 give 30 / 4 = 7, where 3 / 4
            // would give 0.
            p.vx = WrapAdd(p.vx, WrapDiv(WrapMul(kPullGain, dx), d));
            p.vy = WrapAdd(p.vy, WrapDiv(WrapMul(kPullGain, dy), d));
        }
        p.x = WrapAdd(p.x, p.vx / kVelocityScale);
        p.y = WrapAdd(p.y, p.vy / kVelocityScale);
        // Off the canvas a particle keeps its new position and unclamped velocity, so it can fly
        // back later.
        if (!IsOnCanvas(canvas, p.x, p.y)) continue;
        // Tested after the move, so the clamp first slows the next step. With the attractor at x =
        // 100, columns 41 to 159 are inside.
        if (held && boxLeft < p.x && p.x < boxRight && boxBottom < p.y && p.y < boxTop) {
            p.vx = ClampSpeed(p.vx);
            p.vy = ClampSpeed(p.vy);
        }
        PlotParticle(canvas, p);
    }
}

bool ReferenceStepHoming(const ParticleField& field, const Canvas& canvas) {
    size_t homeCount = 0;
    for (size_t i = 0; i < field.count; ++i) {
        Particle& p = field.particles[i];
        int32_t nx = WrapAdd(p.homeX, WrapMul(kHomingKeep, p.x)) / kHomingParts;
        int32_t ny = WrapAdd(p.homeY, WrapMul(kHomingKeep, p.y)) / kHomingParts;
        // Truncation can stop a particle short: home 10 and x = 5 give 55 / 10 = 5, so it jumps
        // the rest of the way.
        const bool stalled = nx == p.x && ny == p.y;
        // Usually a particle at home stalls too, as 10x / 10 = x; this test keeps it there when
        // the sum wraps.
        const bool atHome = p.x == p.homeX && p.y == p.homeY;
        if (stalled || atHome) {
            nx = p.homeX;
            ny = p.homeY;
            ++homeCount;
        }
        p.x = nx;
        p.y = ny;
        PlotParticle(canvas, p);
    }
    // An empty field counts as all home.
    return homeCount == field.count;
}

const SceneKernels kReferenceKernels = {
    "reference", ReferenceFadeCanvas, ReferenceStepAttraction, ReferenceStepHoming,
};

namespace {

struct Tested {
    // The runnable sets and the emulated wasm set must together fit these four slots.
    const SceneKernels* sets[4];
    size_t count;
};

Tested FindTested() {
    const KernelList runnable = RunnableKernels();
    Tested t = {};
    for (size_t i = 0; i < runnable.count; ++i) t.sets[t.count++] = runnable.sets[i];
#if defined(VANTREL_HAVE_EMULATED_WASM_SIMD_KERNELS)
    t.sets[t.count++] = &kWasmSimdKernels;
#endif
    return t;
}

}  // namespace

KernelList TestedKernels() {
    // Static because the returned list points into it; the sets are gathered once, on the first
    // call.
    static const Tested tested = FindTested();
    return KernelList{tested.sets, tested.count};
}

const char* const kParticleFieldNames[7] = {"homeX", "homeY", "x", "y", "vx", "vy", "color"};
