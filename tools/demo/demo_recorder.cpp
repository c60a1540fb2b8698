// Records vantrel on a virtual display and writes the show as an animated GIF:
//
//   demo_recorder --exe vantrel.exe --dir WORKDIR --out demo.gif [--size WxH] [--scale PERCENT]
//
// The virtual screen is WxH (800x600 unless told); the GIF is PERCENT of that
// (50 unless told).
// WORKDIR holds the X server's and Wine's files and logs while it runs; the
// grabbed frames are removed once the GIF is written. Prints a line at every
// stage and the GIF's path at the end.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "demo.h"

namespace {

constexpr char kUsage[] =
    "usage: demo_recorder --exe VANTREL_EXE --dir WORKDIR --out GIF [--size WIDTHxHEIGHT]\n"
    "                     [--scale PERCENT]\n";

void Say(const std::string& stage) {
    std::printf("demo: %s\n", stage.c_str());
    std::fflush(stdout);
}

void OnSignal(int) { StopRecordingSoon(); }

bool ParseSize(const char* text, int& width, int& height) {
    char end = 0;
    if (std::sscanf(text, "%dx%d%c", &width, &height, &end) != 2) return false;
    return width >= kSmallestDemoSide && height >= kSmallestDemoSide &&
           width <= kLargestDemoSide && height <= kLargestDemoSide;
}

std::string Absolute(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
    DemoSettings settings;
    std::string gifPath;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--exe") == 0 && hasValue) {
            settings.exePath = Absolute(argv[++i]);
        } else if (std::strcmp(argv[i], "--dir") == 0 && hasValue) {
            settings.dir = Absolute(argv[++i]);
        } else if (std::strcmp(argv[i], "--out") == 0 && hasValue) {
            gifPath = Absolute(argv[++i]);
        } else if (std::strcmp(argv[i], "--size") == 0 && hasValue) {
            if (!ParseSize(argv[++i], settings.width, settings.height)) {
                std::fprintf(stderr,
                             "demo_recorder: the size '%s' is not WIDTHxHEIGHT, each %d to %d\n",
                             argv[i], kSmallestDemoSide, kLargestDemoSide);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--scale") == 0 && hasValue) {
            char end = 0;
            if (std::sscanf(argv[++i], "%d%c", &settings.gifPercent, &end) != 1 ||
                settings.gifPercent < kSmallestGifPercent || settings.gifPercent > 100) {
                std::fprintf(stderr,
                             "demo_recorder: the scale '%s' is not a percentage from %d to 100\n",
                             argv[i], kSmallestGifPercent);
                return 2;
            }
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (settings.exePath.empty() || settings.dir.empty() || gifPath.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!std::filesystem::is_regular_file(settings.exePath)) {
        std::fprintf(stderr, "demo_recorder: there is no program at %s\n",
                     settings.exePath.c_str());
        return 2;
    }

    // Interrupted, the recorder still ends the X server and Wine it started.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    std::string error;
    const std::vector<GrabbedFrame> frames = RecordDemo(settings, Say, error);
    if (frames.empty()) {
        std::fprintf(stderr, "demo_recorder: %s\n", error.c_str());
        return 1;
    }
    Say("making the GIF from " + std::to_string(frames.size()) + " frames");
    if (!MakeGif(frames, gifPath, settings.dir + "/gif.log", error)) {
        std::fprintf(stderr, "demo_recorder: %s\n", error.c_str());
        return 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(frames[0].path).parent_path(), ignored);

    const auto bytes = std::filesystem::file_size(gifPath, ignored);
    std::printf("demo: wrote %s (%zu frames, %.1f s, %.1f MB)\n", gifPath.c_str(), frames.size(),
                static_cast<double>(frames.back().at.count()) / 1000.0,
                static_cast<double>(bytes) / 1e6);
    return 0;
}
