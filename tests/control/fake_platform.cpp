/*
 * Answers the clock, pointer, text and drawing calls from test-set state and in-memory drawing,
 * writing one log line per call. Each function takes its result from the shared platform record or
 * a Memory function, unless a failing bit or an unreadable cursor forces a failure, and formats
 * the line through Record. Handles and strings become short texts first, so lines can be compared
 * literally. Reset starts a test from defaults, while ClearLog only empties the log between steps.
 */
#include "fake_platform.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "frame_controller.h"

namespace fake {

Platform platform;

namespace {

HDC__ paintDC = {"paint", false, nullptr};

// The first length characters of text, quoted; a zero shows as \0, anything
// beyond plain ASCII as ?, and text longer than fits is cut with ...
struct Quoted {
    // Returned by value, the text lives until the end of the full expression, long enough for the
    // Record call that prints it, and needs no heap allocation.
    char text[40];
};
Quoted Quote(const WCHAR* text, int length) {
    // The limit counts source characters, not output: 30 letters give the first 24, then three
    // dots, inside the quotes. A zero among them takes two output characters.
    constexpr int kShown = 24;
    Quoted q;
    int out = 0;
    q.text[out++] = '"';
    for (int i = 0; i < length && i < kShown; ++i) {
        const WCHAR c = text[i];
        if (c == 0) {
            q.text[out++] = '\\';
            q.text[out++] = '0';
        } else {
            q.text[out++] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
        }
    }
    if (length > kShown) {
        for (int i = 0; i < 3; ++i) q.text[out++] = '.';
    }
    q.text[out++] = '"';
    q.text[out] = '\0';
    return q;
}

Quoted Quote(const WCHAR* text) { return Quote(text, static_cast<int>(wcslen(text))); }

}  // namespace

void Record(const char* format, ...) {
    // A full log keeps its earliest lines and only counts the rest, so a reader can tell that the
    // end is missing. A line longer than kLineLength is cut by vsnprintf, terminator included.
    if (platform.logLength == kLogCapacity) {
        ++platform.logDropped;
        return;
    }
    va_list args;
    va_start(args, format);
    vsnprintf(platform.log[platform.logLength++], kLineLength, format, args);
    va_end(args);
}

const char* Name(HDC dc) { return dc != nullptr ? dc->name : "null"; }
const char* Name(HGDIOBJ object) { return object != nullptr ? object->name : "null"; }

Holding DescribeHolding(HDC dc) {
    Holding h;
    // A null DC has to be caught before its selection is read; it prints as "null".
    if (dc == nullptr || dc->selected == nullptr) {
        snprintf(h.text, sizeof h.text, "%s", Name(dc));
    } else {
        snprintf(h.text, sizeof h.text, "%s[%s]", Name(dc), Name(dc->selected));
    }
    return h;
}

void Reset() {
    platform = Platform{};
    ResetMemoryDrawing();
    // The paint DC lives outside Platform, so assigning a fresh Platform does not clear its
    // selection.
    paintDC.selected = nullptr;
}

void ClearLog() {
    // Old text stays in the array, so only the first logLength lines are valid.
    platform.logLength = 0;
    platform.logDropped = 0;
}

HGDIOBJ FakeBitmap() { return MemoryCanvasBitmap(canvas); }
HDC FakeWindowDC() { return MemoryWindowDC(); }
HDC FakePaintDC() { return &paintDC; }

}  // namespace fake

using fake::platform;

DWORD GetTickCount() {
    fake::Record("GetTickCount() = %u", platform.tick);
    return platform.tick;
}

BOOL GetCursorPos(POINT* point) {
    if (!platform.cursorReadable) {
        // On failure the caller's point is left untouched.
        fake::Record("GetCursorPos() = 0");
        return 0;
    }
    *point = platform.cursor;
    fake::Record("GetCursorPos() = {%d, %d}", point->x, point->y);
    return 1;
}

void PostQuitMessage(int exitCode) {
    ++platform.quitRequests;
    fake::Record("PostQuitMessage(%d)", exitCode);
}

int wsprintfW(WCHAR* buffer, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = MemoryFormat(buffer, format, args);
    va_end(args);
    // Logged after formatting because the line shows the finished buffer; the variable arguments
    // themselves are not listed.
    fake::Record("wsprintfW(%s) = %s", fake::Quote(format).text, fake::Quote(buffer).text);
    return length;
}

int lstrlenW(const WCHAR* text) {
    const int length = MemoryLength(text);
    fake::Record("lstrlenW(%s) = %d", fake::Quote(text).text, length);
    return length;
}

HDC CreateCompatibleDC(HDC dc) {
    HDC memory = (platform.failing & fake::kFailCreateCompatibleDC) ? nullptr : MemoryCreateDC();
    fake::Record("CreateCompatibleDC(%s) = %s", fake::Name(dc), fake::Name(memory));
    return memory;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    // A forced failure skips MemorySelect, so the DC keeps what it held.
    HGDIOBJ previous = (platform.failing & fake::kFailSelectObject) ? nullptr : MemorySelect(dc, object);
    fake::Record("SelectObject(%s, %s) = %s", fake::Name(dc), fake::Name(object),
                 fake::Name(previous));
    return previous;
}

BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int length) {
    // Logged before drawing, so the line appears whatever the outcome and does not carry the
    // result.
    fake::Record("TextOutW(%s, %d, %d, %s, %d)", fake::DescribeHolding(dc).text, x, y,
                 fake::Quote(text, length).text, length);
    return MemoryTextOut(dc, x, y, text, length) ? 1 : 0;
}

// The canvas onto a window is the copy over memory; any other (the shell's
// screen capture) moves pixels only through the test's copyPixels.
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
    char ropName[16];
    if (rop == SRCCOPY) {
        snprintf(ropName, sizeof ropName, "SRCCOPY");
    } else {
        snprintf(ropName, sizeof ropName, "0x%08X", rop);
    }
    // The source's selected bitmap decides the path, so the canvas must still be selected when the
    // copy is made.
    const bool ofCanvas = source != nullptr && source->selected == fake::FakeBitmap();
    BOOL copied = (platform.failing & fake::kFailBitBlt) == 0;
    if (copied && ofCanvas) {
        copied = MemoryCopy(target, x, y, width, height, source, sourceX, sourceY, rop) ? 1 : 0;
    }
    fake::Record("BitBlt(%s, %d, %d, %d, %d, %s, %d, %d, %s) = %d",
                 fake::DescribeHolding(target).text, x, y, width, height,
                 fake::DescribeHolding(source).text, sourceX, sourceY, ropName, copied);
    // Runs after the line is logged, and not at all when kFailBitBlt is set, so a failed capture
    // moves no pixels.
    if (copied && !ofCanvas && platform.copyPixels != nullptr) platform.copyPixels(target, source);
    return copied;
}

BOOL DeleteDC(HDC dc) {
    const BOOL deleted = MemoryDeleteDC(dc) ? 1 : 0;
    fake::Record("DeleteDC(%s) = %d", fake::DescribeHolding(dc).text, deleted);
    return deleted;
}
