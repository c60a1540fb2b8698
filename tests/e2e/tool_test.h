// What the tests of the tools (the recorder, the run command, the smoke
// check, wine_prefix) share: their folder, fresh for each test, reading back
// a file, and seeing that a process has gone.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline const std::string kToolTestDir = VANTREL_TOOL_TEST_DIR;

inline std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Once a tool has ended the processes it started and exited itself, they are
// gone from /proc: whoever inherits them collects them. Told apart from a
// running process by that alone, not by the harness's own checks.
inline bool ProcessGone(pid_t pid) {
    return !std::filesystem::exists("/proc/" + std::to_string(pid));
}

// A fresh folder for one test's files and logs.
inline std::string FreshTestDir(const std::string& name) {
    const std::string dir = kToolTestDir + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
