#include <cstdint>

#include "shell.h"

HWND previousForeground = nullptr;

void MeasureScreen() {
    screenWidth = GetSystemMetrics(SM_CXSCREEN);
    screenHeight = GetSystemMetrics(SM_CYSCREEN);
}

// The row counts from the bottom.
void PlaceAttractor() {
    SeedRandom(GetTickCount());
    scene.attractorX = RandomPlace(RandomNumber(), kRandMax, screenWidth);
    scene.attractorY = RandomPlace(RandomNumber(), kRandMax, screenHeight);
}

bool RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSW windowClass = {};
    windowClass.style = kWindowClassStyle;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    // IDC_ARROW is a resource number in a pointer, as the platform defines it.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClassName;
    return RegisterClassW(&windowClass) != 0;
}

// Hidden at first, so that the screen can still be captured without it.
HWND CreateCoverWindow(HINSTANCE instance) {
    return CreateWindowExW(WS_EX_TOPMOST, kWindowClassName, kWindowTitle, WS_POPUP, 0, 0,
                           screenWidth, screenHeight, nullptr, nullptr, instance, nullptr);
}

// A positive height makes the rows bottom-up, as the canvas stores them.
bool CreateCanvasBitmap(HWND window) {
    static_assert(sizeof(BITMAPINFOHEADER) == 40, "the header the bitmap is described by");
    if (screenWidth <= 0 || screenHeight <= 0) return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = screenWidth;
    info.bmiHeader.biHeight = screenHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HDC dc = GetDC(window);
    canvasBitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    ReleaseDC(window, dc);
    if (canvasBitmap == nullptr || pixels == nullptr) return false;
    canvas = Canvas{screenWidth, screenHeight, static_cast<uint32_t*>(pixels)};
    return true;
}

// A copy can fail although the bitmap was had, when the system runs short of
// memory for a screen-sized transfer; a bitmap that could not be selected
// would leave the copy in the memory device context's own one-pixel bitmap.
bool CaptureScreen() {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ saved = memory != nullptr ? SelectObject(memory, canvasBitmap) : nullptr;
    bool copied = false;
    if (saved != nullptr) {
        copied = BitBlt(memory, 0, 0, screenWidth, screenHeight, screen, 0, 0, SRCCOPY) != FALSE;
        SelectObject(memory, saved);
    }
    if (memory != nullptr) DeleteDC(memory);
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return copied;
}

// Seven 32-bit words for every screen pixel, zero-filled.
bool CreateField() {
    const size_t count = PixelCount(canvas);
    if (!FieldFits(count)) return false;
    void* memory = LocalAlloc(LMEM_ZEROINIT, count * sizeof(Particle));
    if (memory == nullptr) return false;
    field.particles = static_cast<Particle*>(memory);
    BuildField(field, canvas);
    return true;
}

int GiveUp(HWND window) {
    if (canvasBitmap != nullptr) DeleteObject(canvasBitmap);
    canvasBitmap = nullptr;
    canvas = Canvas{};
    DestroyWindow(window);
    return 0;
}
