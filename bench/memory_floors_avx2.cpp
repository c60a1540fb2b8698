// The memory floors (memory_floors.h) in the lanes of the AVX2 kernels: the
// same walks over the canvas and the field, the same prefetches and the same
// queue of pixel stores, with nothing computed between the loads and the
// stores but where each particle is drawn.
#include "avx2_lanes.h"
#include "memory_floors.h"

namespace {

// Keeps the compiler from seeing that a value stored back is the one loaded,
// which would let it drop both.
VANTREL_INLINE __m256i Opaque(__m256i v) {
    asm volatile("" : "+x"(v));
    return v;
}

void RewriteCanvas(const Canvas& canvas) {
    const size_t tail = RewriteCanvasLines(canvas, [](__m256i v) VANTREL_INLINE_LAMBDA { return Opaque(v); });
    for (size_t i = tail; i < PixelCount(canvas); ++i) {
        uint32_t v = canvas.pixels[i];
        asm volatile("" : "+r"(v));
        canvas.pixels[i] = v;
    }
}

// Eight homes in a row, as in a settled field, take one store, after what is
// queued before them; any other group goes through the queue.
VANTREL_INLINE void PlotEight(DrawQueue& q, const CanvasLanes& c, const Particle* p, __m256i x, __m256i y,
                              __m256i on) {
    uint32_t first = 0;
    if (EightInARow(c, x, y, on, first)) {
        DrawAll(q, c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.pixels + first), LoadColors(p));
        return;
    }
    Draw(q, c, p, x, y, on);
}

// A group's rows of x, y, vx, vy are read, and written back as they were
// read when the step moves particles; the rows hold every cache line of the
// group, so the memory sees the whole field read and written, as in a step.
template <bool kWriteBack>
void PlotFieldIn(const ParticleField& field, const Canvas& canvas) {
    uint32_t sink = 0;
    const CanvasLanes c = LanesOf(canvas, sink);
    DrawQueue q = {};
    ForEachGroup(field, q, c, [&](Particle* p, __m256i valid) VANTREL_INLINE_LAMBDA {
        char* rows = reinterpret_cast<char*>(p) + kMotionOffset;
        const __m256i r0 = LoadRowPair(rows);  // particles 0 and 4
        const __m256i r1 = LoadRowPair(rows + kStride);
        const __m256i r2 = LoadRowPair(rows + 2 * kStride);
        const __m256i r3 = LoadRowPair(rows + 3 * kStride);
        if (kWriteBack) {
            StoreRowPair(rows, Opaque(r0));
            StoreRowPair(rows + kStride, Opaque(r1));
            StoreRowPair(rows + 2 * kStride, Opaque(r2));
            StoreRowPair(rows + 3 * kStride, Opaque(r3));
        }
        const __m256i t0 = _mm256_unpacklo_epi32(r0, r1);  // x0 x1 y0 y1 | x4 x5 y4 y5
        const __m256i t2 = _mm256_unpacklo_epi32(r2, r3);
        const __m256i x = _mm256_unpacklo_epi64(t0, t2);
        const __m256i y = _mm256_unpackhi_epi64(t0, t2);
        PlotEight(q, c, p, x, y, _mm256_and_si256(OnCanvas(c, x, y), valid));
    });
}

void PlotField(const ParticleField& field, const Canvas& canvas, bool writeBack) {
    if (writeBack) {
        PlotFieldIn<true>(field, canvas);
    } else {
        PlotFieldIn<false>(field, canvas);
    }
}

}  // namespace

extern const MemoryFloors kAvx2MemoryFloors = {RewriteCanvas, PlotField};
