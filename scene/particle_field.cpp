#include "particle_field.h"

#include "wrap_math.h"

void BuildField(ParticleField& field, const Canvas& canvas) {
    field.count = PixelCount(canvas);
    Particle* particle = field.particles;
    for (int32_t r = 0; r < canvas.height; ++r) {
        const uint32_t* row = canvas.pixels + static_cast<size_t>(r) * static_cast<size_t>(canvas.width);
        for (int32_t c = 0; c < canvas.width; ++c) {
            *particle++ = Particle{c, r, c, r, 0, 0, static_cast<int32_t>(row[c])};
        }
    }
}

static int32_t ClampSpeed(int32_t v) {
    if (v > kHoldSpeedLimit) return kHoldSpeedLimit;
    if (v < -kHoldSpeedLimit) return -kHoldSpeedLimit;
    return v;
}

void StepAttraction(const ParticleField& field, const Canvas& canvas, int32_t attractorX,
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
        if (held) d /= kHeldDivisor;
        if (d != 0) {
            p.vx = WrapAdd(p.vx, WrapDiv(WrapMul(kPullGain, dx), d));
            p.vy = WrapAdd(p.vy, WrapDiv(WrapMul(kPullGain, dy), d));
        }
        p.x = WrapAdd(p.x, p.vx / kVelocityScale);
        p.y = WrapAdd(p.y, p.vy / kVelocityScale);
        if (!IsOnCanvas(canvas, p.x, p.y)) continue;
        if (held && boxLeft < p.x && p.x < boxRight && boxBottom < p.y && p.y < boxTop) {
            p.vx = ClampSpeed(p.vx);
            p.vy = ClampSpeed(p.vy);
        }
        PlotParticle(canvas, p);
    }
}

bool StepHoming(const ParticleField& field, const Canvas& canvas) {
    size_t homeCount = 0;
    for (size_t i = 0; i < field.count; ++i) {
        Particle& p = field.particles[i];
        int32_t nx = WrapAdd(p.homeX, WrapMul(9, p.x)) / 10;
        int32_t ny = WrapAdd(p.homeY, WrapMul(9, p.y)) / 10;
        const bool stalled = nx == p.x && ny == p.y;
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
    return homeCount == field.count;
}
