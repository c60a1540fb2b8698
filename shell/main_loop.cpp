#include "shell.h"

// There is no timer: frames run back to back whenever the queue is empty. A
// pass that ran a frame leaves the message record as it was, so the loop ends
// only in the pass that takes WM_QUIT.
void RunMainLoop(HDC frameDC) {
    MSG message = {};
    do {
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            RunFrame(frameDC);
        }
    } while (message.message != WM_QUIT);
}

// The re-formed picture stays up a moment after the foreground has gone back,
// and the process a moment after the window has gone.
void ShutDown(HWND window, HDC frameDC) {
    ReleaseDC(window, frameDC);
    SetForegroundWindow(previousForeground);
    Sleep(kExitPauseMs);
    DestroyWindow(window);
    Sleep(kExitPauseMs);
}
