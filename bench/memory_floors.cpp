#include "memory_floors.h"

#include "kernels.h"

#if defined(VANTREL_HAVE_AVX2_FLOORS)
// Built from memory_floors_avx2.cpp; to be run only where kAvx2Kernels may.
extern const MemoryFloors kAvx2MemoryFloors;
extern const SceneKernels kAvx2Kernels;
#endif

const MemoryFloors* RunnableMemoryFloors() {
#if defined(VANTREL_HAVE_AVX2_FLOORS)
    const KernelList list = RunnableKernels();
    for (size_t i = 0; i < list.count; ++i) {
        if (list.sets[i] == &kAvx2Kernels) return &kAvx2MemoryFloors;
    }
#endif
    return nullptr;
}
