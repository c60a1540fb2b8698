// The Windows program: its entry, its one window, and the loop that runs the frames.
//
// WinMain reads as the program's life, one line per step:
//   start-up  previous foreground, screen size, random attractor, window class,
//             hidden window, canvas bitmap, screen capture, particle field,
//             window shown, frame device context;
//   loop      a waiting message is dispatched, otherwise a frame runs, until WM_QUIT;
//   shutdown  frame device context released, foreground handed back, a pause,
//             window destroyed, another pause, exit code 0.
// If the window, the canvas bitmap or the field's memory cannot be had, or the
// screen cannot be copied into the canvas, the program gives back what it
// already took and ends at once with code 0, having covered nothing: a failed
// capture would otherwise hide the desktop behind a black picture.
#pragma once

#include <cstdint>

#include "frame_controller.h"
#include "shell_platform.h"
#include "window_names.h"

constexpr wchar_t kWindowClassName[] = L"" VANTREL_WINDOW_CLASS;
constexpr wchar_t kWindowTitle[] = L"" VANTREL_WINDOW_TITLE;
constexpr UINT kWindowClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
static_assert(kWindowClassStyle == 0x000B, "vertical and horizontal redraw, double clicks");
constexpr DWORD kExitPauseMs = 300;

// The window that had the foreground at start; it gets it back at the end.
extern HWND previousForeground;

// Start-up.
void MeasureScreen();
void PlaceAttractor();
bool RegisterWindowClass(HINSTANCE instance);
HWND CreateCoverWindow(HINSTANCE instance);
bool CreateCanvasBitmap(HWND window);
// False when the screen could not be copied: the canvas is not the desktop.
bool CaptureScreen();
bool CreateField();
// Gives back the window and the canvas bitmap when start-up cannot go on.
int GiveUp(HWND window);

// The loop: messages first, a frame whenever none is waiting.
void RunMainLoop(HDC frameDC);

// Shutdown.
void ShutDown(HWND window, HDC frameDC);

// The window procedure: six messages, every other one to DefWindowProcW.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
