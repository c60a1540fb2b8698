// The package test's smoke check, which runs a vantrel.exe once under Wine on
// a private Xvfb: stopped, it ends what it started and dies of the signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <optional>

#include "processes.h"
#include "session.h"
#include "tool_test.h"
#include "waiting.h"
#include "wine.h"

namespace {

using namespace std::chrono_literals;

// Stopped while it makes its Wine prefix, the longest of its stages.
TEST(SmokeCheck, StoppedWhileStartingItLeavesNothingRunning) {
    const std::string dir = FreshTestDir("smoke"), session = dir + "/session";
    ProcessOptions options;
    options.logPath = dir + "/smoke.log";
    Child smoke = StartProcess({VANTREL_SMOKE, "--exe", VANTREL_EXE, "--dir", session}, options);
    ASSERT_GT(smoke.pid, 0);
    pid_t xvfb = -1;
    const bool starting = WaitUntil(60s, [&] {
        const std::string pid = Slurp(session + "/xvfb.pid");
        if (!pid.empty()) xvfb = static_cast<pid_t>(std::stol(pid));
        return (xvfb > 0 && !WineProcessesOf(session + "/wineprefix").empty()) ||
               HasExited(smoke);
    });
    kill(smoke.pid, SIGTERM);
    EXPECT_TRUE(starting && xvfb > 0) << Slurp(options.logPath);
    EXPECT_EQ(WaitForExit(smoke, 60s), std::optional<int>(128 + SIGTERM)) << Slurp(options.logPath);
    EndChild(smoke);
    EXPECT_TRUE(WaitUntil(10s, [&] { return WineProcessesOf(session + "/wineprefix").empty(); }))
        << "Wine processes of its prefix still run";
    if (xvfb > 0) {
        EXPECT_TRUE(WaitUntil(10s, [&] { return ProcessGone(xvfb); }))
            << "its Xvfb, " << xvfb << ", still runs";
    }
    StopSession(session);  // what a failed check left
}

}  // namespace
