// A test-only Windows program that reports, in one line on standard output,
// what the system holds about the window of the class it is given:
//   cover_probe VantrelClass
//   style=0x94000000 exstyle=0x00000008 classstyle=0x0000000b class=VantrelClass title=Hello
// (the class as the window has it, since FindWindow matches it in any case;
// the title last, as it may hold spaces)
// or "absent" when there is no such window (exit code 1). Styles can be read
// from another process's window; under Wine the class's cursor and brush
// read as none from outside, so they are left out.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    HWND cover = argc == 2 ? FindWindowA(argv[1], nullptr) : nullptr;
    if (cover == nullptr) {
        std::printf("absent\n");
        return 1;
    }
    wchar_t className[64] = L"", title[64] = L"";
    GetClassNameW(cover, className, 64);
    GetWindowTextW(cover, title, 64);
    std::printf("style=0x%08llx exstyle=0x%08llx classstyle=0x%08llx class=%ls title=%ls\n",
                static_cast<unsigned long long>(GetWindowLongPtrW(cover, GWL_STYLE)),
                static_cast<unsigned long long>(GetWindowLongPtrW(cover, GWL_EXSTYLE)),
                static_cast<unsigned long long>(GetClassLongPtrW(cover, GCL_STYLE)), className,
                title);
    return 0;
}
