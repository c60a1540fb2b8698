// The harness's wine_prefix command, as CTest and the run command use it: a
// prefix counts as made only once make has finished it, a program run in it
// gives its exit code back, and stop leaves no Wine process of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "processes.h"
#include "tool_test.h"
#include "wine.h"

namespace {

using namespace std::chrono_literals;

TEST(WinePrefix, CountsAsMadeOnlyOnceMadeRunsProgramsAndStopsThemAll) {
    const std::string dir = FreshTestDir("wine-prefix"), prefix = dir + "/prefix";
    ProcessOptions options;
    options.logPath = dir + "/wine_prefix.log";
    const auto command = [&](std::vector<std::string> args) {
        args.insert(args.begin(), VANTREL_WINE_PREFIX);
        return RunProcess(args, options, 180s);
    };
    EXPECT_EQ(command({"check", prefix}), std::optional<int>(1)) << "no prefix at all";
    std::filesystem::create_directories(prefix);
    EXPECT_EQ(command({"check", prefix}), std::optional<int>(1)) << "an empty folder";

    ASSERT_EQ(command({"make", prefix}), std::optional<int>(0)) << Slurp(options.logPath);
    EXPECT_EQ(command({"check", prefix}), std::optional<int>(0));
    EXPECT_EQ(command({"run", prefix, "cmd.exe", "/c", "exit", "7"}), std::optional<int>(7))
        << Slurp(options.logPath);
    // A server kept up, as between the programs of a session, once the one
    // the program left has gone.
    EXPECT_EQ(command({"stop", prefix}), std::optional<int>(0)) << Slurp(options.logPath);
    ASSERT_TRUE(KeepWineServerRunning({prefix, ""}, options.logPath)) << Slurp(options.logPath);
    EXPECT_FALSE(WineProcessesOf(prefix).empty());
    EXPECT_EQ(command({"stop", prefix}), std::optional<int>(0)) << Slurp(options.logPath);
    EXPECT_TRUE(WineProcessesOf(prefix).empty());

    // A make cut short leaves a prefix that does not count as made.
    std::filesystem::remove(prefix + ".made");
    EXPECT_EQ(command({"check", prefix}), std::optional<int>(1));
    StopWineServer({prefix, ""}, options.logPath);  // what a failed test left
}

}  // namespace
