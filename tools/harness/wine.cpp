#include "wine.h"

#include <filesystem>
#include <iterator>

std::vector<std::string> WineEnvironment(const WinePlace& place) {
    std::vector<std::string> environment(std::begin(kWineQuietEnvironment),
                                         std::end(kWineQuietEnvironment));
    environment.push_back("WINEPREFIX=" + place.prefix);
    environment.push_back("DISPLAY=" + place.display);
    return environment;
}

namespace {

ProcessOptions WineOptions(const WinePlace& place, const std::string& logPath) {
    ProcessOptions options;
    options.environment = WineEnvironment(place);
    options.logPath = logPath;
    return options;
}

}  // namespace

bool CreateWinePrefix(const WinePlace& place, const std::string& logPath,
                      std::chrono::milliseconds timeout) {
    std::error_code ignored;
    std::filesystem::remove_all(place.prefix, ignored);
    std::filesystem::create_directories(std::filesystem::path(place.prefix).parent_path(), ignored);
    const ProcessOptions options = WineOptions(place, logPath);
    if (RunProcess({kWine, "wineboot", "-i"}, options, timeout) != 0) return false;
    // wineboot returns before the prefix is written out; the server's end says it is.
    return RunProcess({kWineServer, "-w"}, options, timeout) == 0;
}

bool KeepWineServerRunning(const WinePlace& place, const std::string& logPath) {
    // The server puts itself in the background; this returns once it is up.
    return RunProcess({kWineServer, "-p"}, WineOptions(place, logPath), std::chrono::seconds(60)) == 0;
}

void StopWineServer(const WinePlace& place, const std::string& logPath) {
    RunProcess({kWineServer, "-k"}, WineOptions(place, logPath), std::chrono::seconds(60));
}

Child StartWineProgram(const WinePlace& place, const std::string& exePath,
                       const std::vector<std::string>& args, const std::string& logPath) {
    std::vector<std::string> argv = {kWine, exePath};
    argv.insert(argv.end(), args.begin(), args.end());
    return StartProcess(argv, WineOptions(place, logPath));
}

std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}
