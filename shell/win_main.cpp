/*
 * Takes start-up in dependency order: the screen size feeds the attractor, window and canvas, so
 * MeasureScreen must come before them.
 */
#include "shell.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    previousForeground = GetForegroundWindow();
    MeasureScreen();
    PlaceAttractor();
    scene.framesThisSecond = 0;
    if (!RegisterWindowClass(instance)) return 0;
    HWND window = CreateCoverWindow(instance);
    // Neither window nor bitmap exists yet, so there is nothing for GiveUp to release.
    if (window == nullptr) return 0;
    if (!CreateCanvasBitmap(window)) return GiveUp(window);
    if (!CaptureScreen()) return GiveUp(window);
    if (!CreateField()) return GiveUp(window);
    ShowWindow(window, SW_SHOWNORMAL);
    HDC frameDC = GetDC(window);

    RunMainLoop(frameDC);

    ShutDown(window, frameDC);
    return 0;
}
