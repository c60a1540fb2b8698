// A test-only Windows program that reports, in one line on standard output,
// what the system holds about vantrel's window, found by its class name:
//   style=0x94000000 exstyle=0x00000008 classstyle=0x0000000b title=Hello
// (the title last, as it may hold spaces)
// or "absent" when there is no such window (exit code 1). Styles can be read
// from another process's window; under Wine the class's cursor and brush
// read as none from outside, so they are left out.
#include <windows.h>

#include <cstdio>

#include "vantrel_program.h"  // the names of vantrel's window, checked against the program's

int main() {
    HWND cover = FindWindowA(kCoverClassName, nullptr);
    if (cover == nullptr) {
        std::printf("absent\n");
        return 1;
    }
    wchar_t title[64] = L"";
    GetWindowTextW(cover, title, 64);
    std::printf("style=0x%08llx exstyle=0x%08llx classstyle=0x%08llx title=%ls\n",
                static_cast<unsigned long long>(GetWindowLongPtrW(cover, GWL_STYLE)),
                static_cast<unsigned long long>(GetWindowLongPtrW(cover, GWL_EXSTYLE)),
                static_cast<unsigned long long>(GetClassLongPtrW(cover, GCL_STYLE)), title);
    return 0;
}
