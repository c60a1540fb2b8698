// Kernels in plain C++, for processors without AVX2. They follow the reference
// rule for rule; what differs is how each step is computed, never its result.
// The fade is where plain C++ gains most; the steps gain less, as they are
// bound by memory and by the two divisions per particle, and the integer
// divisions are as fast as any other way of dividing one value at a time.
#include "kernels.h"
#include "wrap_math.h"

namespace {

// Four bytes at once (FadePixel).
void PortableFadeCanvas(const Canvas& canvas) {
    uint32_t* pixels = canvas.pixels;
    const size_t count = PixelCount(canvas);
    for (size_t i = 0; i < count; ++i) pixels[i] = FadePixel(pixels[i]);
}

inline int32_t Clamp(int32_t v, int32_t limit) {
    const int32_t low = v < -limit ? -limit : v;
    return low > limit ? limit : low;
}

// Stores are made unconditionally, to a pixel or to a sink, so that a mix of
// particles on and off the canvas costs no mispredicted branches.
inline void PlotOrDiscard(const Canvas& canvas, const Particle& p, uint32_t& sink) {
    uint32_t* target = IsOnCanvas(canvas, p.x, p.y)
                           ? canvas.pixels + static_cast<size_t>(p.y) * static_cast<size_t>(canvas.width) +
                                 static_cast<size_t>(p.x)
                           : &sink;
    *target = static_cast<uint32_t>(p.color);
}

template <bool kHeld>
void Attract(const ParticleField& field, const Canvas& canvas, int32_t attractorX, int32_t attractorY) {
    const int32_t boxLeft = WrapSub(attractorX, kHoldBoxRadius);
    const int32_t boxRight = WrapAdd(attractorX, kHoldBoxRadius);
    const int32_t boxBottom = WrapSub(attractorY, kHoldBoxRadius);
    const int32_t boxTop = WrapAdd(attractorY, kHoldBoxRadius);
    uint32_t sink = 0;
    Particle* const end = field.particles + field.count;
    for (Particle* p = field.particles; p != end; ++p) {
        const int32_t dx = WrapSub(attractorX, p->x);
        const int32_t dy = WrapSub(attractorY, p->y);
        int32_t d = WrapAdd(WrapAbs(dx), WrapAbs(dy));
        if (kHeld) d /= kHeldDivisor;
        int32_t vx = p->vx;
        int32_t vy = p->vy;
        if (d != 0) {
            vx = WrapAdd(vx, WrapDiv(WrapMul(kPullGain, dx), d));
            vy = WrapAdd(vy, WrapDiv(WrapMul(kPullGain, dy), d));
        }
        const int32_t x = WrapAdd(p->x, vx / kVelocityScale);
        const int32_t y = WrapAdd(p->y, vy / kVelocityScale);
        if (kHeld) {
            if (IsOnCanvas(canvas, x, y) && boxLeft < x && x < boxRight && boxBottom < y && y < boxTop) {
                vx = Clamp(vx, kHoldSpeedLimit);
                vy = Clamp(vy, kHoldSpeedLimit);
            }
        }
        p->x = x;
        p->y = y;
        p->vx = vx;
        p->vy = vy;
        PlotOrDiscard(canvas, *p, sink);
    }
}

void PortableStepAttraction(const ParticleField& field, const Canvas& canvas, int32_t attractorX,
                            int32_t attractorY, bool held) {
    if (held) {
        Attract<true>(field, canvas, attractorX, attractorY);
    } else {
        Attract<false>(field, canvas, attractorX, attractorY);
    }
}

// The reference loop, less the stores that would not change anything: a
// settled field is only read, and no line of it is dirtied again.
bool PortableStepHoming(const ParticleField& field, const Canvas& canvas) {
    size_t homeCount = 0;
    Particle* const end = field.particles + field.count;
    for (Particle* p = field.particles; p != end; ++p) {
        int32_t nx = WrapAdd(p->homeX, WrapMul(kHomingKeep, p->x)) / kHomingParts;
        int32_t ny = WrapAdd(p->homeY, WrapMul(kHomingKeep, p->y)) / kHomingParts;
        const bool stalled = nx == p->x && ny == p->y;
        const bool atHome = p->x == p->homeX && p->y == p->homeY;
        if (stalled || atHome) {
            nx = p->homeX;
            ny = p->homeY;
            ++homeCount;
        }
        if (nx != p->x || ny != p->y) {
            p->x = nx;
            p->y = ny;
        }
        PlotParticle(canvas, *p);
    }
    return homeCount == field.count;
}

}  // namespace

const SceneKernels kPortableKernels = {"portable", PortableFadeCanvas, PortableStepAttraction, PortableStepHoming};
