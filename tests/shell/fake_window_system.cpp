/*
 * Plays the part of the Windows API for the shell under test, recording the calls it answers in a
 * shared log and keeping its state in one WindowSystem. ResetWindowSystem starts a run from known
 * state, and Script lines up messages before the loop runs. RegisterClassW stores the window
 * procedure, which CreateWindowExW, DispatchMessageW and DestroyWindow then call directly, so a
 * handler's own calls nest inside theirs in the log. PeekMessageW chooses what the loop sees next.
 * Counters and flags track what was taken, and Held turns them into text for leak checks.
 */
#include "fake_window_system.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "memory_drawing.h"

// The platform's handle types are pointers to these tags. Giving the tags a body lets a handle be
// the address of a static object that carries its own name for the log.
struct HWND__ {
    const char* name;
};
struct HINSTANCE__ {
    const char* name;
};
struct HICON__ {
    const char* name;
};

namespace fake {

WindowSystem windowSystem;

const char* Name(HWND w) { return w != nullptr ? w->name : "null"; }
const char* Name(HINSTANCE i) { return i != nullptr ? i->name : "null"; }
const char* Name(HICON c) { return c != nullptr ? c->name : "null"; }

namespace {

HWND__ window = {"window"};
HWND__ previousForeground = {"previous"};
HINSTANCE__ instance = {"module"};
HICON__ arrowCursor = {"arrow"};
HDC__ screenDC = {"screen", false, nullptr};
uint32_t bitmapPixels[kScreenCapacity];

WindowSystem& ws = windowSystem;

// Returned by value, so two calls within one Record argument list don't share a buffer. The
// temporary lives until that full expression ends, which keeps .text valid for the call; don't
// store the pointer beyond it.
struct Text {
    char text[48];
};

// A message missing from the table is logged by number, at least four hex digits wide: 0x113
// becomes "0x0113".
Text MessageName(UINT message) {
    struct Known {
        UINT message;
        const char* name;
    };
    static const Known known[] = {
        {WM_CREATE, "WM_CREATE"},         {WM_DESTROY, "WM_DESTROY"},
        {WM_PAINT, "WM_PAINT"},           {WM_CLOSE, "WM_CLOSE"},
        {WM_QUIT, "WM_QUIT"},             {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_KEYDOWN, "WM_KEYDOWN"},       {WM_KEYUP, "WM_KEYUP"},
        {WM_CHAR, "WM_CHAR"},             {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"},   {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
        {WM_LBUTTONUP, "WM_LBUTTONUP"},   {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
        {0x0081, "WM_NCCREATE"},
    };
    Text t;
    for (const Known& k : known) {
        if (k.message == message) {
            snprintf(t.text, sizeof t.text, "%s", k.name);
            return t;
        }
    }
    snprintf(t.text, sizeof t.text, "0x%04X", message);
    return t;
}

Text Narrow(const WCHAR* text) {
    Text t;
    if (text == nullptr) {
        snprintf(t.text, sizeof t.text, "null");
        return t;
    }
    size_t out = 0;
    t.text[out++] = '"';
    // Two bytes stay reserved for the closing quote and the terminator. With 48 bytes the text
    // fills at most indexes 1 to 45, the quote lands on 46 and the zero on 47, so longer text is
    // cut at 45 characters.
    for (size_t i = 0; text[i] != 0 && out + 2 < sizeof t.text; ++i) {
        t.text[out++] = text[i] >= 0x20 && text[i] < 0x7F ? static_cast<char>(text[i]) : '?';
    }
    t.text[out++] = '"';
    t.text[out] = '\0';
    return t;
}

constexpr UINT kNcCreate = 0x0081;

// What the window's class has it do with a message sent to it.
LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    // Needs a registered class. CreateWindowExW checks that before it sends, and the other senders
    // require a live window.
    return ws.registered.lpfnWndProc(&window, message, wParam, lParam);
}

// The canvas bitmap's pixels get the screen's, in the bitmap's row order.
void CopyScreenIntoBitmap(HDC target, HDC source) {
    // Only a copy from the screen into a DC that has the canvas bitmap selected changes pixels;
    // other copies leave them alone.
    if (source != &screenDC || target == nullptr || target->selected != FakeBitmap()) return;
    const BITMAPINFOHEADER& h = ws.bitmapInfo.bmiHeader;
    // A negative height means the rows are stored top-down. Widening to 64 bits before negating
    // keeps the lowest 32-bit height from overflowing, and the size product below is 64-bit for
    // the same reason.
    const int64_t rows = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
    if (int64_t{h.biWidth} * rows > kScreenCapacity) return;  // a size only a refusal test uses
    for (int32_t y = 0; y < rows && y < ws.screenHeight; ++y) {
        // Screen rows count from the top, so a bottom-up bitmap stores them reversed. In an 8 x 6
        // bitmap, screen row 0 goes to row 5 and starts at pixel 40.
        const int64_t row = h.biHeight > 0 ? rows - 1 - y : y;
        for (int32_t x = 0; x < h.biWidth && x < ws.screenWidth; ++x) {
            bitmapPixels[row * h.biWidth + x] = ScreenPixel(x, y);
        }
    }
}

}  // namespace

// Call before each run; counts, script and held handles otherwise carry over from the last one.
void ResetWindowSystem() {
    Reset();
    // Must come before the assignment below, which overwrites the only pointer to this memory.
    // Freeing null is harmless when nothing was allocated.
    std::free(ws.fieldMemory);
    ws = WindowSystem{};
    screenDC.selected = nullptr;
    std::memset(bitmapPixels, 0, sizeof bitmapPixels);
    // Installed after Reset(), so the hook stands whatever Reset() leaves in platform.
    platform.copyPixels = CopyScreenIntoBitmap;
}

// Messages arrive in the order they were added. Once the script holds kScriptCapacity entries,
// further ones are dropped without a word.
void Script(int afterIdlePasses, UINT message, WPARAM wParam) {
    if (ws.scriptLength < kScriptCapacity) {
        ws.script[ws.scriptLength++] = Scripted{afterIdlePasses, message, wParam};
    }
}

HINSTANCE FakeInstance() { return &instance; }
HWND FakeWindow() { return &window; }
HWND FakePreviousForeground() { return &previousForeground; }
HCURSOR FakeArrowCursor() { return &arrowCursor; }

uint32_t ScreenPixel(int32_t x, int32_t y) {
    // Row and column sit in separate bytes, so pixels differ while both stay below 256: (3, 2)
    // gives 0x00A00203. The fixed high bits keep the result nonzero, distinct from a cleared
    // bitmap.
    return 0x00A00000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x);
}

std::string Held() {
    std::string held;
    auto add = [&](const char* what, int count) {
        // A handle held twice is listed twice, so two screen DCs and a live window give "screen
        // DC, screen DC, window".
        for (int i = 0; i < count; ++i) held += (held.empty() ? "" : ", ") + std::string(what);
    };
    add("screen DC", ws.screenDCs);
    add("window DC", ws.windowDCs);
    add("memory DC", LiveMemoryDCs());
    add("window", ws.windowAlive ? 1 : 0);
    add("canvas bitmap", ws.bitmapAlive ? 1 : 0);
    add("field", ws.fieldMemory != nullptr ? 1 : 0);
    return held;
}

}  // namespace fake

