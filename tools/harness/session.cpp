#include "session.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "waiting.h"
#include "x_screen.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream file(path);
    std::string text;
    std::getline(file, text);
    return text;
}

bool WriteLine(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::trunc);
    file << text << '\n';
    return static_cast<bool>(file);
}

// Only an Xvfb that this session started, and that is still that Xvfb: a
// process id can be reused, and an ended Xvfb nobody has collected yet is gone.
bool IsOurXvfb(pid_t pid) {
    if (pid <= 0) return false;
    const std::string proc = "/proc/" + std::to_string(pid);
    const std::string stat = Slurp(proc + "/stat");  // pid (comm) state ...
    const size_t state = stat.rfind(") ");
    return Slurp(proc + "/comm") == "Xvfb" && state != std::string::npos &&
           state + 2 < stat.size() && stat[state + 2] != 'Z';
}

void EndXvfb(pid_t pid) {
    if (!IsOurXvfb(pid)) return;
    kill(pid, SIGTERM);
    if (!WaitUntil(std::chrono::seconds(5), [&] { return !IsOurXvfb(pid); },
                   std::chrono::milliseconds(10))) {
        kill(pid, SIGKILL);
    }
}

WinePlace WineOf(const std::string& dir, const std::string& display) {
    return WinePlace{dir + "/wineprefix", display};
}

}  // namespace

std::optional<Session> StartSession(const std::string& dir, int width, int height,
                                    std::string& error, PrefixUse prefixUse) {
    StopSession(dir);
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    const std::string wineLog = dir + "/wine.log", prefixMade = dir + "/wineprefix.made";
    std::filesystem::remove(dir + "/xvfb.log", ignored);
    std::filesystem::remove(wineLog, ignored);
    std::optional<XServer> server =
        StartXvfb(width, height, dir + "/xvfb.log", std::chrono::seconds(60));
    if (!server) {
        error = "Xvfb did not start; see " + dir + "/xvfb.log";
        return std::nullopt;
    }
    Session session{dir, server->display, server->process.pid, WineOf(dir, server->display)};
    WriteLine(dir + "/xvfb.pid", std::to_string(session.xvfbPid));
    WriteLine(dir + "/display", session.display);

    // The mark is set once the prefix is whole, so a run cut short while
    // making it leaves no half-made prefix to be kept.
    if (prefixUse == PrefixUse::kFresh || !std::filesystem::exists(prefixMade)) {
        std::filesystem::remove(prefixMade, ignored);
        if (!CreateWinePrefix(session.wine, wineLog, std::chrono::seconds(180)) ||
            !WriteLine(prefixMade, "yes")) {
            error = "the Wine prefix could not be made; see " + wineLog;
            StopSession(dir);
            return std::nullopt;
        }
    }
    if (!KeepWineServerRunning(session.wine, wineLog)) {
        error = "the Wine server did not start; see " + wineLog;
        StopSession(dir);
        return std::nullopt;
    }
    return session;
}

void StopSession(const std::string& dir) {
    const std::string display = Slurp(dir + "/display");
    if (std::filesystem::exists(dir + "/wineprefix")) {
        StopWineServer(WineOf(dir, display), dir + "/wine.log");
    }
    const std::string pid = Slurp(dir + "/xvfb.pid");
    if (!pid.empty()) EndXvfb(static_cast<pid_t>(std::stol(pid)));
    std::error_code ignored;
    std::filesystem::remove(dir + "/xvfb.pid", ignored);
    std::filesystem::remove(dir + "/display", ignored);
}

std::optional<Session> LoadSession(const std::string& dir) {
    const std::string display = Slurp(dir + "/display");
    const std::string pid = Slurp(dir + "/xvfb.pid");
    if (display.empty() || pid.empty()) return std::nullopt;
    Session session{dir, display, static_cast<pid_t>(std::stol(pid)), WineOf(dir, display)};
    if (!IsOurXvfb(session.xvfbPid)) return std::nullopt;
    return session;
}
