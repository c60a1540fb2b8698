/*
 * Starts an X server as a child process and works on it as an ordinary Xlib client, through a
 * display the caller opens once, passes to the other calls and closes. Xlib buffers requests, so
 * the calls that change the screen or send input end with XSync, which returns once the server has
 * handled them. Queries about windows race with the programs that own them, so a failed query is
 * taken as a window that is gone and skipped.
 */
#include "x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>

namespace {

// Xlib's default handler prints the error and exits. With this one a failed query only shows in
// its return value, so callers have to test that.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

Window Root(XDisplay* display) { return DefaultRootWindow(display); }

// A file that cannot be read gives an empty line, which makes XvfbRunning false for a process that
// is gone.
std::string FirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

}  // namespace

bool XvfbRunning(pid_t pid) {
    if (pid <= 0) return false;
    const std::string proc = "/proc/" + std::to_string(pid);
    const std::string stat = FirstLine(proc + "/stat");  // pid (comm) state ...
    // The command name in parentheses may itself hold spaces and parentheses, so the last ") " is
    // the one that ends it. In "12 (Xvfb) S 1" the state S stands two characters after that match.
    const size_t state = stat.rfind(") ");
    return FirstLine(proc + "/comm") == "Xvfb" && state != std::string::npos &&
           state + 2 < stat.size() && stat[state + 2] != 'Z';
}

std::optional<XServer> StartXvfb(int width, int height, const std::string& logPath,
                                 std::chrono::milliseconds timeout) {
    int numberPipe[2];
    if (pipe(numberPipe) != 0) return std::nullopt;
    // 640 by 480 gives "640x480x24", the last number being the colour depth.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    ProcessOptions options;
    options.logPath = logPath;
    options.detached = true;
    options.descriptor3 = numberPipe[1];
    XServer server;
    server.process = StartProcess({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", screen,
                                   "-noreset", "-nolisten", "tcp"},
                                  options);
    // Our copy of the write end has to go: while it is open, read would not report the end of the
    // pipe if Xvfb died, and the wait would last the full timeout.
    close(numberPipe[1]);

    // Xvfb writes the display number once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The number may arrive in pieces, so only the newline shows that it is complete. Each poll
    // gets just the time left to the one deadline, so further pieces do not lengthen the wait.
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{numberPipe[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
        char chunk[16];
        const ssize_t got = read(numberPipe[0], chunk, sizeof chunk);
        // Zero means that the pipe was closed before a whole number came, as when Xvfb fails to
        // start.
        if (got <= 0) break;
        number.append(chunk, static_cast<size_t>(got));
    }
    close(numberPipe[0]);
    if (number.find('\n') == std::string::npos) {
        // The caller gets no XServer and so could not end this detached process itself.
        EndChild(server.process);
        return std::nullopt;
    }
    // "99\n" is cut to "99", and the display becomes ":99".
    number.resize(number.find('\n'));
    server.display.assign(1, ':').append(number);
    return server;
}

XDisplay* OpenDisplay(const std::string& display) {
    // The handler holds for the whole process, not just this display, and is set first so that it
    // covers the connection from its start.
    XSetErrorHandler(IgnoreXError);
    return XOpenDisplay(display.c_str());
}

void CloseDisplay(XDisplay* display) {
    if (display != nullptr) XCloseDisplay(display);
}

bool HasXTest(XDisplay* display) {
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
}

int ScreenWidth(XDisplay* display) { return DisplayWidth(display, DefaultScreen(display)); }
int ScreenHeight(XDisplay* display) { return DisplayHeight(display, DefaultScreen(display)); }

// The picture must hold width times height pixels, since XPutImage reads that many from the
// buffer.
void ShowOnRoot(XDisplay* display, const Picture& picture) {
    const int screen = DefaultScreen(display);
    const Window root = Root(display);
    const auto depth = static_cast<unsigned>(DefaultDepth(display, screen));
    const auto width = static_cast<unsigned>(picture.width);
    const auto height = static_cast<unsigned>(picture.height);
    Pixmap pixmap = XCreatePixmap(display, root, width, height, depth);
    // XCreateImage wants a pointer to writable data, so it gets a copy and the caller's picture
    // stays const.
    std::vector<uint32_t> pixels = picture.pixels;
    // The final 32 and 0 pad rows to 32 bits and let Xlib work out the bytes per row from the
    // width.
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), width, height, 32, 0);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, width, height);
    XFreeGC(display, gc);
    image->data = nullptr;  // the pixels are ours, not Xlib's to free
    XDestroyImage(image);
    // The root keeps the pixmap as its background after we let go of it.
    XSetWindowBackgroundPixmap(display, root, pixmap);
    // A new background repaints nothing by itself; clearing the window draws it.
    XClearWindow(display, root);
    XFreePixmap(display, pixmap);
    XSync(display, False);
}

