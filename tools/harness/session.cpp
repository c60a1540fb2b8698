/*
 * Brings up an X server and a Wine prefix for one directory, and takes them down again. The files
 * display and xvfb.pid in that directory are the shared state: StartSession writes them, and
 * StopSession and LoadSession read them, so a different process can stop or rejoin the session.
 */
#include "session.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "waiting.h"
#include "x_screen.h"

namespace {

// Gives the first line only, and an empty string when the file is missing, which callers read as
// no session.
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

void EndXvfb(pid_t pid) {
    // The id comes from a file and may be out of date, so it is checked before any signal is sent.
    if (!XvfbRunning(pid)) return;
    kill(pid, SIGTERM);
    if (!WaitUntil(std::chrono::seconds(5), [&] { return !XvfbRunning(pid); },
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
    // Stopping comes before the logs are removed, because it is handed wine.log too.
    StopSession(dir);
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    const std::string wineLog = dir + "/wine.log";
    std::filesystem::remove(dir + "/xvfb.log", ignored);
    std::filesystem::remove(wineLog, ignored);
    std::optional<XServer> server =
        StartXvfb(width, height, dir + "/xvfb.log", std::chrono::seconds(60));
    if (!server) {
        error = "Xvfb did not start; see " + dir + "/xvfb.log";
        return std::nullopt;
    }
    Session session{dir, server->display, server->process.pid, WineOf(dir, server->display)};
    // Recorded before the Wine steps, since StopSession finds the server through these files when
    // one of those steps fails.
    WriteLine(dir + "/xvfb.pid", std::to_string(session.xvfbPid));
    WriteLine(dir + "/display", session.display);

    if (prefixUse == PrefixUse::kFresh || !WinePrefixMade(session.wine)) {
        if (!CreateWinePrefix(session.wine, wineLog, std::chrono::seconds(180))) {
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
    // Wine is stopped while its X server is still up. In a directory never used before, both
    // strings are empty and no X server is signalled.
    StopWineServer(WineOf(dir, display), dir + "/wine.log");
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
    // The files can outlast the server, so their presence alone does not prove a running session.
    if (!XvfbRunning(session.xvfbPid)) return std::nullopt;
    return session;
}