using fake::platform;
using fake::windowSystem;

// Only logged; the seed has no effect on what RandomNumber yields.
void SeedRandom(unsigned seed) {
    fake::Record("SeedRandom(%u)", seed);
}

int RandomNumber() {
    // Alternates between the two values: by default 32767, 16383, then 32767 again.
    const int value = windowSystem.randomValues[windowSystem.randomDrawn++ % 2];
    fake::Record("RandomNumber() = %d", value);
    return value;
}

HWND GetForegroundWindow() {
    fake::Record("GetForegroundWindow() = previous");
    return fake::FakePreviousForeground();
}

BOOL SetForegroundWindow(HWND window) {
    fake::Record("SetForegroundWindow(%s)", fake::Name(window));
    return window != nullptr;
}

int GetSystemMetrics(int index) {
    const char* name = index == SM_CXSCREEN ? "SM_CXSCREEN" : index == SM_CYSCREEN ? "SM_CYSCREEN" : "?";
    const int value = index == SM_CXSCREEN   ? windowSystem.screenWidth
                      : index == SM_CYSCREEN ? windowSystem.screenHeight
                                             : 0;
    fake::Record("GetSystemMetrics(%s) = %d", name, value);
    return value;
}

// Only the system has the arrow; the program's own module has no cursor.
HCURSOR LoadCursorW(HINSTANCE instance, const WCHAR* name) {
    // IDC_ARROW is a resource number in pointer form, so it is compared as a pointer and not read
    // as text.
    const bool arrow = instance == nullptr && name == IDC_ARROW;
    fake::Record("LoadCursorW(%s, %s) = %s", fake::Name(instance),
                 name == IDC_ARROW ? "IDC_ARROW" : "?", arrow ? "arrow" : "null");
    return arrow ? fake::FakeArrowCursor() : nullptr;
}

