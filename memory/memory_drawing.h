// The frame controller's drawing calls (platform.h) answered over memory, for
// the platforms with no system to draw: the web page's (web/web_platform.cpp),
// and the unit tests' stand-in, which logs each call and fails one on request
// around these. The Windows program does not hold it.
//
// The canvas bitmap draws on the canvas its maker hands it, as a bitmap of
// the system's owns its pixels. A window's device context (any DC but the
// memory one) shows windowPicture: rows top-down, four bytes a pixel in the
// order red, green, blue, alpha (always 255), as a web canvas's ImageData
// holds them. A window with no picture shows nothing.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "canvas.h"
#include "platform.h"

// What the handles point at; only the platforms over memory look inside them.
struct HDC__ {  // NOLINT(bugprone-reserved-identifier)
    const char* name;
    bool live;  // the memory DC, between its CreateCompatibleDC and its DeleteDC
    HGDIOBJ selected;
};
struct HGDIOBJ__ {  // NOLINT(bugprone-reserved-identifier)
    const char* name;
    Canvas* canvas;  // the canvas bitmap's pixels; null for any other object
};

struct WindowPicture {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t* pixels = nullptr;  // width * height RGBA pixels, rows top-down
};

extern WindowPicture windowPicture;

// The canvas bitmap, drawing on canvas from then on (for the controller's
// canvasBitmap), the object a new memory DC holds, and the window's device context.
HBITMAP MemoryCanvasBitmap(Canvas& canvas);
HGDIOBJ MemoryStockObject();
HDC MemoryWindowDC();

// The calls' answers. There is one memory DC: the controller holds one at a
// time, so a second CreateCompatibleDC before its DeleteDC gets null.
HDC MemoryCreateDC();
HGDIOBJ MemorySelect(HDC dc, HGDIOBJ object);
bool MemoryDeleteDC(HDC dc);
int LiveMemoryDCs();  // 1 between the memory DC's CreateCompatibleDC and its DeleteDC, else 0
// The controller's one format, "%dFPS": %d and %% are known, anything else is
// copied as it stands.
int MemoryFormat(WCHAR* buffer, const WCHAR* format, va_list args);
int MemoryLength(const WCHAR* text);
// Each character a cell of the label's font, its glyph black on white, drawn
// into the canvas (the DC must hold it), the first cell's top-left corner at
// (x, y), y counted from the top.
bool MemoryTextOut(HDC dc, int x, int y, const WCHAR* text, int length);
// Turns the label's cells first to end - 1 (from the one at (x, y)) black, as
// the fade leaves them in the end; for a platform that clears what a shorter
// label no longer covers.
void MemoryClearCells(HDC dc, int x, int y, int first, int end);
// The one copy the controller makes: the whole canvas, held by source, onto a
// window, at the origin and with SRCCOPY. Anything else is refused, and so is
// a window picture of another size than the canvas.
bool MemoryCopy(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, DWORD rop);

// The memory DC given back and holding the stock object, the window DC holding nothing.
void ResetMemoryDrawing();

// The label's font: cells of this size, black on opaque white.
constexpr int kLabelCellWidth = 12;
constexpr int kLabelCellHeight = 16;
