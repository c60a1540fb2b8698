// The only place in control/ that knows which platform it is on.
//
// On Windows this is <windows.h>. Elsewhere, and in the unit tests' own build
// of the controller on Windows (VANTREL_STANDIN_PLATFORM), it declares the few
// types, constants and calls the frame controller uses, with the meaning it
// relies on; the tests link a stand-in that implements them.
#pragma once

#if defined(_WIN32) && !defined(VANTREL_STANDIN_PLATFORM)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#else

#include <cstdint>

using BOOL = int;
using DWORD = uint32_t;
using WCHAR = wchar_t;
using WPARAM = uintptr_t;

// The handles' types have the names <windows.h> gives them.
struct HDC__;  // NOLINT(bugprone-reserved-identifier)
using HDC = HDC__*;
struct HGDIOBJ__;  // NOLINT(bugprone-reserved-identifier)
using HGDIOBJ = HGDIOBJ__*;
using HBITMAP = HGDIOBJ;

struct POINT {
    int32_t x;
    int32_t y;
};

constexpr WPARAM VK_ESCAPE = 27;
constexpr DWORD SRCCOPY = 0x00CC0020;

// Milliseconds since the system started; wraps after 49.7 days.
DWORD GetTickCount();
// The pointer in screen coordinates, origin top-left; 0 when it cannot be read.
BOOL GetCursorPos(POINT* point);
// The main loop takes a quit message once those already queued are handled.
void PostQuitMessage(int exitCode);
int wsprintfW(WCHAR* buffer, const WCHAR* format, ...);
int lstrlenW(const WCHAR* text);
HDC CreateCompatibleDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int length);
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop);
BOOL DeleteDC(HDC dc);

#endif
