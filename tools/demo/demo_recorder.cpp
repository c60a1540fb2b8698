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

// The recorder's own options, then the ones it shares with scripts/run, as
// demo_options.env declares them.
void Usage(FILE* out) {
    std::fprintf(out, "usage: demo_recorder --exe VANTREL_EXE --dir WORKDIR");
    for (const DemoOption& option : kDemoOptions) {
        const bool needed = option.kind == DemoOptionKind::kPath;
        std::fprintf(out, needed ? " --%s %s" : " [--%s %s]", option.name, option.value);
    }
    std::fprintf(out,
                 "\n"
                 "\n"
                 "  --exe VANTREL_EXE  the Windows program to record\n"
                 "  --dir WORKDIR      the Wine prefix, kept for the next recording, and the logs\n");
    for (const DemoOption& option : kDemoOptions) {
        const std::string name = std::string("--") + option.name + " " + option.value;
        std::fprintf(out, "  %-17s  %s", name.c_str(), option.help);
        if (option.kind == DemoOptionKind::kPath) {
            std::fprintf(out, " (needed)\n");
        } else {
            std::fprintf(out, " %d to %d (default %s)\n", option.lowest, option.highest,
                         option.defaultValue);
        }
    }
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

bool ParseSize(std::string_view text, int low, int high, int& width, int& height) {
    const size_t x = text.find('x');
    return x != std::string_view::npos && ParseNumber(text.substr(0, x), low, high, width) &&
           ParseNumber(text.substr(x + 1), low, high, height);
}

const DemoOption* FindOption(std::string_view option) {
    if (option.substr(0, 2) != "--") return nullptr;
    for (const DemoOption& declared : kDemoOptions) {
        if (option.substr(2) == declared.name) return &declared;
    }
    return nullptr;
}

// A declared option's value checked against its kind and limits; empty when
// it passes, else why not, in the words scripts/run uses too.
std::string CheckOption(const DemoOption& option, const std::string& value, int& first,
                        int& second) {
    const std::string limits =
        "from " + std::to_string(option.lowest) + " to " + std::to_string(option.highest);
    switch (option.kind) {
    case DemoOptionKind::kSize:
        if (ParseSize(value, option.lowest, option.highest, first, second)) return {};
        return "the " + std::string(option.name) + " '" + value +
               "' is not WIDTHxHEIGHT with each side " + limits;
    case DemoOptionKind::kNumber:
        if (ParseNumber(value, option.lowest, option.highest, first)) return {};
        return "the " + std::string(option.name) + " '" + value + "' is not a whole number " +
               limits;
    case DemoOptionKind::kPath:
        break;
    }
    return {};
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
        const DemoOption* declared = FindOption(option);
        if (option != "--exe" && option != "--dir" && declared == nullptr) {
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
        if (declared == nullptr) continue;
        int first = 0, second = 0;
        if (const std::string why = CheckOption(*declared, value, first, second); !why.empty()) {
            return Refuse(why);
        }
        const std::string_view name = declared->name;
        if (name == "out") gifPath = Absolute(value);
        if (name == "size") {
            settings.width = first;
            settings.height = second;
        }
        if (name == "scale") settings.gifPercent = first;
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
