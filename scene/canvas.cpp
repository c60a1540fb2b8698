#include "canvas.h"

void FadeCanvas(const Canvas& canvas) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(canvas.pixels);
    const size_t byteCount = PixelCount(canvas) * 4;
    for (size_t i = 0; i < byteCount; ++i) {
        const uint8_t b = bytes[i];
        if (b != 0) {
            bytes[i] = static_cast<uint8_t>((b >> 3) + (b >> 2) + (b >> 1));
        }
    }
}
