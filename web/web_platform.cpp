#include "web_platform.h"

#include <cstdarg>
#include <cstddef>

#include "canvas.h"
#include "frame_controller.h"

// A device context holds one bitmap; the window's draws on webScreen.
struct HDC__ {
    bool window;
    bool live;  // a memory DC between CreateCompatibleDC and DeleteDC
    HGDIOBJ selected;
};
struct HGDIOBJ__ {
    bool isCanvas;
};

WebScreen webScreen;

namespace {

uint32_t tick = 0;
bool pointerKnown = false;
POINT pointer = {0, 0};
int quitRequests = 0;
// The cells the last label took, so that a shorter one can clear the rest: the
// canvas fades rather than being redrawn, and an old cell would linger.
struct LabelCells {
    int x, y, count;
};
LabelCells lastLabel = {0, 0, 0};

HGDIOBJ__ canvasObject = {true};
HGDIOBJ__ stockObject = {false};  // what a new memory DC holds: nothing to draw on
HDC__ windowDC = {true, false, nullptr};
// PresentFrame holds one memory DC at a time; two leave room for a caller that
// nests one presentation in another.
HDC__ memoryDCs[2] = {};

// The canvas's pixel at column x of screen row y (top-down), or null off it.
uint32_t* CanvasPixel(int32_t x, int32_t y) {
    if (!IsOnCanvas(canvas, x, y)) return nullptr;
    const auto row = static_cast<size_t>(canvas.height - 1 - y);
    return canvas.pixels + row * static_cast<size_t>(canvas.width) + static_cast<size_t>(x);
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

void SetWebTick(uint32_t value) { tick = value; }

void SetWebPointer(int32_t x, int32_t y) {
    pointer = POINT{x, y};
    pointerKnown = true;
}

void ForgetWebPointer() { pointerKnown = false; }
int WebQuitRequests() { return quitRequests; }
void ForgetWebQuitRequests() { quitRequests = 0; }
void ForgetWebLabel() { lastLabel = LabelCells{0, 0, 0}; }
HDC WebWindowDC() { return &windowDC; }
HBITMAP WebCanvasBitmap() { return &canvasObject; }

DWORD GetTickCount() { return tick; }

BOOL GetCursorPos(POINT* point) {
    if (!pointerKnown) return 0;
    *point = pointer;
    return 1;
}

void PostQuitMessage(int) { ++quitRequests; }

// The one format the controller uses is "%dFPS": this knows %d and %%, and
// copies anything else as it stands.
int wsprintfW(WCHAR* buffer, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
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
    va_end(args);
    buffer[length] = 0;
    return length;
}

int lstrlenW(const WCHAR* text) {
    int length = 0;
    while (text[length] != 0) ++length;
    return length;
}

HDC CreateCompatibleDC(HDC) {
    for (HDC__& dc : memoryDCs) {
        if (!dc.live) {
            dc = HDC__{false, true, &stockObject};
            return &dc;
        }
    }
    return nullptr;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (dc == nullptr) return nullptr;
    HGDIOBJ previous = dc->selected;
    dc->selected = object;
    return previous;
}

// Each character a cell, its glyph black on white, the top-left corner of the
// first at (x, y), y counted from the top. Cells of a longer label drawn last
// at the same place turn black, as faded.
BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int length) {
    if (dc == nullptr || dc->selected != &canvasObject) return 0;
    const bool samePlace = lastLabel.x == x && lastLabel.y == y;
    const int cells = samePlace && lastLabel.count > length ? lastLabel.count : length;
    for (int i = 0; i < cells; ++i) {
        const Glyph* glyph = i < length ? &GlyphOf(text[i]) : nullptr;
        for (int cy = 0; cy < kLabelCellHeight; ++cy) {
            for (int cx = 0; cx < kLabelCellWidth; ++cx) {
                uint32_t* pixel = CanvasPixel(x + i * kLabelCellWidth + cx, y + cy);
                if (pixel == nullptr) continue;
                *pixel = glyph == nullptr ? kFaded : Inked(*glyph, cx, cy) ? kInk : kPaper;
            }
        }
    }
    lastLabel = LabelCells{x, y, length};
    return 1;
}

// Copies from the canvas (selected into source) onto the window, the parts of
// the rectangle that lie on both.
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
    if (target != &windowDC || source == nullptr || source->selected != &canvasObject ||
        rop != SRCCOPY) {
        return 0;
    }
    // The columns that lie on both, worked out once: the loop below is the
    // whole cost of a presentation.
    int first = 0, last = width;
    if (first < -x) first = -x;
    if (first < -sourceX) first = -sourceX;
    if (last > webScreen.width - x) last = webScreen.width - x;
    if (last > canvas.width - sourceX) last = canvas.width - sourceX;
    for (int row = 0; row < height && first < last; ++row) {
        const int ty = y + row;
        const uint32_t* in = CanvasPixel(sourceX + first, sourceY + row);
        if (ty < 0 || ty >= webScreen.height || in == nullptr) continue;
        uint32_t* out = webScreen.pixels + static_cast<size_t>(ty) * static_cast<size_t>(webScreen.width) +
                        static_cast<size_t>(x + first);
        for (int i = 0; i < last - first; ++i) out[i] = ToRgba(in[i]);
    }
    return 1;
}

BOOL DeleteDC(HDC dc) {
    if (dc == nullptr || !dc->live) return 0;
    dc->live = false;
    return 1;
}
