#include "shell.h"

// BeginPaint clips the frame to what needed painting; the next idle frame
// copies the whole canvas again.
static void PaintFrame(HWND window) {
    PAINTSTRUCT paint = {};
    HDC dc = BeginPaint(window, &paint);
    RunFrame(dc);
    EndPaint(window, &paint);
}

// The class has CS_DBLCLKS, so the second press of a double click arrives as
// WM_LBUTTONDBLCLK and goes to DefWindowProcW: the release after it is a short
// click of its own. The class has no background brush, so WM_ERASEBKGND paints
// nothing.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: return 0;
    case WM_DESTROY: RequestQuit(); return 0;
    case WM_PAINT: PaintFrame(window); return 0;
    case WM_KEYDOWN: OnKeyDown(wParam); return 0;
    case WM_LBUTTONDOWN: OnLeftButtonDown(); return 0;
    case WM_LBUTTONUP: OnLeftButtonUp(); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}
