#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>
#include <unordered_set>

#include "demo_recording.h"
#include "session.h"
#include "stopping.h"
#include "vantrel_program.h"
#include "waiting.h"
#include "wine.h"
#include "x_screen.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kGrabInterval = std::chrono::microseconds(1'000'000 / 15);
constexpr auto kPointerInterval = 16ms;
// The show, counted from the first grab of the window: a short free flight,
// the button held while the pointer circles, a loop of free flight after the
// release, then a key and the glide home. The hold is well past the
// program's one-second long press, however late the messages are handled, so
// that the release does not start the homing.
constexpr auto kHoldFrom = 2000ms;
constexpr auto kReleaseAt = 5500ms;
constexpr auto kKeyAt = 8000ms;
// The picture formed again, held before the GIF starts over.
constexpr auto kEndHeld = 1500ms;

struct Point {
    int x = 0, y = 0;
};

// The pointer's path: a figure of eight in free flight, a small circle while
// the button is held, a wide loop after the release, then rest. Each piece
// starts and ends at the centre, so the path never jumps.
Point PointerAt(std::chrono::milliseconds time, int width, int height) {
    constexpr double kTurn = 6.283185307179586;
    const double t = static_cast<double>(time.count()) / 1000.0;
    const double hold = static_cast<double>(kHoldFrom.count()) / 1000.0;
    const double release = static_cast<double>(kReleaseAt.count()) / 1000.0;
    const double key = static_cast<double>(kKeyAt.count()) / 1000.0;
    const double small = std::min(width, height);
    double dx = 0, dy = 0;
    if (t < hold) {
        const double u = t / hold;
        dx = 0.32 * width * std::sin(kTurn * u);
        dy = 0.26 * height * std::sin(2 * kTurn * u);
    } else if (t < release) {
        const double u = (t - hold) / (release - hold);
        dx = 0.08 * small * (1 - std::cos(kTurn * u));
        dy = -0.08 * small * std::sin(kTurn * u);
    } else if (t < key) {
        const double u = (t - release) / (key - release);
        dx = -0.3 * width * std::sin(kTurn * u);
        dy = -0.22 * height * (1 - std::cos(kTurn * u));
    }
    return {std::clamp(static_cast<int>(std::lround(width / 2.0 + dx)), 0, width - 1),
            std::clamp(static_cast<int>(std::lround(height / 2.0 + dy)), 0, height - 1)};
}

struct Show {
    const DemoSettings& settings;
    ProgressReport progress;
    Session session;
    XDisplay* display = nullptr;
    Picture desktop;
    Child vantrel;
    std::string framesDir;
    std::vector<GrabbedFrame> frames;
};

bool HasFewColors(const Picture& picture) {
    std::unordered_set<uint32_t> colors;
    for (uint32_t pixel : picture.pixels) {
        if (colors.insert(pixel).second && colors.size() > 256) return false;
    }
    return true;
}

// The pointer is drawn after the scaling, at its full size.
bool SaveFrame(Show& show, const Picture& shot, Point pointer, bool held,
               std::chrono::milliseconds at) {
    const int width = GifWidth(show.settings), height = GifHeight(show.settings);
    Picture frame = ScaleDown(shot, width, height);
    DrawPointer(frame, pointer.x * width / shot.width, pointer.y * height / shot.height, held);
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%05zu.ppm", show.frames.size());
    const std::string path = show.framesDir + name;
    if (!SavePicture(frame, path)) return false;
    show.frames.push_back({path, at, 0ms, HasFewColors(frame)});
    return true;
}

bool CoverUp(Show& show) { return FindViewableWindow(show.display, kCoverTitle).has_value(); }

// The picture on the root, and the screen showing it and nothing else.
bool SetTheScene(Show& show, Point pointer, std::string& error) {
    show.desktop = MakeDemoPicture(show.settings.width, show.settings.height);
    MovePointer(show.display, pointer.x, pointer.y);
    ShowOnRoot(show.display, show.desktop);
    Picture shot;
    if (!WaitUnlessStopped(30s, [&] {
            shot = TakeScreenshot(show.display);
            return CountDifferentPixels(shot, show.desktop) == 0;
        })) {
        error = "the virtual screen does not show the demo picture";
        return false;
    }
    if (!SaveFrame(show, shot, pointer, false, 0ms)) {
        error = "cannot write frames to " + show.framesDir;
        return false;
    }
    show.frames.back().keepColors = true;
    return true;
}

bool StartVantrel(Show& show, std::string& error) {
    const std::string log = show.session.dir + "/vantrel.log";
    show.vantrel = StartWineProgram(show.session.wine, show.settings.exePath, {}, log);
    if (show.vantrel.pid <= 0) {
        error = "cannot start " + std::string(kWine);
        return false;
    }
    if (!WaitUnlessStopped(kStartDeadline, [&] { return CoverUp(show) || HasExited(show.vantrel); })) {
        error = "vantrel's window did not come up; see " + log;
        return false;
    }
    if (HasExited(show.vantrel)) {
        error = "vantrel ended with code " + std::to_string(show.vantrel.exitCode) +
                " before its window came up; see " + log;
        return false;
    }
    return true;
}