Picture TakeScreenshot(XDisplay* display) {
    Picture picture{ScreenWidth(display), ScreenHeight(display), {}};
    // The pixels start at zero, so a failed XGetImage gives a black picture of the screen's size.
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    XImage* image = XGetImage(display, Root(display), 0, 0, static_cast<unsigned>(picture.width),
                              static_cast<unsigned>(picture.height), AllPlanes, ZPixmap);
    if (image == nullptr) return picture;
    // Rows can be copied as they are only when the server's pixels are already little-endian
    // 0xRRGGBB words of 32 bits; other layouts go through XGetPixel, one pixel at a time.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                        image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                        image->blue_mask == 0xff;
    for (int y = 0; y < picture.height; ++y) {
        uint32_t* row = picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width);
        if (direct) {
            // Rows in the image start bytes_per_line apart, which can be more than width times 4.
            std::memcpy(row, image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line,
                        static_cast<size_t>(picture.width) * 4);
            // The top byte carries no colour and may hold anything, so it is cleared to let equal
            // colours compare equal.
            for (int x = 0; x < picture.width; ++x) row[x] &= 0xffffff;
        } else {
            for (int x = 0; x < picture.width; ++x) {
                row[x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xffffff;
            }
        }
    }
    XDestroyImage(image);
    return picture;
}

void MovePointer(XDisplay* display, int x, int y) {
    // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so the
    // event is sent at once.
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
}

void PressLeftButton(XDisplay* display) {
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XSync(display, False);
}

void ReleaseLeftButton(XDisplay* display) {
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    XSync(display, False);
}

void PressKey(XDisplay* display, unsigned long keysym) {
    // XTest takes keys of the keyboard, not characters: XK_a and XK_A press the same key, and
    // Shift has to be pressed separately. A keysym that the keyboard map lacks gives keycode 0.
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, CurrentTime);
    XSync(display, False);
}

void ReleaseKey(XDisplay* display, unsigned long keysym) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), False, CurrentTime);
    XSync(display, False);
}

void DoubleClickLeftButton(XDisplay* display) {
    for (int click = 0; click < 2; ++click) {
        XTestFakeButtonEvent(display, Button1, True, CurrentTime);
        XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    }
    XSync(display, False);
}

void TapKey(XDisplay* display, unsigned long keysym) {
    PressKey(display, keysym);
    // PressKey has synced by now, so the server has handled the press before the pause begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ReleaseKey(display, keysym);
}

std::vector<TopWindow> ViewableTopWindows(XDisplay* display) {
    std::vector<TopWindow> windows;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // The children come in stacking order, bottom first, which FindViewableWindow relies on.
    if (XQueryTree(display, Root(display), &rootReturn, &parent, &children, &count) == 0) {
        return windows;
    }
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window can be destroyed between the listing and this query.
        if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
        if (attributes.map_state != IsViewable) continue;
        TopWindow window;
        window.id = children[i];
        // The parent is the root, so these are screen coordinates.
        window.x = attributes.x;
        window.y = attributes.y;
        window.width = attributes.width;
        window.height = attributes.height;
        char* name = nullptr;
        // A window without a name is still listed, with name left empty.
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            window.name = name;
            XFree(name);
        }
        XClassHint hint{nullptr, nullptr};
        if (XGetClassHint(display, children[i], &hint) != 0) {
            if (hint.res_class != nullptr) window.resourceClass = hint.res_class;
            // Xlib allocated both strings, so both are freed though only the class is kept.
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        windows.push_back(window);
    }
    if (children != nullptr) XFree(children);
    return windows;
}

std::optional<TopWindow> FindViewableWindow(XDisplay* display, const std::string& name) {
    std::optional<TopWindow> found;
    for (const TopWindow& window : ViewableTopWindows(display)) {
        // The loop runs on after a match, so a later window, which lies higher, replaces an
        // earlier one.
        if (window.name == name) found = window;
    }
    return found;
}
