/*
 * Makes a test picture, measures how pictures match or how bright they are, and writes them as PPM
 * files. Pictures are one row-major vector, so a pixel is found at y * width + x. The comparisons
 * take a size mismatch as a total failure instead of reading past the smaller picture. Nothing is
 * shared between calls; the results are plain counts and shares for the caller to judge.
 */
#include "picture.h"

#include <cstdio>

Picture MakeTestPattern(int width, int height) {
    Picture picture{width, height, {}};
    picture.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto column = static_cast<uint32_t>(x), row = static_cast<uint32_t>(y);
            const uint32_t red = column & 0xff;
            const uint32_t green = row & 0xff;
            // Three bits of column and three of row fit under the fixed 0x40, so blue stays within
            // 0x40 to 0x7f. At column 300, row 520, red is 0x2c, green 0x08 and blue 0x40 | 1 << 3
            // | 2 = 0x4a.
            const uint32_t blue = 0x40 | ((column >> 8) & 7) << 3 | ((row >> 8) & 7);
            picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                           static_cast<size_t>(x)] = red << 16 | green << 8 | blue;
        }
    }
    return picture;
}

size_t CountDifferentPixels(const Picture& a, const Picture& b) {
    // The largest count, so a caller that waits for 0 never takes pictures of different sizes for
    // equal ones.
    if (a.width != b.width || a.height != b.height) return SIZE_MAX;
    size_t different = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) different += a.pixels[i] != b.pixels[i];
    return different;
}

// The rectangle is cut off at the right and bottom edges only, so x and y must not be negative.
size_t CountPixelsOfColor(const Picture& picture, int x, int y, int width, int height,
                          uint32_t color) {
    size_t count = 0;
    for (int row = y; row < y + height && row < picture.height; ++row) {
        for (int column = x; column < x + width && column < picture.width; ++column) {
            count += PixelAt(picture, column, row) == color;
        }
    }
    return count;
}

double LitShare(const Picture& picture, int x, int y, int radius) {
    size_t lit = 0, all = 0;
    for (int row = y - radius; row <= y + radius; ++row) {
        for (int column = x - radius; column <= x + radius; ++column) {
            // Pixels off the picture count neither as lit nor in the total: radius 2 around (0, 0)
            // looks at 9 pixels, not 25.
            if (row < 0 || row >= picture.height || column < 0 || column >= picture.width) continue;
            const uint32_t pixel = PixelAt(picture, column, row);
            ++all;
            lit += (pixel >> 16 & 0xff) > 0x20 || (pixel >> 8 & 0xff) > 0x20 || (pixel & 0xff) > 0x20;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(lit) / static_cast<double>(all);
}

Reformation JudgeReformation(const Picture& shot, const Picture& picture) {
    // Nine short, and one more either way for a frame that may show one earlier.
    constexpr int kShortest = -1, kFarthest = 10;
    Reformation judged;
    if (shot.width != picture.width || shot.height != picture.height) {
        judged.different = judged.elsewhere = shot.pixels.size();
        return judged;
    }
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const uint32_t shown = PixelAt(shot, x, y);
            if (shown == PixelAt(picture, x, y)) continue;
            ++judged.different;
            bool near = false;
            // Rows run downwards, so up is subtracted. A pixel at (50, 80) with the colour of (55,
            // 76) matches at right 5, up 4.
            for (int right = kShortest; right <= kFarthest && !near; ++right) {
                for (int up = kShortest; up <= kFarthest && !near; ++up) {
                    const int homeX = x + right, homeY = y - up;
                    near = homeX >= 0 && homeX < picture.width && homeY >= 0 &&
                           homeY < picture.height && PixelAt(picture, homeX, homeY) == shown;
                }
            }
            ++(near ? judged.nearHome : judged.elsewhere);
        }
    }
    return judged;
}

bool SavePicture(const Picture& picture, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", picture.width, picture.height);
    for (uint32_t pixel : picture.pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                      static_cast<unsigned char>(pixel >> 8),
                                      static_cast<unsigned char>(pixel)};
        std::fwrite(rgb, 1, 3, file);
    }
    // A write that failed on the way, a full disk, may leave nothing to fail at the close.
    const bool written = std::ferror(file) == 0;
    // The close comes first in the condition, so the file is closed even after a failed write.
    return std::fclose(file) == 0 && written;
}
