// What the tests of the tools (the recorder, the run command, the smoke
// check) share: their folder, fresh for each test, and reading back a file.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline const std::string kToolTestDir = VANTREL_TOOL_TEST_DIR;

inline std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A fresh folder for one test's files and logs.
inline std::string FreshTestDir(const std::string& name) {
    const std::string dir = kToolTestDir + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
