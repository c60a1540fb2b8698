/*
 * Paints a made-up desktop scene into a caller's pixel buffer, from back to front, so each layer
 * simply covers what lies below it. Each shape is made of rectangles passed to Fill, which clips
 * them and writes through Put. Positions and sizes are whole-number percentages of the picture,
 * some with a least size in pixels so that they survive in a small one. Nothing is kept between
 * calls, and the same size gives the same picture.
 */
#include "demo_picture.h"

#include <algorithm>
#include <cstddef>

namespace {

// The picture being drawn: rows top-down, pixels 0x00RRGGBB.
struct Surface {
    int width;
    int height;
    uint32_t* pixels;
};

uint32_t Channel(uint32_t color, int shift) { return color >> shift & 0xff; }

// The colour i/n of the way from a to b.
uint32_t Mix(uint32_t a, uint32_t b, int i, int n) {
    uint32_t mixed = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Channels are taken out as signed ints because the step may go down: from 228 to 138 at
        // 8/16 is 228 - 45 = 183. With i from 0 to n the result stays between the two ends, so it
        // cannot spill into the next channel.
        const int from = static_cast<int>(Channel(a, shift));
        const int to = static_cast<int>(Channel(b, shift));
        mixed |= static_cast<uint32_t>(from + (to - from) * i / n) << shift;
    }
    return mixed;
}

// Stop by stop, in bands: flat colours, not a smooth ramp.
uint32_t Band(const uint32_t* stops, int stopCount, int band, int bands) {
    const int segments = stopCount - 1;
    // The position along the stops in sixteenths of a segment. With 4 stops and 20 bands, band 10
    // gives 10 * 48 / 19 = 25: segment 1, 9/16 of the way.
    const int scaled = band * segments * 16 / std::max(bands - 1, 1);
    // The last band lands on the end of the last segment (48 / 16 = 3), so it is held to segment 2
    // and mixed 16/16, which is the last stop itself.
    const int segment = std::min(scaled / 16, segments - 1);
    return Mix(stops[segment], stops[segment + 1], scaled - segment * 16, 16);
}

void Put(Surface& picture, int x, int y, uint32_t color) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
    picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                   static_cast<size_t>(x)] = color;
}

void Fill(Surface& picture, int x, int y, int width, int height, uint32_t color) {
    // Clipping the ranges first keeps the loops short for shapes that hang over an edge: x = -3
    // with width 5 paints columns 0 and 1. A zero or negative size paints nothing.
    for (int row = std::max(y, 0); row < std::min(y + height, picture.height); ++row) {
        for (int column = std::max(x, 0); column < std::min(x + width, picture.width); ++column) {
            Put(picture, column, row, color);
        }
    }
}

void Sky(Surface& picture, int horizon) {
    constexpr uint32_t kStops[] = {0x1b1f4b, 0x4a2a7a, 0x9b3a8c, 0xf2705a};
    constexpr int kBands = 20;
    for (int y = 0; y < horizon; ++y) {
        Fill(picture, 0, y, picture.width, 1, Band(kStops, 4, y * kBands / horizon, kBands));
    }
    // A fixed scatter of stars in the upper half.
    uint32_t seed = 12345;
    for (int star = 0; star < 40; ++star) {
        seed = seed * 1103515245u + 12345u;
        // Sixteen bits of the seed, 0 to 65535, scaled to a column from 0 to width - 1. The fixed
        // starting seed puts the stars in the same relative places each time.
        const int x = static_cast<int>(seed >> 8 & 0xffff) * picture.width / 0x10000;
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>(seed >> 8 & 0xffff) * (horizon / 2) / 0x10000;
        Fill(picture, x, y, 2, 2, 0xe6e6fa);
    }
}

// A striped sun sitting on the horizon.
void Sun(Surface& picture, int horizon) {
    constexpr uint32_t kStops[] = {0xffe45c, 0xff8a3d};
    constexpr int kBands = 8;
    const int radius = std::min(picture.width, picture.height) * 22 / 100;
    const int centreX = picture.width * 64 / 100;
    for (int height = 1; height <= radius; ++height) {
        // Gaps in the lower half, thicker towards the horizon.
        const int lower = radius / 2 - height;
        if (lower >= 0 && lower % std::max(radius / 8, 3) < 1 + (radius / 2 - lower) / 12) continue;
        // The widest half row still inside the circle, found without a square root: radius 5 at
        // height 3 gives 4, a row of 9 pixels.
        int half = 0;
        while ((half + 1) * (half + 1) + height * height <= radius * radius) ++half;
        const uint32_t color = Band(kStops, 2, (radius - height) * kBands / radius, kBands);
        Fill(picture, centreX - half, horizon - height, 2 * half + 1, 1, color);
    }
}

void Mountain(Surface& picture, int horizon, int peakX, int peakHeight, int halfWidth,
              uint32_t color) {
    for (int rise = 0; rise < peakHeight; ++rise) {
        // Narrows evenly from halfWidth at the base. A peakHeight of 0 skips the loop, and with it
        // the division.
        const int half = halfWidth * (peakHeight - rise) / peakHeight;
        Fill(picture, peakX - half, horizon - 1 - rise, 2 * half + 1, 1, color);
    }
}