// Moves the pointer, presses and lets go as the timeline says, and grabs the
// screen on a steady clock until the glide home is over: the picture stands
// still, or the window has gone.
bool PlayAndGrab(Show& show, std::string& error) {
    const int width = show.settings.width, height = show.settings.height;
    const auto start = Clock::now();
    auto nextGrab = start;
    bool held = false, released = false, keyed = false;
    Picture previous;
    std::optional<Clock::time_point> keyTime;
    show.progress("free flight: the particles chase the pointer");
    for (;;) {
        if (StopSignal() != 0) {
            error = "interrupted";
            return false;
        }
        const auto now = Clock::now();
        const auto time = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
        const Point pointer = PointerAt(time, width, height);
        MovePointer(show.display, pointer.x, pointer.y);
        if (!held && time >= kHoldFrom) {
            held = true;
            PressLeftButton(show.display);
            show.progress("holding the button: the particles gather under the pointer");
        }
        if (held && !released && time >= kReleaseAt) {
            released = true;
            ReleaseLeftButton(show.display);
            show.progress("released: the particles fly free");
        }
        if (released && !keyed && time >= kKeyAt) {
            keyed = true;
            keyTime = now;
            TapKey(show.display, XK_space);
            show.progress("a key: every particle glides home and vantrel ends");
        }
        if (now >= nextGrab) {
            Picture shot = TakeScreenshot(show.display);
            // Still up after the grab, so the grab shows the window.
            if (!CoverUp(show)) break;
            if (!SaveFrame(show, shot, pointer, held && !released, time)) {
                error = "cannot write frames to " + show.framesDir;
                return false;
            }
            // The window stays up a while after the last frame; a GIF need not.
            if (keyed && CountDifferentPixels(shot, previous) == 0) break;
            previous = std::move(shot);
            nextGrab += kGrabInterval;
            // A grab that came too late is dropped, not crowded in.
            if (nextGrab < now) nextGrab = now + kGrabInterval;
        }
        if (HasExited(show.vantrel)) break;
        if (keyTime && now - *keyTime > kEndDeadline) {
            error = "vantrel did not end after the key; see " + show.session.dir + "/vantrel.log";
            return false;
        }
        std::this_thread::sleep_until(std::min(nextGrab, Clock::now() + kPointerInterval));
    }
    if (!keyed) {
        error = "vantrel's window went before the show was over; see " + show.session.dir +
                "/vantrel.log";
        return false;
    }
    // The last frame may not reach the screen, and a homing that ran out of
    // frames leaves a few particles short of home: the desktop that the
    // window leaves behind is the picture whole. It follows straight on.
    if (CountDifferentPixels(previous, show.desktop) != 0) {
        if (!WaitUnlessStopped(kEndDeadline, [&] { return !CoverUp(show); })) {
            error = "vantrel's window did not go after the glide home; see " +
                    show.session.dir + "/vantrel.log";
            return false;
        }
        const Point pointer = PointerAt(kKeyAt, width, height);
        const auto at = show.frames.back().at +
                        std::chrono::duration_cast<std::chrono::milliseconds>(kGrabInterval);
        if (!SaveFrame(show, TakeScreenshot(show.display), pointer, false, at)) {
            error = "cannot write frames to " + show.framesDir;
            return false;
        }
    }
    show.frames.back().held = kEndHeld;
    return true;
}

}  // namespace

int GifWidth(const DemoSettings& settings) { return settings.width * settings.gifPercent / 100; }
int GifHeight(const DemoSettings& settings) { return settings.height * settings.gifPercent / 100; }

std::vector<GrabbedFrame> RecordDemo(const DemoSettings& settings, ProgressReport progress,
                                     std::string& error) {
    Show show{settings, progress, {}, nullptr, {}, {}, settings.dir + "/frames", {}};
    std::error_code ignored;
    std::filesystem::remove_all(show.framesDir, ignored);
    std::filesystem::create_directories(show.framesDir, ignored);

    progress("starting the virtual display (" + std::to_string(settings.width) + "x" +
             std::to_string(settings.height) + ") and Wine (the first time, a prefix is made: "
             "some seconds more)");
    std::filesystem::remove(settings.dir + "/vantrel.log", ignored);
    std::optional<Session> session =
        StartSession(settings.dir, settings.width, settings.height, error, PrefixUse::kKept);
    if (!session) {
        std::filesystem::remove_all(show.framesDir, ignored);
        return {};
    }
    show.session = *session;
    bool done = false;
    show.display = OpenDisplay(show.session.display);
    if (show.display == nullptr || !HasXTest(show.display)) {
        error = "cannot drive the virtual display " + show.session.display + " through XTest";
    } else {
        progress("putting the demo picture on the screen and starting vantrel under Wine");
        done = SetTheScene(show, PointerAt(0ms, settings.width, settings.height), error) &&
               StartVantrel(show, error) && PlayAndGrab(show, error);
    }
    if (done && !WaitForExit(show.vantrel, kEndDeadline)) {
        error = "vantrel's window went, but the program did not end";
        done = false;
    }
    if (done && show.vantrel.exitCode != 0) {
        error = "vantrel ended with code " + std::to_string(show.vantrel.exitCode);
        done = false;
    }
    EndChild(show.vantrel);
    CloseDisplay(show.display);
    StopSession(settings.dir);
    // An interrupted wait looks like one that ran out of time.
    if (StopSignal() != 0) {
        error = "interrupted; nothing is left running";
        done = false;
    }
    if (!done) {
        std::filesystem::remove_all(show.framesDir, ignored);
        return {};
    }
    return show.frames;
}
