// A capture that fails ends vantrel at once, with code 0, having covered
// nothing: otherwise the desktop would vanish behind a black picture.
//
// The capture is made to fail for real. On a screen of 7680 x 4320, with the
// process's address space limited to about 1.9 GB, Wine creates the window
// and the canvas bitmap but finds no room for the screen-sized transfer of
// the copy, and BitBlt returns FALSE. Where that limit lies depends on Wine's
// own footprint, so the test tries a few limits around it, reads from Wine's
// trace of the calls which run had its bitmap and lost its copy, and judges
// that run. Its own X server and Wine prefix let it run beside the others.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "processes.h"
#include "session.h"
#include "vantrel_program.h"
#include "waiting.h"
#include "wine.h"
#include "x_properties.h"
#include "x_screen.h"

using namespace std::chrono_literals;

namespace {

constexpr int kWidth = 7680, kHeight = 4320;
// Nearest the middle of the band first: below it the bitmap is not had, or
// the X connection dies; above it the copy is made.
constexpr int kLimitsMb[] = {1950, 1925, 1975, 1900, 2000, 1875, 2025, 1850, 2050};
constexpr char kTracedCalls[] = "user32.CreateWindowExW;gdi32.CreateDIBSection;gdi32.BitBlt";

// What one run did, from Wine's trace of its calls.
struct CaptureRun {
    int limitMb = 0;
    bool bitmapHad = false;
    std::optional<bool> copied;  // nothing when the run ended or was ended before the copy returned
    std::optional<int> exitCode;
    std::vector<TopWindow> mapped;  // the windows mapped while it ran, as they were then
};

// The returns of the traced calls on the thread that created vantrel's window.
void ReadTrace(const std::string& path, CaptureRun& run) {
    std::ifstream log(path);
    std::string line, thread;
    while (std::getline(log, line)) {
        const std::string lineThread = line.substr(0, line.find(':'));
        if (thread.empty()) {
            if (line.find("Call user32.CreateWindowExW(") != std::string::npos &&
                line.find("L\"VantrelClass\"") != std::string::npos) {
                thread = lineThread;
            }
            continue;
        }
        if (lineThread != thread) continue;
        const size_t value = line.find("retval=");
        if (value == std::string::npos) continue;
        const bool nonZero = std::stoull(line.substr(value + 7, 16), nullptr, 16) != 0;
        auto returned = [&](const char* call) { return line.find(call) != std::string::npos; };
        if (returned("Ret  gdi32.CreateDIBSection()")) run.bitmapHad = nonZero;
        if (returned("Ret  gdi32.BitBlt()") && !run.copied) run.copied = nonZero;
    }
}

std::string Describe(const CaptureRun& run) {
    std::ostringstream text;
    text << run.limitMb << " MB: bitmap " << (run.bitmapHad ? "had" : "not had") << ", copy "
         << (!run.copied ? "never returned" : *run.copied ? "made" : "failed");
    return text.str();
}

class FailedCapture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        std::optional<Session> started = StartSession(dir, kWidth, kHeight, error);
        ASSERT_TRUE(started) << error;
        session = *started;
        display = OpenDisplay(session.display);
        ASSERT_NE(display, nullptr);
        // Only the three calls are traced, and only when a run asks for it.
        ASSERT_EQ(RunProcess({kWine, "reg", "add", "HKCU\\Software\\Wine\\Debug", "/v",
                              "RelayInclude", "/t", "REG_SZ", "/d", kTracedCalls, "/f"},
                             Options(dir + "/setup.log", "-all"), 60s),
                  std::optional<int>(0));
        // The first program of a prefix starts the desktop process, which
        // would inherit that program's limit: start it without one.
        RunProcess({kWine, VANTREL_COVER_PROBE_EXE}, Options(dir + "/setup.log", "-all"), 60s);
        WatchTopLevelMaps(display);
    }

    // The logs stay; the prefix, some hundreds of MB, does not.
    void TearDown() override {
        CloseDisplay(display);
        StopSession(dir);
        std::error_code ignored;
        std::filesystem::remove_all(session.wine.prefix, ignored);
    }

    ProcessOptions Options(const std::string& logPath, const std::string& debug) const {
        ProcessOptions options;
        options.environment = WineEnvironment(session.wine);
        for (std::string& entry : options.environment) {
            if (entry.rfind("WINEDEBUG=", 0) == 0) entry = "WINEDEBUG=" + debug;
        }
        options.logPath = logPath;
        return options;
    }

    // Runs vantrel under the limit until the copy has returned and, when it
    // failed, until vantrel has ended, which takes it well under a second;
    // a run whose copy was made, or that has not ended by then, is ended.
    CaptureRun RunUnderLimit(int limitMb) {
        CaptureRun run;
        run.limitMb = limitMb;
        const std::string log = dir + "/vantrel-" + std::to_string(limitMb) + "MB.log";
        std::filesystem::remove(log);
        const std::string limit = "--as=" + std::to_string(int64_t{limitMb} << 20);
        MappedTopWindows(display);  // what earlier runs mapped is not this run's
        Child vantrel = StartProcess({"/usr/bin/prlimit", limit, kWine, VANTREL_EXE},
                                     Options(log, "+relay"));
        // A window's class is read while it is there, before the run is ended.
        auto noteMaps = [&] {
            for (const TopWindow& window : MappedTopWindows(display)) run.mapped.push_back(window);
        };
        WaitUntil(kDeadline, [&] {
            noteMaps();
            const bool ended = HasExited(vantrel);
            ReadTrace(log, run);
            return ended || run.copied;
        });
        if (run.bitmapHad && run.copied == false) {
            WaitUntil(kEndAtOnce, [&] {
                noteMaps();
                return HasExited(vantrel);
            });
        }
        noteMaps();
        if (HasExited(vantrel)) run.exitCode = vantrel.exitCode;
        EndChild(vantrel);
        return run;
    }

    static constexpr auto kDeadline = 30s;
    static constexpr auto kEndAtOnce = 10s;
    const std::string dir = VANTREL_E2E_CAPTURE_DIR;
    Session session;
    XDisplay* display = nullptr;
};

TEST_F(FailedCapture, EndsAtOnceWithCodeZeroHavingCoveredNothing) {
    std::optional<CaptureRun> judged;
    std::string tried;
    for (const int limitMb : kLimitsMb) {
        const CaptureRun run = RunUnderLimit(limitMb);
        tried += "\n  " + Describe(run);
        if (run.bitmapHad && run.copied == false) {
            judged = run;
            break;
        }
    }
    ASSERT_TRUE(judged) << "no limit made the copy fail with the bitmap had; tried:" << tried;
    std::printf("Runs under a limit:%s\n", tried.c_str());

    EXPECT_EQ(judged->exitCode, std::optional<int>(0))
        << "vantrel ran on after its capture failed, or ended badly";
    for (const TopWindow& window : judged->mapped) {
        EXPECT_NE(window.resourceClass, kCoverXClass)
            << "vantrel showed a " << window.width << "x" << window.height << " window";
        EXPECT_NE(window.resourceClass, "")
            << "a window that was gone before it was looked at was shown";
    }
}

}  // namespace
