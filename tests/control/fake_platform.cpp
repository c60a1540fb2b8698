#include "fake_platform.h"

#include <cstdarg>
#include <cwchar>

struct HDC__ {
    bool live;
    HGDIOBJ selected;
};
struct HGDIOBJ__ {
    int id;
};

namespace fake {

Platform platform;

namespace {
HDC__ windowDC = {true, nullptr};
HDC__ memoryDCs[4];
HGDIOBJ__ bitmap = {1};
HGDIOBJ__ stockBitmap = {2};  // what a new memory DC holds until something is selected
int nextMemoryDC = 0;
}  // namespace

void Reset() {
    platform = Platform{};
    nextMemoryDC = 0;
    for (HDC__& dc : memoryDCs) dc = HDC__{false, nullptr};
}

HGDIOBJ FakeBitmap() { return &bitmap; }
HDC FakeWindowDC() { return &windowDC; }

}  // namespace fake

using fake::platform;

DWORD GetTickCount() { return platform.tick; }

BOOL GetCursorPos(POINT* point) {
    if (!platform.cursorReadable) return 0;
    *point = platform.cursor;
    return 1;
}

void PostQuitMessage(int exitCode) {
    ++platform.quitRequests;
    platform.lastExitCode = exitCode;
}

int wsprintfW(WCHAR* buffer, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = vswprintf(buffer, 1024, format, args);
    va_end(args);
    return length;
}

int lstrlenW(const WCHAR* text) { return static_cast<int>(wcslen(text)); }

HDC CreateCompatibleDC(HDC dc) {
    HDC memory = &fake::memoryDCs[fake::nextMemoryDC++ % 4];
    *memory = HDC__{true, &fake::stockBitmap};
    ++platform.presentations;
    ++platform.liveMemoryDCs;
    platform.last = fake::Presentation{};
    platform.last.memoryDC = memory;
    platform.last.memoryDCSource = dc;
    return memory;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    HGDIOBJ previous = dc->selected;
    dc->selected = object;
    return previous;
}

BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int length) {
    fake::Presentation& p = platform.last;
    p.labelDrawn = true;
    const int kept = length < 31 ? length : 31;
    for (int i = 0; i < kept; ++i) p.label[i] = text[i];
    p.label[kept] = L'\0';
    p.labelX = x;
    p.labelY = y;
    p.objectUnderLabel = dc->selected;
    return 1;
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
    fake::Presentation& p = platform.last;
    p.blitted = true;
    p.blitTarget = target;
    p.blitX = x;
    p.blitY = y;
    p.blitWidth = width;
    p.blitHeight = height;
    p.blitSource = source;
    p.blitSourceX = sourceX;
    p.blitSourceY = sourceY;
    p.blitRop = rop;
    p.objectUnderBlit = source->selected;
    return 1;
}

BOOL DeleteDC(HDC dc) {
    if (!dc->live) return 0;
    dc->live = false;
    --platform.liveMemoryDCs;
    if (dc == platform.last.memoryDC) {
        platform.last.deleted = true;
        platform.last.restoredBeforeDelete = dc->selected == &fake::stockBitmap;
    }
    return 1;
}