// Dark ground with a magenta grid running to a vanishing point on the horizon.
void Ground(Surface& picture, int horizon) {
    constexpr uint32_t kStops[] = {0x2a1245, 0x12081f};
    constexpr uint32_t kGrid = 0xff4fd8;
    constexpr int kBands = 8, kRows = 8, kColumns = 8;
    const int depth = picture.height - horizon;
    for (int y = horizon; y < picture.height; ++y) {
        Fill(picture, 0, y, picture.width, 1,
             Band(kStops, 2, (y - horizon) * kBands / depth, kBands));
    }
    for (int k = 1; k <= kRows; ++k) {
        // Squaring k spreads the lines apart towards the viewer: with a depth of 303 they lie 3,
        // 17 and 41 rows below the horizon, and the eighth is on the picture's last row.
        Fill(picture, 0, horizon + depth * k * k / (kRows * kRows) - 1, picture.width, 1, kGrid);
    }
    for (int y = horizon; y < picture.height; ++y) {
        // Only j from -4 to 4 stays in view down to the bottom. The outer lines leave at the
        // sides, where Fill cuts them off, but they fill the ground beside the centre near the
        // horizon.
        for (int j = -2 * kColumns; j <= 2 * kColumns; ++j) {
            const int x =
                picture.width / 2 + j * (picture.width / kColumns) * (y - horizon) / depth;
            Fill(picture, x, y, 1 + (y - horizon) * 2 / depth, 1, kGrid);
        }
    }
}

// An open window with some text and a bar chart, like one left on a desktop.
void Window(Surface& picture) {
    const int x = picture.width * 5 / 100, y = picture.height * 8 / 100;
    const int width = picture.width * 36 / 100, height = picture.height * 36 / 100;
    const int title = std::max(picture.height * 4 / 100, 6);
    // The border is a rectangle one pixel larger on each side, left showing when the body is
    // painted over it.
    Fill(picture, x - 1, y - 1, width + 2, height + 2, 0x5a6475);
    Fill(picture, x, y, width, height, 0xeceff4);
    Fill(picture, x, y, width, title, 0x3b6fd9);
    constexpr uint32_t kButtons[] = {0x28c840, 0xfebc2e, 0xff5f57};
    const int button = std::max(title / 2, 2);
    for (int i = 0; i < 3; ++i) {
        Fill(picture, x + width - (i + 1) * (button + button / 2) - button / 2, y + title / 4,
             button, button, kButtons[i]);
    }
    const int margin = std::max(width / 16, 2);
    const int line = std::max(height / 30, 1);
    for (int i = 0; i < 5; ++i) {
        Fill(picture, x + margin, y + title + margin + i * 3 * line, width * (9 - i % 3 * 2) / 20,
             line, 0x9aa3b5);
    }
    constexpr uint32_t kBars[] = {0x3cc8a0, 0xf0b43c, 0xe0507a, 0x4aa8ff, 0x9b6bff};
    const int chartTop = y + title + margin + 16 * line, chartBottom = y + height - margin;
    // Eleven equal parts: five bars with a gap before, between and after them.
    const int barWidth = (width - 2 * margin) / 11;
    for (int i = 0; i < 5; ++i) {
        // Heights of 4, 10, 6, 12 and 8 twelfths of the chart, so the fourth bar fills it.
        const int barHeight = (chartBottom - chartTop) * (4 + (i * 3) % 5 * 2) / 12;
        Fill(picture, x + margin + (2 * i + 1) * barWidth, chartBottom - barHeight, barWidth,
             barHeight, kBars[i]);
    }
}

// A column of icons on the right, each with its name below it.
void Icons(Surface& picture) {
    constexpr uint32_t kFaces[] = {0x4aa8ff, 0x3cc8a0, 0xf0b43c, 0xe0507a};
    constexpr uint32_t kMarks[] = {0x1d5fa8, 0x17806a, 0xa8741a, 0x8f2446};
    const int size = std::max(std::min(picture.width, picture.height) * 8 / 100, 4);
    const int x = picture.width - size * 2;
    for (int i = 0; i < 4; ++i) {
        const int y = picture.height * 8 / 100 + i * size * 2;
        Fill(picture, x, y, size, size, kFaces[i]);
        Fill(picture, x + size / 4, y + size / 4, size / 2, size / 2, kMarks[i]);
        // The name is a quarter wider than the icon, an eighth over on each side, and ends well
        // before the next icon, which starts two sizes down.
        Fill(picture, x - size / 8, y + size + size / 5, size + size / 4, std::max(size / 8, 1),
             0xf4f4f8);
    }
}

void Taskbar(Surface& picture) {
    const int height = std::max(picture.height * 5 / 100, 4);
    const int y = picture.height - height;
    Fill(picture, 0, y, picture.width, height, 0x1a1d2e);
    // Two thirds for a button and a sixth above and below: a 36-pixel bar has 24-pixel buttons and
    // gaps of 6.
    const int button = height * 2 / 3, gap = height / 6;
    Fill(picture, gap, y + gap, button, button, 0x4aa8ff);
    for (int i = 1; i <= 3; ++i) {
        Fill(picture, gap + i * (button + gap), y + gap, button, button, 0x596080);
    }
    Fill(picture, picture.width - gap - button * 3, y + gap + button / 4, button * 3, button / 2,
         0xc8cbe0);
}

}  // namespace

// The buffer must hold width * height pixels, rows without padding. It need not be cleared: Sky
// fills each row above the horizon and Ground each row from it down.
void DrawDemoPicture(uint32_t* pixels, int width, int height) {
    Surface picture{width, height, pixels};
    const int horizon = height * 58 / 100;
    Sky(picture, horizon);
    Sun(picture, horizon);
    Mountain(picture, horizon, width * 18 / 100, height * 16 / 100, width * 22 / 100, 0x3a1f5c);
    Mountain(picture, horizon, width * 36 / 100, height * 10 / 100, width * 16 / 100, 0x2b1648);
    Mountain(picture, horizon, width * 92 / 100, height * 12 / 100, width * 14 / 100, 0x2b1648);
    Ground(picture, horizon);
    Window(picture);
    // Has to follow Ground: at 1280x720 the fourth icon covers rows 399 to 455, across the horizon
    // at 417.
    Icons(picture);
    Taskbar(picture);
}
