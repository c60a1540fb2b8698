#include "web_platform.h"

#include <cstdarg>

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

}  // namespace

void SetWebTick(uint32_t value) { tick = value; }

void SetWebPointer(int32_t x, int32_t y) {
    pointer = POINT{x, y};
    pointerKnown = true;
}

int WebQuitRequests() { return quitRequests; }

void ForgetWebRun() {
    pointerKnown = false;
    quitRequests = 0;
    lastLabel = LabelCells{0, 0, 0};
}

DWORD GetTickCount() { return tick; }

BOOL GetCursorPos(POINT* point) {
    if (!pointerKnown) return 0;
    *point = pointer;
    return 1;
}

void PostQuitMessage(int) { ++quitRequests; }

int wsprintfW(WCHAR* buffer, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = MemoryFormat(buffer, format, args);
    va_end(args);
    return length;
}

int lstrlenW(const WCHAR* text) { return MemoryLength(text); }
HDC CreateCompatibleDC(HDC) { return MemoryCreateDC(); }
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) { return MemorySelect(dc, object); }

// A label shorter than the last one drawn at the same place also clears the
// cells that one took beyond it.
BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int length) {
    if (!MemoryTextOut(dc, x, y, text, length)) return 0;
    if (lastLabel.x == x && lastLabel.y == y && lastLabel.count > length) {
        MemoryClearCells(dc, x, y, length, lastLabel.count);
    }
    lastLabel = LabelCells{x, y, length};
    return 1;
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
    return MemoryCopy(target, x, y, width, height, source, sourceX, sourceY, rop) ? 1 : 0;
}

BOOL DeleteDC(HDC dc) { return MemoryDeleteDC(dc) ? 1 : 0; }
