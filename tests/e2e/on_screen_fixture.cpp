#include "on_screen_fixture.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "wine.h"

void OnScreen::SetUp() {
    std::optional<Session> loaded = LoadSession(VANTREL_E2E_SESSION_DIR);
    ASSERT_TRUE(loaded) << "no X server and Wine prefix are running; ctest starts them, or run "
                           "e2e_session start " VANTREL_E2E_SESSION_DIR;
    session = *loaded;
    display = OpenDisplay(session.display);
    ASSERT_NE(display, nullptr) << session.display;
    ASSERT_TRUE(HasXTest(display));
    width = ScreenWidth(display);
    height = ScreenHeight(display);

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    logDir = session.dir + "/logs/" + test->test_suite_name() + "." + test->name();
    std::filesystem::remove_all(logDir);
    std::filesystem::create_directories(logDir);

    MovePointer(display, width / 4, height / 4);
    pattern = MakeTestPattern(width, height);
    ShowOnRoot(display, pattern);
    ASSERT_TRUE(WaitUntil(30s, [&] { return CountDifferentPixels(Shot(), pattern) == 0; }))
        << "the screen does not show the test pattern alone: a window of an earlier test is up";
}

void OnScreen::TearDown() {
    if (HasFailure() && !lastShot.pixels.empty()) {
        SavePicture(lastShot, logDir + "/last-screen.ppm");
        SavePicture(desktop, logDir + "/desktop.ppm");
        if (!closestShot.pixels.empty()) SavePicture(closestShot, logDir + "/closest-at-end.ppm");
    }
    EndChild(vantrel);
    EndChild(probe);
    CloseDisplay(display);
}

std::optional<TopWindow> OnScreen::Cover() {
    std::optional<TopWindow> found;
    for (const TopWindow& window : ViewableTopWindows(display)) {
        if (window.resourceClass == kCoverXClass) found = window;
    }
    return found;
}

