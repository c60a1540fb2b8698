#include "memory_drawing.h"

#include <cstddef>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

#include "canvas.h"

WindowPicture windowPicture;

namespace {

HGDIOBJ__ canvasObject = {"canvas", nullptr};
HGDIOBJ__ stockObject = {"stock", nullptr};  // what a new memory DC holds: nothing to draw on
HDC__ windowDC = {"window", false, nullptr};
HDC__ memoryDC = {"memory", false, &stockObject};

// The canvas's pixel at column x of screen row y (top-down), or null off it.
uint32_t* CanvasPixel(const Canvas& canvas, int32_t x, int32_t y) {
    if (!IsOnCanvas(canvas, x, y)) return nullptr;
    const auto row = static_cast<size_t>(canvas.height - 1 - y);
    return canvas.pixels + row * static_cast<size_t>(canvas.width) + static_cast<size_t>(x);
}

// The canvas a DC draws on, or null when it holds no canvas bitmap.
Canvas* CanvasOf(HDC dc) {
    return dc != nullptr && dc->selected == &canvasObject ? canvasObject.canvas : nullptr;
}

// Five by seven glyphs, one row a byte, the leftmost column in bit 4: the
// characters of "%dFPS" for any int, and a box for anything else.
struct Glyph {
    WCHAR character;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {L'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {L'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {L'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {L'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {L'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {L'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {L'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {L'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {L'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {L'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {L'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {L'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {L'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {L'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};
constexpr Glyph kBox = {L'?', {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F}};
constexpr int kGlyphScale = 2;  // a pixel of the glyph is 2 x 2 canvas pixels
constexpr int kGlyphLeft = 1;   // where the glyph sits in its cell
constexpr int kGlyphTop = 1;
constexpr uint32_t kInk = 0x00000000;
constexpr uint32_t kPaper = 0x00FFFFFF;  // as the system writes white into the bitmap
constexpr uint32_t kFaded = 0x00000000;  // what the fade leaves in the end

const Glyph& GlyphOf(WCHAR character) {
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.character == character) return glyph;
    }
    return kBox;
}

bool Inked(const Glyph& glyph, int cellX, int cellY) {
    const int gx = (cellX - kGlyphLeft * kGlyphScale) / kGlyphScale;
    const int gy = (cellY - kGlyphTop * kGlyphScale) / kGlyphScale;
    if (cellX < kGlyphLeft * kGlyphScale || cellY < kGlyphTop * kGlyphScale) return false;
    if (gx >= 5 || gy >= 7) return false;
    return (glyph.rows[gy] >> (4 - gx) & 1) != 0;
}

// Canvas pixel (blue, green, red, unshown) to RGBA with alpha 255.
uint32_t ToRgba(uint32_t pixel) {
    return (pixel >> 16 & 0xFFu) | (pixel & 0xFF00u) | (pixel & 0xFFu) << 16 | 0xFF000000u;
}

// A row of them: on the page four at a time, the bytes of each turned by one
// shuffle. Elsewhere the count is a local, not the canvas's width (which a
// store through out might change as far as the compiler knows), so that the
// compiler can vectorise the loop.
void RowToRgba(const uint32_t* in, uint32_t* out, size_t count) {
    size_t i = 0;
#ifdef __wasm_simd128__
    const v128_t alpha = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        const v128_t v = wasm_v128_load(in + i);
        const v128_t rgb = wasm_i8x16_shuffle(v, v, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        wasm_v128_store(out + i, wasm_v128_or(rgb, alpha));
    }
#endif
    for (; i < count; ++i) out[i] = ToRgba(in[i]);
}

// Appends the decimal digits of value.
int PutDecimal(WCHAR* out, int value) {
    // In unsigned arithmetic, so that INT_MIN's magnitude has a value too.
    auto magnitude = static_cast<uint32_t>(value);
    int length = 0;
    if (value < 0) {
        out[length++] = L'-';
        magnitude = 0u - magnitude;
    }
    WCHAR digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<WCHAR>(L'0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) out[length++] = digits[--count];
    return length;
}

}  // namespace

HBITMAP MemoryCanvasBitmap(Canvas& canvas) {
    canvasObject.canvas = &canvas;
    return &canvasObject;
}
HGDIOBJ MemoryStockObject() { return &stockObject; }
HDC MemoryWindowDC() { return &windowDC; }

HDC MemoryCreateDC() {
    if (memoryDC.live) return nullptr;
    memoryDC.live = true;
    memoryDC.selected = &stockObject;
    return &memoryDC;
}

HGDIOBJ MemorySelect(HDC dc, HGDIOBJ object) {
    if (dc == nullptr) return nullptr;
    HGDIOBJ previous = dc->selected;
    dc->selected = object;
    return previous;
}

bool MemoryDeleteDC(HDC dc) {
    if (dc != &memoryDC || !memoryDC.live) return false;
    memoryDC.live = false;
    return true;
}

int LiveMemoryDCs() { return memoryDC.live ? 1 : 0; }

int MemoryFormat(WCHAR* buffer, const WCHAR* format, va_list args) {
    int length = 0;
    for (const WCHAR* f = format; *f != 0; ++f) {
        if (f[0] == L'%' && f[1] == L'd') {
            length += PutDecimal(buffer + length, va_arg(args, int));
            ++f;
        } else if (f[0] == L'%' && f[1] == L'%') {
            buffer[length++] = L'%';
            ++f;
        } else {
            buffer[length++] = *f;
        }
    }
    buffer[length] = 0;
    return length;
}

int MemoryLength(const WCHAR* text) {
    int length = 0;
    while (text[length] != 0) ++length;
    return length;
}

bool MemoryTextOut(HDC dc, int x, int y, const WCHAR* text, int length) {
    const Canvas* canvas = CanvasOf(dc);
    if (canvas == nullptr) return false;
    for (int i = 0; i < length; ++i) {
        const Glyph& glyph = GlyphOf(text[i]);
        for (int cy = 0; cy < kLabelCellHeight; ++cy) {
            for (int cx = 0; cx < kLabelCellWidth; ++cx) {
                uint32_t* pixel = CanvasPixel(*canvas, x + i * kLabelCellWidth + cx, y + cy);
                if (pixel != nullptr) *pixel = Inked(glyph, cx, cy) ? kInk : kPaper;
            }
        }
    }
    return true;
}

void MemoryClearCells(HDC dc, int x, int y, int first, int end) {
    const Canvas* canvas = CanvasOf(dc);
    if (canvas == nullptr) return;
    for (int cy = 0; cy < kLabelCellHeight; ++cy) {
        for (int cx = first * kLabelCellWidth; cx < end * kLabelCellWidth; ++cx) {
            uint32_t* pixel = CanvasPixel(*canvas, x + cx, y + cy);
            if (pixel != nullptr) *pixel = kFaded;
        }
    }
}

bool MemoryCopy(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, DWORD rop) {
    const Canvas* held = CanvasOf(source);
    if (target == nullptr || target == &memoryDC || held == nullptr || rop != SRCCOPY) return false;
    const Canvas& canvas = *held;
    const bool whole = x == 0 && y == 0 && sourceX == 0 && sourceY == 0 && width == canvas.width &&
                       height == canvas.height;
    if (!whole) return false;
    if (windowPicture.pixels == nullptr) return true;
    if (windowPicture.width != canvas.width || windowPicture.height != canvas.height) return false;
    // The canvas's bottom row is the window's last: the whole cost of a presentation.
    const auto rowLength = static_cast<size_t>(canvas.width);
    for (int32_t row = 0; row < canvas.height; ++row) {
        RowToRgba(CanvasPixel(canvas, 0, row), windowPicture.pixels + static_cast<size_t>(row) * rowLength, rowLength);
    }
    return true;
}

void ResetMemoryDrawing() {
    memoryDC = HDC__{"memory", false, &stockObject};
    windowDC.selected = nullptr;
}