ATOM RegisterClassW(const WNDCLASSW* c) {
    const bool registered = (platform.failing & fake::kFailRegisterClass) == 0 &&
                            c->lpfnWndProc != nullptr && c->lpszClassName != nullptr;
    fake::Record("RegisterClassW(%s, style 0x%04X, cursor %s, icon %s, brush %s, menu %s, "
                 "extra %d %d, %s) = %d",
                 fake::Narrow(c->lpszClassName).text, c->style, fake::Name(c->hCursor),
                 fake::Name(c->hIcon), c->hbrBackground != nullptr ? "set" : "null",
                 fake::Narrow(c->lpszMenuName).text, c->cbClsExtra, c->cbWndExtra,
                 fake::Name(c->hInstance), registered ? 1 : 0);
    if (!registered) return 0;
    windowSystem.classRegistered = true;
    // The structure is copied but its strings are not, so the class name must outlive later
    // CreateWindowExW calls, which compare against it.
    windowSystem.registered = *c;
    return 1;
}

// As the system does, the window procedure hears of its window first through
// WM_NCCREATE and WM_CREATE; a window procedure that refuses either gets none.
HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* title, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* parameter) {
    fake::Record("CreateWindowExW(0x%08X, %s, %s, 0x%08X, %d, %d, %d, %d, %s, %s, %s, %s)",
                 exStyle, fake::Narrow(className).text, fake::Narrow(title).text, style, x, y,
                 width, height, fake::Name(parent), menu != nullptr ? "menu" : "null",
                 fake::Name(instance), parameter != nullptr ? "set" : "null");
    bool made = (platform.failing & fake::kFailCreateWindow) == 0 && windowSystem.classRegistered &&
                className != nullptr &&
                std::wcscmp(className, windowSystem.registered.lpszClassName) == 0;
    if (made) {
        // Set before the messages go out, so that a WM_CREATE handler calling GetDC or ShowWindow
        // finds a live window. A refusal clears it again without sending WM_DESTROY.
        windowSystem.windowAlive = true;
        made = fake::Send(fake::kNcCreate, 0, 0) != 0 && fake::Send(WM_CREATE, 0, 0) != -1;
        windowSystem.windowAlive = made;
    }
    fake::Record("CreateWindowExW = %s", made ? "window" : "null");
    return made ? fake::FakeWindow() : nullptr;
}

BOOL ShowWindow(HWND window, int showMode) {
    fake::Record("ShowWindow(%s, %d)", fake::Name(window), showMode);
    if (window != fake::FakeWindow() || !windowSystem.windowAlive) return 0;
    // Nothing is painted here; the flag makes PeekMessageW offer WM_PAINT once no queued message
    // or quit is waiting.
    windowSystem.needsPaint = true;
    return 0;  // it was hidden
}

BOOL DestroyWindow(HWND window) {
    const bool alive = window == fake::FakeWindow() && windowSystem.windowAlive;
    fake::Record("DestroyWindow(%s)%s", fake::Name(window), alive ? "" : " = 0");
    if (!alive) return 0;
    // Sent while the window still counts as alive, so the handler can still use it, for example to
    // take its DC. A paint still pending afterwards is dropped.
    fake::Send(WM_DESTROY, 0, 0);
    windowSystem.windowAlive = false;
    windowSystem.needsPaint = false;
    return 1;
}

// What the system does with the messages the program leaves to it: it accepts
// the window's creation, destroys the window on a close request, and answers
// anything else with a value the test can recognise.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    fake::Record("DefWindowProcW(%s, %s, 0x%llX, 0x%llX)", fake::Name(window),
                 fake::MessageName(message).text, static_cast<unsigned long long>(wParam),
                 static_cast<unsigned long long>(lParam));
    // Creation depends on this nonzero answer: a window procedure that passes WM_NCCREATE on would
    // otherwise get no window.
    if (message == fake::kNcCreate) return 1;
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    return 0x5EED;
}

