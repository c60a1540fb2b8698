// Screen-sized pictures: the known picture put on the screen before a start,
// screenshots, and how the two compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Rows top-down, pixels 0x00RRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

inline uint32_t PixelAt(const Picture& picture, int x, int y) {
    return picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                          static_cast<size_t>(x)];
}

// Every pixel's colour tells where it is (on screens up to 2048 pixels a
// side): red is the column and green the row, each modulo 256, and blue
// carries the high bits. So the corners differ, a particle drawn off its home
// shows by how far, and no pixel is pure white (the program's label box) or
// pure black (the fade's end).
Picture MakeTestPattern(int width, int height);

// Pixels that differ between two pictures of the same size.
size_t CountDifferentPixels(const Picture& a, const Picture& b);
// Pixels of the rectangle that are exactly the colour.
size_t CountPixelsOfColor(const Picture& picture, int x, int y, int width, int height,
                          uint32_t color);

// The share of pixels in the square of half-width radius around (x, y) that
// are lit, not black or nearly.
double LitShare(const Picture& picture, int x, int y, int radius);

// How a screenshot falls short of a picture that is forming again. In the
// frame before a homing's last, every particle not yet home has stalled up to
// nine pixels short of it, to its left and below it, and its home pixel is a
// hole; so each pixel that differs either shows the colour of a pixel up to
// ten to its right and above it, or is something else, holes included.
struct Reformation {
    size_t different = 0;
    size_t nearHome = 0;   // of those, showing a colour from just right of and above it
    size_t elsewhere = 0;  // the rest
};
Reformation JudgeReformation(const Picture& shot, const Picture& picture);

// Writes a binary PPM, for looking at a failure.
bool SavePicture(const Picture& picture, const std::string& path);
