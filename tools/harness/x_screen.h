// The X server the program runs on: starting a private Xvfb, putting a known
// picture on the screen, reading the screen back, driving the pointer and the
// keyboard through XTest, and finding the program's window.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "picture.h"
#include "processes.h"

// Xlib's types, kept out of this header.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for it
using XDisplay = _XDisplay;

struct XServer {
    Child process;
    std::string display;  // ":N"
};

// An Xvfb of its own on a free display: no TCP, no reset when its last client
// leaves (so a picture on the root survives), detached so that it outlives its
// starter. Nothing if it did not come up within timeout.
std::optional<XServer> StartXvfb(int width, int height, const std::string& logPath,
                                 std::chrono::milliseconds timeout);
// True while pid is an Xvfb that has not ended: a process id can be reused,
// and an ended Xvfb nobody has collected yet is gone.
bool XvfbRunning(pid_t pid);

// Opens the display; X errors (a window that went away under a query) are
// ignored rather than ending the process.
XDisplay* OpenDisplay(const std::string& display);
void CloseDisplay(XDisplay* display);
bool HasXTest(XDisplay* display);

int ScreenWidth(XDisplay* display);
int ScreenHeight(XDisplay* display);
// Sets the root window's background to the picture and waits until it shows.
void ShowOnRoot(XDisplay* display, const Picture& picture);
// What is on the screen now, without the pointer.
Picture TakeScreenshot(XDisplay* display);

void MovePointer(XDisplay* display, int x, int y);
void PressLeftButton(XDisplay* display);
void ReleaseLeftButton(XDisplay* display);
// keysym is an X keysym, for example XK_a (0x61) or XK_Escape (0xff1b).
void PressKey(XDisplay* display, unsigned long keysym);
void ReleaseKey(XDisplay* display, unsigned long keysym);
void TapKey(XDisplay* display, unsigned long keysym);
// Press, release, press, release, sent together: the program gets all four
// before it runs another frame, and the second press as a double click.
void DoubleClickLeftButton(XDisplay* display);

struct TopWindow {
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;  // on the root
    std::string name;
    std::string resourceClass;
};

// The viewable top-level windows, topmost last, with their names.
std::vector<TopWindow> ViewableTopWindows(XDisplay* display);
// The viewable top-level window of that name, the topmost if several.
std::optional<TopWindow> FindViewableWindow(XDisplay* display, const std::string& name);
