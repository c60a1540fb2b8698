/*
 * Builds and alters pictures in memory, stored row after row so that (x, y) sits at index y *
 * width + x. The desktop and the scaled copy are returned as new pictures, while the pointer is
 * painted into the caller's own. The arrow has a fixed size in pixels, so scaling a picture after
 * drawing it shrinks the arrow too.
 */
#include "demo_frames.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "demo_picture.h"

namespace {

uint32_t Channel(uint32_t color, int shift) { return color >> shift & 0xff; }

}  // namespace

Picture MakeDemoPicture(int width, int height) {
    Picture picture{width, height, {}};
    // The buffer needs its full size first, since the drawing writes through a bare pointer.
    picture.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    DrawDemoPicture(picture.pixels.data(), width, height);
    return picture;
}

Picture ScaleDown(const Picture& picture, int width, int height) {
    Picture scaled{width, height, {}};
    scaled.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // A block ends where the next begins, so no source row is skipped or counted twice: 10
        // rows scaled to 4 split at 0, 2, 5, 7 and 10. Neither side may exceed the source's, so
        // that count, the divisor below, is never zero.
        const int top = y * picture.height / height, bottom = (y + 1) * picture.height / height;
        for (int x = 0; x < width; ++x) {
            const int left = x * picture.width / width, right = (x + 1) * picture.width / width;
            uint32_t sums[3] = {0, 0, 0};
            for (int row = top; row < bottom; ++row) {
                for (int column = left; column < right; ++column) {
                    const uint32_t pixel = PixelAt(picture, column, row);
                    for (int c = 0; c < 3; ++c) sums[c] += Channel(pixel, 8 * c);
                }
            }
            // At most a screen's worth of pixels, so the sums cannot overflow.
            const auto count = static_cast<uint32_t>((bottom - top) * (right - left));
            uint32_t mean = 0;
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3,
            // not 2.
            for (int c = 0; c < 3; ++c) mean |= (sums[c] + count / 2) / count << (8 * c);
            scaled.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                          static_cast<size_t>(x)] = mean;
        }
    }
    return scaled;
}

void DrawPointer(Picture& picture, int x, int y, bool buttonHeld) {
    // The usual arrow: X outline, . fill.
    static constexpr const char* kArrow[] = {
        "X",           "XX",          "X.X",         "X..X",         "X...X",
        "X....X",      "X.....X",     "X......X",    "X.......X",    "X........X",
        "X.........X", "X......XXXXX", "X...X..X",   "X..XX..X",     "X.X  X..X",
        "XX   X..X",   "X     X..X",  "      X..X",  "       XX",
    };
    const uint32_t fill = buttonHeld ? 0xffd23c : 0xf4f4f8;
    for (int row = 0; row < static_cast<int>(std::size(kArrow)); ++row) {
        for (int column = 0; kArrow[row][column] != '\0'; ++column) {
            const char c = kArrow[row][column];
            const int px = x + column, py = y + row;
            // Clipped pixel by pixel, so an arrow partly outside the picture still shows the rest.
            if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
            uint32_t& pixel = picture.pixels[static_cast<size_t>(py) * static_cast<size_t>(picture.width) +
                                             static_cast<size_t>(px)];
            if (c == 'X') pixel = 0x101010;
            if (c == '.') pixel = fill;
        }
    }
}
