/*
 * Runs Wine by building command lines for it and its server and handing them to the process
 * helpers, all with one environment whose WINEPREFIX entry ties a process to its prefix. The same
 * entry is looked for under /proc to find a prefix's processes again, so stopping relies on the
 * text that starting used. Whether a prefix is finished is kept on disk, in a mark file, so that
 * separate runs can share one prefix.
 */
#include "wine.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "waiting.h"

std::vector<std::string> WineEnvironment(const WinePlace& place) {
    std::vector<std::string> environment(std::begin(kWineQuietEnvironment),
                                         std::end(kWineQuietEnvironment));
    environment.push_back("WINEPREFIX=" + place.prefix);
    if (!place.display.empty()) environment.push_back("DISPLAY=" + place.display);
    return environment;
}

namespace {

ProcessOptions WineOptions(const WinePlace& place, const std::string& logPath) {
    ProcessOptions options;
    options.environment = WineEnvironment(place);
    options.logPath = logPath;
    return options;
}

// For the prefix "/w/p" this is "/w/p.made", outside the directory, so removing the prefix does
// not remove its mark.
std::string MarkOf(const WinePlace& place) { return place.prefix + ".made"; }

std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

bool CreateWinePrefix(const WinePlace& place, const std::string& logPath,
                      std::chrono::milliseconds timeout) {
    std::error_code ignored;
    // The mark goes first: if the work is cut short anywhere after this, what is left has no mark
    // and WinePrefixMade answers false.
    std::filesystem::remove(MarkOf(place), ignored);
    std::filesystem::remove_all(place.prefix, ignored);
    std::filesystem::create_directories(std::filesystem::path(place.prefix).parent_path(), ignored);
    const ProcessOptions options = WineOptions(place, logPath);
    if (RunProcess({kWine, "wineboot", "-i"}, options, timeout) != 0) return false;
    // wineboot returns before the prefix is written out; the server's end says it is.
    if (RunProcess({kWineServer, "-w"}, options, timeout) != 0) return false;
    std::ofstream mark(MarkOf(place), std::ios::trunc);
    mark << "yes\n";
    return static_cast<bool>(mark);
}

bool WinePrefixMade(const WinePlace& place) {
    return std::filesystem::exists(MarkOf(place)) &&
           std::filesystem::is_directory(place.prefix);
}

bool KeepWineServerRunning(const WinePlace& place, const std::string& logPath) {
    // The server puts itself in the background; this returns once it is up.
    return RunProcess({kWineServer, "-p"}, WineOptions(place, logPath), std::chrono::seconds(60)) == 0;
}

bool StopWineServer(const WinePlace& place, const std::string& logPath) {
    if (std::filesystem::is_directory(place.prefix)) {
        // The exit code is not looked at, since the process list below decides the result.
        RunProcess({kWineServer, "-k"}, WineOptions(place, logPath), std::chrono::seconds(60));
    }
    // The server's processes go a moment after it says they will.
    return WaitUntil(std::chrono::seconds(10), [&] { return WineProcessesOf(place.prefix).empty(); });
}

std::vector<pid_t> WineProcessesOf(const std::string& prefix) {
    const std::string mark = "WINEPREFIX=" + prefix;
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        // Only the all-digit names under /proc are processes, and only those can go through stol
        // below.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process that has just ended, or whose environment may not be read, gives an empty
        // string and is passed over.
        const std::string environment = Slurp(entry.path().string() + "/environ");
        for (size_t at = 0; at < environment.size();) {
            const size_t end = environment.find('\0', at);
            // Entries end in a zero byte and are compared whole, so "/w/p" does not match a
            // process of "/w/p2". When the last entry has no zero byte, end is npos and compare
            // stops at the end of the text.
            if (environment.compare(at, end - at, mark) == 0) {
                found.push_back(static_cast<pid_t>(std::stol(name)));
                break;
            }
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    return found;
}

Child StartWineProgram(const WinePlace& place, const std::string& exePath,
                       const std::vector<std::string>& args, const std::string& logPath) {
    std::vector<std::string> argv = {kWine, exePath};
    argv.insert(argv.end(), args.begin(), args.end());
    return StartProcess(argv, WineOptions(place, logPath));
}

void ExecWineProgram(const WinePlace& place, const std::string& exePath,
                     const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kWine, exePath};
    argv.insert(argv.end(), args.begin(), args.end());
    ExecProcess(argv, WineEnvironment(place));
}

// Turns "/tmp/a.exe" into "Z:\tmp\a.exe". The path must be absolute: "a.exe" would become
// "Z:a.exe", which Windows takes relative to the drive's current directory.
std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}
