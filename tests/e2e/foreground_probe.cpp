// A test-only Windows program that holds the foreground before vantrel starts
// and reports, one line on standard output per change, which window has the
// foreground and whether vantrel's window is there, with the time of the look
// that saw the change and of the look before it, in milliseconds since the
// probe started:
//   foreground=probe|vantrel|none|other cover=absent|hidden|shown at=T previous=P
// Two changes in one report happened somewhere between P and T. The first
// line is written once the probe's own window has the foreground.
// It ends by itself after two minutes, in case nobody ends it.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "vantrel_program.h"  // the names of vantrel's window

namespace {

constexpr wchar_t kProbeClassName[] = L"VantrelForegroundProbe";
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMs = 10;
constexpr DWORD kLifetimeMs = 120000;

HWND probeWindow = nullptr;
char lastReport[64] = "";
DWORD startTick = 0;
DWORD previousLook = 0;

const char* ForegroundName() {
    HWND foreground = GetForegroundWindow();
    if (foreground == nullptr) return "none";
    if (foreground == probeWindow) return "probe";
    char className[64] = "";
    GetClassNameA(foreground, className, 64);
    return std::strcmp(className, kCoverClassName) == 0 ? "vantrel" : "other";
}

const char* CoverState() {
    HWND cover = FindWindowA(kCoverClassName, nullptr);
    if (cover == nullptr) return "absent";
    return IsWindowVisible(cover) ? "shown" : "hidden";
}

void Report() {
    const DWORD look = GetTickCount() - startTick;
    char report[64];
    std::snprintf(report, sizeof report, "foreground=%s cover=%s", ForegroundName(), CoverState());
    if (std::strcmp(report, lastReport) != 0) {
        std::strcpy(lastReport, report);
        std::printf("%s at=%lu previous=%lu\n", report, static_cast<unsigned long>(look),
                    static_cast<unsigned long>(previousLook));
        std::fflush(stdout);
    }
    previousLook = look;
}

LRESULT CALLBACK ProbeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        // Nothing is reported until the probe has held the foreground once.
        if (lastReport[0] != '\0' || GetForegroundWindow() == probeWindow) Report();
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW probeClass = {};
    probeClass.lpfnWndProc = ProbeProcedure;
    probeClass.hInstance = instance;
    probeClass.hbrBackground = CreateSolidBrush(RGB(30, 160, 90));
    probeClass.lpszClassName = kProbeClassName;
    if (RegisterClassW(&probeClass) == 0) return 1;
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    probeWindow = CreateWindowExW(0, kProbeClassName, L"Vantrel probe", WS_POPUP | WS_VISIBLE,
                                  width / 2 - 60, height / 2 - 40, 120, 80, nullptr, nullptr,
                                  instance, nullptr);
    if (probeWindow == nullptr) return 1;
    SetForegroundWindow(probeWindow);
    SetTimer(probeWindow, kPollTimer, kPollMs, nullptr);

    startTick = GetTickCount();
    MSG message;
    while (GetTickCount() - startTick < kLifetimeMs && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
