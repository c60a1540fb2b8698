// The run command on a display: under Wine vantrel takes no notice of
// Ctrl-C itself, so the command ends it and the Wine server of its prefix,
// and says so.
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>

#include "processes.h"
#include "tool_test.h"
#include "vantrel_program.h"
#include "waiting.h"
#include "wine.h"
#include "x_screen.h"

namespace {

using namespace std::chrono_literals;

TEST(RunCommand, OnADisplayCtrlCEndsVantrelAndTheWineServerOfItsPrefix) {
    constexpr int kScreenWidth = 640, kScreenHeight = 400;
    const std::string dir = FreshTestDir("run-on-display");
    std::optional<XServer> screen = StartXvfb(kScreenWidth, kScreenHeight, dir + "/xvfb.log", 60s);
    ASSERT_TRUE(screen) << Slurp(dir + "/xvfb.log");
    struct EndAtTheEnd {
        Child& child;
        ~EndAtTheEnd() { EndChild(child); }
    } endScreen{screen->process};
    const std::string log = dir + "/run.log";
    ProcessOptions options;
    options.logPath = log;
    options.environment = {"DISPLAY=" + screen->display};
    options.detached = true;  // a process group of its own, as a terminal gives a command
    Child run = StartProcess({"/bin/bash", VANTREL_RUN_SCRIPT}, options);
    ASSERT_GT(run.pid, 0);
    XDisplay* display = OpenDisplay(screen->display);
    ASSERT_NE(display, nullptr);
    const bool up = WaitUntil(180s, [&] {
        return FindViewableWindow(display, kCoverTitle).has_value() || HasExited(run);
    });
    CloseDisplay(display);
    EXPECT_TRUE(up && !HasExited(run)) << Slurp(log);
    // The prefix it says it runs vantrel in.
    const std::string said = Slurp(log), mark = "(Wine prefix ";
    const size_t from = said.find(mark);
    ASSERT_NE(from, std::string::npos) << said;
    const std::string prefix =
        said.substr(from + mark.size(), said.find(')', from) - from - mark.size());

    kill(-run.pid, SIGINT);  // Ctrl-C: the whole process group
    EXPECT_EQ(WaitForExit(run, 20s), std::optional<int>(128 + SIGINT)) << Slurp(log);
    EndChild(run);
    kill(-run.pid, SIGKILL);  // whatever of the group a failed run left
    EXPECT_NE(Slurp(log).find("run: interrupted (SIGINT)"), std::string::npos) << Slurp(log);
    EXPECT_TRUE(WaitUntil(10s, [&] { return WineProcessesOf(prefix).empty(); }))
        << WineProcessesOf(prefix).size() << " Wine processes of " << prefix << " still run";
    StopWineServer({prefix, screen->display}, dir + "/wineserver.log");  // what a failed run left
}

}  // namespace