// Looks first at the queue, then for an untaken quit request, then for a pending paint. The window
// and range arguments affect the log only, not the choice.
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
    fake::WindowSystem& ws = windowSystem;
    ++ws.passes;
    // From call 1001 on, the queue and the rest of the script are discarded and one more quit
    // request is added, so WM_QUIT is the next message found.
    if (ws.passes > fake::kRunawayPasses && !ws.runaway) {
        ws.runaway = true;
        ++platform.quitRequests;
        ws.queueLength = 0;
        ws.scriptNext = ws.scriptLength;
    }
    // A scripted message is due when its idle passes have gone by.
    if (ws.queueLength == 0 && ws.scriptNext < ws.scriptLength &&
        ws.idlePasses >= ws.script[ws.scriptNext].afterIdlePasses) {
        // With afterIdlePasses 2, two calls find nothing and the third delivers the message and
        // restarts the count. It goes through the queue so that a PM_NOREMOVE peek leaves it for
        // the next call.
        const fake::Scripted& s = ws.script[ws.scriptNext++];
        ws.queue[ws.queueLength++] = MSG{fake::FakeWindow(), s.message, s.wParam, 0, 0, {0, 0}};
        ws.idlePasses = 0;
    }
    MSG taken = {};
    bool found = true;
    bool removable = true;
    if (ws.queueLength > 0) {
        taken = ws.queue[0];
    } else if (platform.quitRequests > ws.quitRequestsTaken) {
        taken = MSG{nullptr, WM_QUIT, 0, 0, 0, {0, 0}};
    } else if (ws.needsPaint) {
        taken = MSG{fake::FakeWindow(), WM_PAINT, 0, 0, 0, {0, 0}};
        removable = false;  // it comes again until BeginPaint validates the window
    } else {
        found = false;
    }
    const bool anyWindow = window == nullptr && first == 0 && last == 0;
    fake::Record("PeekMessageW(%s, %s) = %s", anyWindow ? "any" : "filtered",
                 remove == PM_REMOVE ? "PM_REMOVE" : "PM_NOREMOVE",
                 found ? fake::MessageName(taken.message).text : "none");
    if (!found) {
        // Only empty passes count. While a window keeps asking for WM_PAINT, scripted messages
        // that wait for idle passes don't come closer.
        ++ws.idlePasses;
        return 0;
    }
    *message = taken;
    if (remove == PM_REMOVE && removable) {
        if (ws.queueLength > 0) {
            --ws.queueLength;
            // The length is already reduced, so reading i + 1 stays within the old entries and the
            // remaining messages keep their order.
            for (int i = 0; i < ws.queueLength; ++i) ws.queue[i] = ws.queue[i + 1];
        } else if (taken.message == WM_QUIT) {
            ws.quitRequestsTaken = platform.quitRequests;  // many requests, one WM_QUIT
        }
    }
    return 1;
}

BOOL TranslateMessage(const MSG* message) {
    fake::Record("TranslateMessage(%s)", fake::MessageName(message->message).text);
    // No WM_CHAR is made from a key press; a test that needs one scripts it.
    return 0;
}

LRESULT DispatchMessageW(const MSG* message) {
    fake::Record("DispatchMessageW(%s)", fake::MessageName(message->message).text);
    // WM_QUIT has no window, and messages may still arrive after destruction; neither reaches the
    // window procedure.
    if (message->hwnd != fake::FakeWindow() || !windowSystem.windowAlive) return 0;
    return fake::Send(message->message, message->wParam, message->lParam);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    fake::Record("BeginPaint(%s) = paint", fake::Name(window));
    // This ends the repeated WM_PAINT, so a handler that skips BeginPaint is asked again.
    windowSystem.needsPaint = false;
    *paint = PAINTSTRUCT{};
    paint->hdc = fake::FakePaintDC();
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    fake::Record("EndPaint(%s, %s)", fake::Name(window), fake::Name(paint->hdc));
    return 1;
}

