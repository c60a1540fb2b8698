// Chooses, once, the kernels the public steps run. The Windows toolchain has
// no ifunc, so there is no target_clones or function multiversioning: the
// choice is made on the first call, after asking the processor, and kept.
#include "kernels.h"

#if defined(VANTREL_HAVE_AVX2_KERNELS) && defined(_MSC_VER)
#include <intrin.h>
#endif

#if defined(VANTREL_HAVE_AVX2_KERNELS)
// Built from kernels_avx2.cpp; to be run only where ProcessorHasAvx2().
extern const SceneKernels kAvx2Kernels;
#endif

namespace {

#if defined(VANTREL_HAVE_AVX2_KERNELS)
// AVX2 is usable when the processor has it and the system saves the ymm
// registers across task switches; both compilers' checks cover the two.
bool ProcessorHasAvx2() {
#if defined(_MSC_VER)
    int info[4];
    __cpuid(info, 0);
    if (info[0] < 7) return false;
    __cpuid(info, 1);
    const bool osSavesYmm = (info[2] & (1 << 27)) != 0 && (info[2] & (1 << 28)) != 0 && (_xgetbv(0) & 6) == 6;
    if (!osSavesYmm) return false;
    __cpuidex(info, 7, 0);
    return (info[1] & (1 << 5)) != 0;
#elif defined(__GNUC__)
    __builtin_cpu_init();  // may run before the library's own initialiser
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}
#endif

struct Runnable {
    const SceneKernels* sets[2];
    size_t count;
};

Runnable FindRunnable() {
    Runnable r = {{&kPortableKernels, nullptr}, 1};
#if defined(VANTREL_HAVE_AVX2_KERNELS)
    if (ProcessorHasAvx2()) r.sets[r.count++] = &kAvx2Kernels;
#endif
#if defined(VANTREL_HAVE_WASM_SIMD_KERNELS)
    // A module with SIMD instructions loads only where the browser has them.
    r.sets[r.count++] = &kWasmSimdKernels;
#endif
    return r;
}

// Found on the first call and kept, without the guard of a function-local
// static: the program runs on one thread, and the guard would bring the C++
// runtime's threads and exceptions into the Windows program, most of its size.
constinit Runnable gRunnable = {};  // count 0 until found

const Runnable& RunnableOnce() {
    if (gRunnable.count == 0) gRunnable = FindRunnable();
    return gRunnable;
}

}  // namespace

KernelList RunnableKernels() {
    const Runnable& r = RunnableOnce();
    return KernelList{r.sets, r.count};
}

// The fastest set this processor runs: the last one found.
const SceneKernels& ActiveKernels() {
    const Runnable& r = RunnableOnce();
    return *r.sets[r.count - 1];
}
