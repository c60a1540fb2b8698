// Records vantrel on a virtual display and writes the show as an animated GIF.
// Every option is checked, the GIF's path included, before anything starts;
// interrupted (Ctrl-C, SIGTERM, SIGHUP, a closed pipe) or failing, it ends the
// X server and the Wine processes it started and leaves no frame or partial
// GIF behind. Prints a line at every stage and the GIF's path at the end.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "demo_gif.h"
#include "demo_recording.h"
#include "stopping.h"

namespace {

void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: demo_recorder --exe VANTREL_EXE --dir WORKDIR --out GIF\n"
                 "                     [--size WIDTHxHEIGHT] [--scale PERCENT]\n"
                 "\n"
                 "  --exe VANTREL_EXE  the Windows program to record\n"
                 "  --dir WORKDIR      the Wine prefix, kept for the next recording, and the logs\n"
                 "  --out GIF          where the GIF goes; its folder is made if need be\n"
                 "  --size WxH         the virtual display, each side %d to %d (default %dx%d)\n"
                 "  --scale PERCENT    the GIF's size in percent of the display's, %d to %d\n"
                 "                     (default %d)\n",
                 kSmallestDemoSide, kLargestDemoSide, kDefaultDemoWidth, kDefaultDemoHeight,
                 kSmallestGifPercent, kLargestGifPercent, kDefaultGifPercent);
}

int Refuse(const std::string& why) {
    std::fprintf(stderr, "demo_recorder: %s (see demo_recorder --help)\n", why.c_str());
    return 2;
}

void Say(const std::string& stage) {
    std::printf("demo: %s\n", stage.c_str());
    std::fflush(stdout);
}

// All of the text a whole number from low to high, and nothing else.
bool ParseNumber(std::string_view text, int low, int high, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && value >= low && value <= high;
}

bool ParseSize(std::string_view text, int& width, int& height) {
    const size_t x = text.find('x');
    return x != std::string_view::npos &&
           ParseNumber(text.substr(0, x), kSmallestDemoSide, kLargestDemoSide, width) &&
           ParseNumber(text.substr(x + 1), kSmallestDemoSide, kLargestDemoSide, height);
}

// One recording at a time in a folder: a second would end the first's X
// server and Wine as it starts its own. The lock lasts as long as the process;
// the lock file names the process that holds it. Empty when this one holds it.
std::string LockFolder(const std::string& dir) {
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    const std::string path = dir + "/lock";
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) return "cannot write in " + dir + ": " + std::strerror(errno);
    if (flock(file, LOCK_EX | LOCK_NB) != 0) {
        char holder[32] = {};
        const ssize_t got = pread(file, holder, sizeof holder - 1, 0);
        const std::string pid = got > 0 ? std::string(holder, strcspn(holder, " \n")) : "unknown";
        close(file);
        return "another recording is running in this folder (process " + pid + ")";
    }
    const std::string line = std::to_string(getpid()) + " recording\n";
    if (ftruncate(file, 0) != 0 ||
        pwrite(file, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
        return "cannot write in " + dir + ": " + std::strerror(errno);
    }
    return {};  // the descriptor stays open, and the lock held, until the end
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
        const std::string option = argv[i];
        if (option == "-h" || option == "--help") {
            Usage(stdout);
            return 0;
        }
        if (option != "--exe" && option != "--dir" && option != "--out" && option != "--size" &&
            option != "--scale") {
            return Refuse("unknown option '" + option + "'");
        }
        if (i + 1 == argc) return Refuse(option + " needs a value");
        const std::string value = argv[++i];
        if (value.empty()) {
            return Refuse(option == "--out" ? "--out needs the GIF's file name"
                                            : option + " needs a value");
        }
        if (option == "--exe") settings.exePath = Absolute(value);
        if (option == "--dir") settings.dir = Absolute(value);
        if (option == "--out") gifPath = value.empty() ? value : Absolute(value);
        if (option == "--size" && !ParseSize(value, settings.width, settings.height)) {
            return Refuse("the size '" + value + "' is not WIDTHxHEIGHT with each side from " +
                          std::to_string(kSmallestDemoSide) + " to " +
                          std::to_string(kLargestDemoSide));
        }
        if (option == "--scale" &&
            !ParseNumber(value, kSmallestGifPercent, kLargestGifPercent, settings.gifPercent)) {
            return Refuse("the scale '" + value + "' is not a whole percentage from " +
                          std::to_string(kSmallestGifPercent) + " to " +
                          std::to_string(kLargestGifPercent));
        }
    }
    if (settings.exePath.empty()) return Refuse("--exe is missing");
    if (settings.dir.empty()) return Refuse("--dir is missing");
    if (gifPath.empty()) return Refuse("--out is missing");
    if (!std::filesystem::is_regular_file(settings.exePath)) {
        return Refuse("there is no program at " + settings.exePath);
    }
    if (const std::string why = CheckGifPath(gifPath); !why.empty()) return Refuse(why);
    if (const std::string why = LockFolder(settings.dir); !why.empty()) {
        std::fprintf(stderr, "demo_recorder: %s\n", why.c_str());
        return 2;
    }

    // Interrupted, the recorder still ends the X server and Wine it started,
    // then dies of the same signal, as its caller expects.
    StopAtSignals({SIGINT, SIGTERM, SIGHUP, SIGPIPE});

    std::string error;
    const std::string gifLog = settings.dir + "/gif.log";
    std::error_code ignored;
    std::filesystem::remove(gifLog, ignored);
    const std::vector<GrabbedFrame> frames = RecordDemo(settings, Say, error);
    bool made = !frames.empty();
    GifLength written;
    if (made) {
        Say("making the GIF from " + std::to_string(frames.size()) + " frames");
        made = MakeGif(frames, gifPath, gifLog, written, error);
    }
    if (made) {
        // What the file holds and shows, not what was grabbed.
        const auto bytes = std::filesystem::file_size(gifPath, ignored);
        char summary[96];
        std::snprintf(summary, sizeof summary, " (%zu frames, %.2f s, %.1f MB)", written.images,
                      written.centiseconds / 100.0, static_cast<double>(bytes) / 1e6);
        Say("wrote " + gifPath + summary);
    } else {
        std::fprintf(stderr, "demo_recorder: %s\n", error.c_str());
    }
    DieOfStopSignal();
    return made ? 0 : 1;
}
