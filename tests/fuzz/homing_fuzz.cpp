// The homing step of every kernel set under test against the reference, on
// worlds of the fuzzer's making (kernel_world.h gives the layout).
#include "kernel_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckEverySetAgainstTheReference(WorldFromBytes(data, size), KernelOperation::kHoming);
    return 0;
}
