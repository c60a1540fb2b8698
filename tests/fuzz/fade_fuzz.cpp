// The fade of every kernel set under test against the reference. The world's
// first five bytes give the canvas's size, the frames, the floating-point
// state and the picture's seed; the rest of the input, as far as it goes,
// is the picture's first bytes.
#include <cstring>

#include "kernel_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHeader = 5;
    if (size <= kHeader) {
        CheckEverySetAgainstTheReference(WorldFromBytes(data, size), KernelOperation::kFade);
        return 0;
    }
    KernelWorld world = WorldFromBytes(data, kHeader);
    const size_t pictureBytes = world.pixels.size() * sizeof(uint32_t);
    const size_t given = size - kHeader;
    std::memcpy(world.pixels.data(), data + kHeader, given < pictureBytes ? given : pictureBytes);
    CheckEverySetAgainstTheReference(world, KernelOperation::kFade);
    return 0;
}