CoverFacts OnScreen::ReadCoverFacts(const std::string& className) {
    const std::string log = logDir + "/cover_probe.log";
    std::filesystem::remove(log);
    Child reader = StartWineProgram(session.wine, VANTREL_COVER_PROBE_EXE, {className}, log);
    CoverFacts facts;
    if (WaitForExit(reader, kStartDeadline) != std::optional<int>(0)) {
        EndChild(reader);
        return facts;
    }
    std::ifstream report(log);
    std::string line;
    std::getline(report, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a Windows text-mode line end
    unsigned long long style = 0, exStyle = 0, classStyle = 0;
    char windowClass[64] = "";
    int title = -1;
    std::sscanf(line.c_str(), "style=%llx exstyle=%llx classstyle=%llx class=%63s title=%n", &style,
                &exStyle, &classStyle, windowClass, &title);
    if (title < 0) return facts;
    facts.found = true;
    facts.className = windowClass;
    facts.title = line.substr(static_cast<size_t>(title));
    facts.style = style;
    facts.exStyle = exStyle;
    facts.classStyle = classStyle;
    return facts;
}

void OnScreen::StartProbe() {
    probe = StartWineProgram(session.wine, VANTREL_PROBE_EXE, {}, logDir + "/probe.log");
    ASSERT_GT(probe.pid, 0);
    ASSERT_TRUE(WaitUntil(kStartDeadline, [&] { return !ProbeReports().empty() || HasExited(probe); }))
        << "the probe never held the foreground";
    ASSERT_FALSE(HasExited(probe)) << "the probe ended with code " << probe.exitCode;
}

std::vector<ProbeReport> OnScreen::ProbeReports() const {
    std::vector<ProbeReport> reports;
    std::ifstream log(logDir + "/probe.log");
    std::string line;
    while (std::getline(log, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a Windows text-mode line end
        char foreground[16] = "", cover[16] = "";
        ProbeReport report;
        if (std::sscanf(line.c_str(), "foreground=%15s cover=%15s at=%ld previous=%ld", foreground,
                        cover, &report.at, &report.previous) != 4) {
            continue;
        }
        report.foreground = foreground;
        report.cover = cover;
        reports.push_back(report);
    }
    return reports;
}

void OnScreen::StartVantrel(const std::vector<std::string>& args) {
    // Whatever is up (the probe) must have drawn itself: two screenshots agree.
    ASSERT_TRUE(WaitUntil(30s, [&] {
        const Picture before = Shot();
        std::this_thread::sleep_for(100ms);
        return CountDifferentPixels(before, Shot()) == 0;
    }));
    desktop = lastShot;
    vantrel = StartWineProgram(session.wine, VANTREL_EXE, args, logDir + "/vantrel.log");
    ASSERT_GT(vantrel.pid, 0);
    ASSERT_TRUE(WaitUntil(kStartDeadline, [&] { return Cover() || HasExited(vantrel); }))
        << "no window of vantrel's came up";
    ASSERT_FALSE(HasExited(vantrel)) << "vantrel ended with code " << vantrel.exitCode
                                     << " before its window came up";
}

void OnScreen::WaitForTakeOff() {
    MovePointer(display, FlightX(), FlightY());
    // Most of the screen is off the desktop, and it keeps moving: not a
    // window that has yet to draw, nor one that stands still.
    const size_t half = desktop.pixels.size() / 2;
    ASSERT_TRUE(WaitUntil(30s, [&] {
        const Picture before = Shot();
        std::this_thread::sleep_for(50ms);
        const Picture after = Shot();
        return DifferenceFromDesktop(before) > half && DifferenceFromDesktop(after) > half &&
               CountDifferentPixels(before, after) > desktop.pixels.size() / 100;
    })) << "the particles did not take off";
}

void OnScreen::FlyForASecond() {
    WaitForTakeOff();
    ASSERT_TRUE(WaitForLabel(30s)) << "no frames-per-second label after take-off";
}

bool OnScreen::LabelShown(const Picture& shot) const {
    // Black text in a white box: the test pattern and the particles are never
    // pure white, so white here is the label's. It starts at the very corner.
    constexpr uint32_t kWhite = 0xffffff;
    return CountPixelsOfColor(shot, 0, 0, 120, 30, kWhite) >= 100 &&
           CountPixelsOfColor(shot, 0, 0, 3, 3, kWhite) >= 1 &&
           CountPixelsOfColor(shot, 200, 30, width - 200, height - 30, kWhite) == 0;
}

bool OnScreen::WaitForLabel(std::chrono::milliseconds deadline) {
    return WaitUntil(deadline, [&] { return LabelShown(Shot()); });
}

Ending OnScreen::WatchTheEnd() {
    Ending ending;
    const size_t mostly = MostlyReformed();
    const auto end = Clock::now() + kEndDeadline;
    for (int pass = 0; Clock::now() < end; ++pass) {
        const Picture shot = Shot();
        // Still viewable after the screenshot, so the screenshot is of the window.
        if (!ending.windowGonePass) {
            const bool up = Cover().has_value();
            const auto seen = Clock::now();
            if (up) {
                ending.lastSeenUp = seen;
                ++ending.screenshotsWhileUp;
                const size_t off = DifferenceFromDesktop(shot);
                if (off < ending.closestToDesktop) {
                    ending.closestToDesktop = off;
                    closestShot = shot;
                }
                if (off <= mostly && !ending.mostlyReformedPass) ending.mostlyReformedPass = pass;
            } else {
                ending.windowGonePass = pass;
                ending.firstSeenGone = seen;
            }
        }
        const bool exited = HasExited(vantrel);
        const auto seen = Clock::now();
        if (exited) {
            ending.exitPass = pass;
            ending.exitCode = vantrel.exitCode;
            ending.firstSeenEnded = seen;
            break;
        }
        ending.lastSeenRunning = seen;
        std::this_thread::sleep_for(10ms);
    }
    return ending;
}

void OnScreen::ExpectWindowGoneBeforeTheEnd(const Ending& ending) {
    using std::chrono::milliseconds;
    ASSERT_TRUE(ending.exitPass) << "vantrel did not end";
    ASSERT_TRUE(ending.windowGonePass) << "the window was up until the process ended";
    // Gone by the one look and still running at the other: the pause was at
    // least the time between them.
    const auto atLeast =
        std::chrono::duration_cast<milliseconds>(ending.lastSeenRunning - ending.firstSeenGone);
    if (atLeast >= kLeastExitPause) return;
    const auto atMost =
        std::chrono::duration_cast<milliseconds>(ending.firstSeenEnded - ending.lastSeenUp);
    ASSERT_GE(atMost, kLeastExitPause)
        << "the process ended at most " << atMost.count()
        << " ms after its window went: it did not stay for the pause";
    std::printf("The watch looked too seldom at the end to measure the pause between the window's "
                "end and the process's: between %lld and %lld ms\n",
                static_cast<long long>(atLeast.count()), static_cast<long long>(atMost.count()));
}

void OnScreen::ExpectReformed(const Ending& ending) {
    // Wine shows a window's drawing when its thread next looks for messages,
    // so the last frame of a homing may never reach the screen; the frame
    // before it leaves particles stalled up to nine pixels short of home, as
    // many as the flight happened to send there last (thousands, now and
    // then), each with the hole it left. Beyond those, only a few hundred
    // pixels may differ. That the last frame is exact is for the unit tests.
    constexpr size_t kStrayPixels = 300;
    ASSERT_LE(ending.closestToDesktop, MostlyReformed())
        << "the picture did not re-form, in " << ending.screenshotsWhileUp << " screenshots";
    const Reformation judged = JudgeReformation(closestShot, desktop);
    EXPECT_LE(judged.elsewhere, judged.nearHome + kStrayPixels)
        << judged.different << " pixels differ, " << judged.nearHome << " of them near home";
}

void OnScreen::ExpectStillFlying(std::chrono::milliseconds time) {
    const size_t mostly = MostlyReformed();
    const auto end = std::chrono::steady_clock::now() + time;
    size_t closest = SIZE_MAX;
    while (std::chrono::steady_clock::now() < end) {
        const Picture shot = Shot();
        ASSERT_FALSE(HasExited(vantrel)) << "vantrel ended with code " << vantrel.exitCode;
        ASSERT_TRUE(Cover()) << "the window went away";
        closest = std::min(closest, DifferenceFromDesktop(shot));
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_GT(closest, mostly) << "the picture re-formed: a homing ran to its end";
    // Homing frames draw no label; free frames do.
    EXPECT_TRUE(WaitForLabel(10s)) << "no label: not in free flight";
    EXPECT_FALSE(HasExited(vantrel));
}

void OnScreen::QuitWithEscape() {
    TapKey(display, XK_Escape);
    EXPECT_EQ(WaitForExit(vantrel, kEndDeadline), std::optional<int>(0));
}
