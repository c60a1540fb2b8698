// What the shell asks of Windows beyond what the frame controller does.
//
// On Windows this adds nothing to <windows.h> (which platform.h brings) but
// the random generator's two calls. Elsewhere, and in the unit tests' own
// build on Windows (VANTREL_STANDIN_PLATFORM), it declares the types,
// constants and calls the shell uses, with the meaning it relies on, so that
// start-up, the loop, the window procedure and shutdown run against the
// tests' stand-in, which implements them.
#pragma once

#include <cstdint>

#include "platform.h"

constexpr int32_t kRandMax = 32767;  // RandomNumber() yields 0 to this

#if defined(_WIN32) && !defined(VANTREL_STANDIN_PLATFORM)

#include <cstdlib>

// The attractor's place is scaled by kRandMax, so a runtime with another range
// would put it off the screen: the build refuses such a runtime.
static_assert(RAND_MAX == kRandMax, "rand() must yield 0 to 32767");
inline void SeedRandom(unsigned seed) { srand(seed); }
inline int RandomNumber() { return rand(); }

#else

#include <cstddef>

#define WINAPI
#define CALLBACK

using UINT = uint32_t;
using WORD = uint16_t;
using LONG = int32_t;
using ATOM = uint16_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LPSTR = char*;
using SIZE_T = size_t;

// The handles' types have the names <windows.h> gives them.
struct HWND__;  // NOLINT(bugprone-reserved-identifier)
using HWND = HWND__*;
struct HINSTANCE__;  // NOLINT(bugprone-reserved-identifier)
using HINSTANCE = HINSTANCE__*;
struct HICON__;  // NOLINT(bugprone-reserved-identifier)
using HICON = HICON__*;
using HCURSOR = HICON;
struct HBRUSH__;  // NOLINT(bugprone-reserved-identifier)
using HBRUSH = HBRUSH__*;
struct HMENU__;  // NOLINT(bugprone-reserved-identifier)
using HMENU = HMENU__*;
using HANDLE = void*;
using HLOCAL = void*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const WCHAR* lpszMenuName;
    const WCHAR* lpszClassName;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct RECT {
    LONG left, top, right, bottom;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    uint8_t rgbReserved[32];
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: the rows are stored bottom-up
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SW_SHOWNORMAL = 1;
constexpr UINT PM_REMOVE = 0x0001;
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT LMEM_ZEROINIT = 0x0040;

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;

constexpr WPARAM VK_MENU = 0x12;  // Alt
constexpr WPARAM VK_F10 = 0x79;

// A system resource is named by a number in a pointer, as the system has it.
#define IDC_ARROW (reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(32512)))

// The program's entry, which the system (or a test) calls.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showMode);

void SeedRandom(unsigned seed);
// 0 to kRandMax, as Windows runtimes' rand() yields.
int RandomNumber();

HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);
int GetSystemMetrics(int index);
HCURSOR LoadCursorW(HINSTANCE instance, const WCHAR* name);
// 0 when the class cannot be registered.
ATOM RegisterClassW(const WNDCLASSW* windowClass);
// Sends WM_CREATE to the class's window procedure before it returns.
HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* title, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* parameter);
BOOL ShowWindow(HWND window, int showMode);
// Sends WM_DESTROY to the window procedure before it returns.
BOOL DestroyWindow(HWND window);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// GetDC(nullptr) is the whole screen's device context.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** pixels,
                         HANDLE section, DWORD offset);
BOOL DeleteObject(HGDIOBJ object);
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
void Sleep(DWORD milliseconds);

#endif
