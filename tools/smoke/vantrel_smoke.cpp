// Runs a vantrel.exe once the way the end-to-end tests do, under Wine on a
// private Xvfb with a fresh prefix, and checks what a user sees first and
// last: its window shows, and Escape ends it with exit code 0. The package
// test runs the program from the zip through it.
//
//   vantrel_smoke --exe VANTREL_EXE --dir WORKDIR
//
// Prints "ok: ..." or "FAIL: ..." a check and exits 0 when all pass, 1 when
// one fails, 2 on a bad command line. WORKDIR holds the X server's and Wine's
// files and the logs. Whatever it started is ended on every way out; stopped
// by SIGINT, SIGTERM or SIGHUP it cleans up and then dies of that signal.
#include <X11/keysym.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "processes.h"
#include "session.h"
#include "stopping.h"
#include "vantrel_program.h"
#include "x_screen.h"

namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 480;

int Usage(FILE* out, int status) {
    std::fprintf(out,
                 "usage: vantrel_smoke --exe VANTREL_EXE --dir WORKDIR\n"
                 "\n"
                 "  --exe VANTREL_EXE  the Windows program to run\n"
                 "  --dir WORKDIR      the X server's and Wine's files and the logs\n");
    return status;
}

struct Checks {
    int failed = 0;
    void Pass(const std::string& what) { std::printf("ok: %s\n", what.c_str()); }
    void Fail(const std::string& what) {
        ++failed;
        std::printf("FAIL: %s\n", what.c_str());
    }
};

// A signal cuts either wait short, and then says nothing of the program.
void CheckWindowAndEscape(XDisplay* display, Child& vantrel, const std::string& logDir,
                          Checks& checks) {
    std::optional<TopWindow> cover;
    const bool up = WaitUnlessStopped(kStartDeadline, [&] {
        cover = FindViewableWindow(display, kCoverTitle);
        return cover.has_value() || HasExited(vantrel);
    });
    if (StopSignal() != 0) return;
    if (!up || !cover) {
        checks.Fail(std::string("no window named ") + kCoverTitle + " within " +
                    std::to_string(kStartDeadline.count()) + " s; see " + logDir + "/vantrel.log");
        return;
    }
    checks.Pass(std::string("the window named ") + kCoverTitle + " appears");
    // Without a window manager the keyboard follows the pointer.
    MovePointer(display, cover->x + cover->width / 2, cover->y + cover->height / 2);
    TapKey(display, XK_Escape);
    const bool ended = WaitUnlessStopped(kEndDeadline, [&] { return HasExited(vantrel); });
    if (StopSignal() != 0) return;
    if (!ended) {
        checks.Fail("it was still running " + std::to_string(kEndDeadline.count()) +
                    " s after Escape");
    } else if (vantrel.exitCode != 0) {
        checks.Fail("after Escape it exited with code " + std::to_string(vantrel.exitCode));
    } else {
        checks.Pass("Escape ends it with exit code 0");
    }
}

// Starts the program on the session's screen and runs the checks on it.
void RunChecks(const Session& session, const std::string& exePath, const std::string& logDir,
               Checks& checks) {
    XDisplay* display = OpenDisplay(session.display);
    if (display == nullptr || !HasXTest(display)) {
        checks.Fail("no X display with XTest at " + session.display);
        if (display != nullptr) CloseDisplay(display);
        return;
    }
    Child vantrel = StartWineProgram(session.wine, exePath, {}, logDir + "/vantrel.log");
    CheckWindowAndEscape(display, vantrel, logDir, checks);
    EndChild(vantrel);
    CloseDisplay(display);
}

}  // namespace

int main(int argc, char** argv) {
    std::string exePath, dir;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "-h" || option == "--help") return Usage(stdout, 0);
        if ((option != "--exe" && option != "--dir") || i + 1 == argc) return Usage(stderr, 2);
        std::string& value = option == "--exe" ? exePath : dir;
        std::error_code ignored;
        value = std::filesystem::absolute(argv[++i], ignored).lexically_normal().string();
    }
    if (exePath.empty() || dir.empty()) return Usage(stderr, 2);
    if (!std::filesystem::is_regular_file(exePath)) {
        std::fprintf(stderr, "vantrel_smoke: there is no program at %s\n", exePath.c_str());
        return 2;
    }
    StopAtSignals({SIGINT, SIGTERM, SIGHUP});

    Checks checks;
    std::string error;
    const std::optional<Session> session = StartSession(dir, kScreenWidth, kScreenHeight, error);
    if (!session) {
        if (StopSignal() == 0) checks.Fail(error);
    } else if (StopSignal() == 0) {
        RunChecks(*session, exePath, dir, checks);
    }
    StopSession(dir);
    std::fflush(stdout);
    DieOfStopSignal();
    return checks.failed == 0 ? 0 : 1;
}
