// Runs the real vantrel.exe under Wine on the session's X server, over a
// known picture, and watches what it shows.
//
// Each test puts the test pattern on the root window, waits until the screen
// shows exactly that, and then starts what it needs; it ends only the
// processes it started. Every wait is on a condition, with a deadline far
// beyond what a loaded machine needs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "processes.h"
#include "session.h"
#include "vantrel_program.h"
#include "waiting.h"
#include "x_screen.h"

using namespace std::chrono_literals;

// Shutdown pauses 300 ms after handing the foreground back and again after
// the window has gone; two looks, a few milliseconds apart, that see both
// ends of a pause must find at least this much between them.
inline constexpr auto kLeastExitPause = 250ms;

using Clock = std::chrono::steady_clock;

// What the screen, the probe and the process did from a quit request to the end.
struct Ending {
    std::optional<int> exitCode;
    int screenshotsWhileUp = 0;     // screenshots taken while the window was still viewable
    size_t closestToDesktop = SIZE_MAX;  // fewest pixels off the desktop among those
    // Pass numbers of the watch loop: each pass takes a screenshot, then looks
    // at the window, then at the process.
    std::optional<int> mostlyReformedPass;  // first screenshot within MostlyReformed() of the desktop
    std::optional<int> windowGonePass;
    std::optional<int> exitPass;
    // When each was last seen as it was and first seen changed.
    Clock::time_point lastSeenUp, firstSeenGone, lastSeenRunning, firstSeenEnded;
};

// What the system holds about a window, found by its class, as the cover
// probe reads it from outside.
struct CoverFacts {
    bool found = false;
    std::string className;  // as the window has it: the search ignores case
    std::string title;
    uint64_t style = 0, exStyle = 0, classStyle = 0;
};

// The probe's reports, oldest first: "foreground=... cover=... at=T previous=P",
// times in milliseconds of the probe's clock.
struct ProbeReport {
    std::string foreground;
    std::string cover;
    long at = 0;        // the look that saw the change
    long previous = 0;  // the look before it, which had not seen it yet
};

class OnScreen : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the foreground probe and waits until it holds the foreground.
    void StartProbe();
    std::vector<ProbeReport> ProbeReports() const;
    // Notes what the screen shows now (the picture vantrel will capture),
    // starts vantrel and waits until its window is up.
    void StartVantrel(const std::vector<std::string>& args = {});
    // Moves the pointer and waits until most of the screen has changed.
    void WaitForTakeOff();
    // Then waits until the label shows, which takes a second of free flight:
    // by then the particles are far from home.
    void FlyForASecond();
    // Waits until the frames-per-second label stands in the top-left corner.
    bool WaitForLabel(std::chrono::milliseconds deadline);
    bool LabelShown(const Picture& shot) const;
    // Watches the screen, the window and the process until vantrel ends.
    Ending WatchTheEnd();
    // The window went first, and the process ended about 300 ms after it. A
    // watch that looked too seldom to measure the pause proves nothing either
    // way, unless its looks were close enough to show the pause too short.
    void ExpectWindowGoneBeforeTheEnd(const Ending& ending);
    // The closest screenshot of the end shows the desktop again, but for the
    // particles of the one frame that may not have reached the screen.
    void ExpectReformed(const Ending& ending);
    // Vantrel is still running, in free flight, for the given time.
    void ExpectStillFlying(std::chrono::milliseconds time);
    // Escape, then the process must end with code 0.
    void QuitWithEscape();

    // A screenshot within this many pixels of the desktop shows it mostly re-formed.
    size_t MostlyReformed() const { return desktop.pixels.size() / 20; }
    size_t DifferenceFromDesktop(const Picture& shot) const {
        return CountDifferentPixels(shot, desktop);
    }
    // The viewable window of vantrel's X class, the topmost if several.
    std::optional<TopWindow> Cover();
    // Runs the cover probe under Wine and reads its report on the window of that class.
    CoverFacts ReadCoverFacts(const std::string& className);
    Picture Shot() { return lastShot = TakeScreenshot(display); }

    // Where the pointer rests in free flight: high on the screen, so that its
    // mirror image across the middle row is far from it.
    int FlightX() const { return width * 3 / 4; }
    int FlightY() const { return height / 5; }

    Session session;
    XDisplay* display = nullptr;
    int width = 0, height = 0;
    Picture pattern;   // what is put on the root before each test
    Picture desktop;   // the screen just before vantrel started
    Picture lastShot;  // saved when a test fails
    Picture closestShot;  // of the end, the screenshot closest to the desktop; saved on failure
    std::string logDir;
    Child vantrel;
    Child probe;
};