HDC GetDC(HWND window) {
    if (window == nullptr) {
        ++windowSystem.screenDCs;
        fake::Record("GetDC(null) = screen");
        return &fake::screenDC;
    }
    const bool alive = window == fake::FakeWindow() && windowSystem.windowAlive;
    fake::Record("GetDC(%s) = %s", fake::Name(window), alive ? "window" : "null");
    if (!alive) return nullptr;
    ++windowSystem.windowDCs;
    return fake::FakeWindowDC();
}

int ReleaseDC(HWND window, HDC dc) {
    // The DC alone decides which count goes down; the window argument is just logged. After one
    // GetDC, a first release returns 1 and a second returns 0.
    int* taken = dc == &fake::screenDC ? &windowSystem.screenDCs
                 : dc == fake::FakeWindowDC() ? &windowSystem.windowDCs
                                              : nullptr;
    const bool released = taken != nullptr && *taken > 0;
    fake::Record("ReleaseDC(%s, %s) = %d", fake::Name(window), fake::Name(dc), released ? 1 : 0);
    if (released) --*taken;
    return released ? 1 : 0;
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** pixels,
                         HANDLE section, DWORD offset) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const RGBQUAD& colour = info->bmiColors[0];
    const bool othersZero = h.biSizeImage == 0 && h.biXPelsPerMeter == 0 &&
                            h.biYPelsPerMeter == 0 && h.biClrUsed == 0 && h.biClrImportant == 0 &&
                            colour.rgbBlue == 0 && colour.rgbGreen == 0 && colour.rgbRed == 0 &&
                            colour.rgbReserved == 0;
    const bool made = (platform.failing & fake::kFailCreateDIBSection) == 0;
    // A test can ask for a bitmap handle whose pixel pointer is null, a separate case from the
    // call failing outright.
    const bool withPixels = made && (platform.failing & fake::kNullDIBPixels) == 0;
    fake::Record("CreateDIBSection(%s, {size %u, %d x %d, planes %u, bits %u, compression %u, "
                 "others %s}, %s, %s, %u) = %s",
                 fake::Name(dc), h.biSize, h.biWidth, h.biHeight, h.biPlanes, h.biBitCount,
                 h.biCompression, othersZero ? "0" : "set",
                 usage == DIB_RGB_COLORS ? "DIB_RGB_COLORS" : "?",
                 section != nullptr ? "section" : "null", offset, made ? "canvas" : "null");
    // Kept even when creation fails, so a test can read what was requested. CopyScreenIntoBitmap
    // takes the size and row order from it.
    windowSystem.bitmapInfo = *info;
    *pixels = withPixels ? fake::bitmapPixels : nullptr;
    if (!made) return nullptr;
    windowSystem.bitmapAlive = true;
    return fake::FakeBitmap();
}

BOOL DeleteObject(HGDIOBJ object) {
    const bool deleted = object == fake::FakeBitmap() && windowSystem.bitmapAlive;
    fake::Record("DeleteObject(%s) = %d", fake::Name(object), deleted ? 1 : 0);
    if (deleted) windowSystem.bitmapAlive = false;
    return deleted ? 1 : 0;
}

// The one allocation of a run: the field's memory, filled with a pattern unless
// it is asked for zero-filled. Anything larger than a test's screen needs fails.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    // 4096 pixels at 28 bytes each allow up to 114688 bytes.
    constexpr SIZE_T kLargest = SIZE_T{fake::kScreenCapacity} * 28;
    const bool had = (platform.failing & fake::kFailLocalAlloc) == 0 && bytes <= kLargest &&
                     windowSystem.fieldMemory == nullptr;
    fake::Record("LocalAlloc(%s, %llu) = %s", flags == LMEM_ZEROINIT ? "LMEM_ZEROINIT" : "other",
                 static_cast<unsigned long long>(bytes), had ? "field" : "null");
    if (!had) return nullptr;
    // malloc(0) may return null, which in fieldMemory would read as nothing held, so an empty
    // request still takes one byte.
    void* memory = std::malloc(bytes == 0 ? 1 : bytes);
    // The nonzero pattern exposes code that relies on zeroed memory without asking for it.
    std::memset(memory, (flags & LMEM_ZEROINIT) != 0 ? 0 : 0xA5, bytes);
    windowSystem.fieldMemory = memory;
    return memory;
}

void Sleep(DWORD milliseconds) {
    // Returns at once, so tests don't wait for real time.
    fake::Record("Sleep(%u)", milliseconds);
}
