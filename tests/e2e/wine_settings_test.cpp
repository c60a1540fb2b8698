// Every environment line of tools/harness/wine.env reaches every Wine process
// of the prefix, vantrel's own among them: without WINEDEBUG=-all Wine's
// fixme: lines fill every log, and without the DLL overrides a new prefix
// asks for Mono and Gecko.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "on_screen_fixture.h"
#include "wine.h"

namespace {

// The file's environment lines, read plainly here: the build's reading of
// the file is what is under test.
std::vector<std::string> WineEnvLines() {
    std::ifstream file(VANTREL_WINE_ENV_FILE);
    const std::string key = "environment=";
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(key, 0) == 0) lines.push_back(line.substr(key.size()));
    }
    return lines;
}

// Empty when the process has gone.
std::vector<std::string> EnvironmentOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::vector<std::string> entries;
    for (std::string entry; std::getline(file, entry, '\0');) entries.push_back(entry);
    return entries;
}

std::string NameOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

TEST_F(OnScreen, EveryLineOfWineEnvReachesEveryWineProcess) {
    const std::vector<std::string> lines = WineEnvLines();
    ASSERT_GE(lines.size(), 2u) << "no environment lines in " VANTREL_WINE_ENV_FILE;
    StartVantrel();
    const std::vector<pid_t> processes = WineProcessesOf(session.wine.prefix);
    EXPECT_NE(std::find(processes.begin(), processes.end(), vantrel.pid), processes.end())
        << "vantrel is no process of the prefix " << session.wine.prefix;
    for (const pid_t pid : processes) {
        const std::vector<std::string> environment = EnvironmentOf(pid);
        if (environment.empty()) continue;
        for (const std::string& line : lines) {
            EXPECT_NE(std::find(environment.begin(), environment.end(), line), environment.end())
                << NameOf(pid) << " (process " << pid << ") runs without " << line;
        }
    }
    QuitWithEscape();
    std::ifstream log(logDir + "/vantrel.log");
    const std::string said{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    EXPECT_EQ(said.find("fixme:"), std::string::npos) << "Wine's debug output is on:\n" << said;
}

}  // namespace
