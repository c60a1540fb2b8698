// The demo recorder, run as the run command runs it where there is no
// display: the GIF it writes opens on the demo picture, shows the swarm far
// from it, and closes on the picture formed again, held a moment, at about 15
// frames a second of real time. A bad option is refused at once, by the
// recorder and by the run command alike, and however a recording ends,
// nothing it started is left running and no frame or partial GIF is left.
// It brings up an X server of its own; its Wine prefix is kept for every test.
#include <gtest/gtest.h>
#include <signal.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "demo_frames.h"
#include "demo_gif.h"
#include "demo_recording.h"
#include "processes.h"
#include "session.h"
#include "tool_test.h"
#include "vantrel_program.h"
#include "waiting.h"
#include "wine.h"
#include "x_screen.h"

namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 640, kScreenHeight = 400, kGifPercent = 50;
constexpr int kGifWidth = kScreenWidth * kGifPercent / 100;
constexpr int kGifHeight = kScreenHeight * kGifPercent / 100;
// The drawn pointer's arrow covers fewer pixels than this.
constexpr size_t kPointerPixels = 19 * 12;

// The recorder's working folder: kept from test to test for its Wine prefix.
const std::string kWorkDir = kToolTestDir + "/session";

std::vector<std::string> RecorderCommand(const std::string& gifPath) {
    return {VANTREL_DEMO_RECORDER, "--exe", VANTREL_EXE, "--dir", kWorkDir, "--out", gifPath,
            "--size", std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight),
            "--scale", std::to_string(kGifPercent)};
}

// The X server the running recorder started, once it has started one.
pid_t RecordersXvfb() {
    const std::string pid = Slurp(kWorkDir + "/xvfb.pid");
    return pid.empty() ? -1 : static_cast<pid_t>(std::stol(pid));
}

// The GIF's unfinished files beside it, <GIF>.<six letters>.part, by name.
std::vector<std::string> UnfinishedBeside(const std::string& gifPath) {
    const std::filesystem::path gif(gifPath);
    const std::string start = gif.filename().string() + ".";
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(gif.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == start.size() + 11 && name.compare(0, start.size(), start) == 0 &&
            name.compare(name.size() - 5, 5, ".part") == 0) {
            found.push_back(name);
        }
    }
    return found;
}

void ExpectNothingLeft(const std::string& gifPath, pid_t xvfb) {
    const std::string prefix = kWorkDir + "/wineprefix";
    EXPECT_TRUE(WaitUntil(10s, [&] { return WineProcessesOf(prefix).empty(); }))
        << WineProcessesOf(prefix).size() << " Wine processes of the recorder's prefix still run";
    if (xvfb > 0) {
        EXPECT_TRUE(WaitUntil(10s, [&] { return ProcessGone(xvfb); }))
            << "its Xvfb, " << xvfb << ", still runs";
    }
    EXPECT_FALSE(std::filesystem::exists(kWorkDir + "/xvfb.pid"));
    EXPECT_FALSE(std::filesystem::exists(kWorkDir + "/frames")) << "frames left behind";
    EXPECT_EQ(UnfinishedBeside(gifPath), std::vector<std::string>{}) << "a partial GIF left behind";
}

// A binary PPM with 8-bit channels, as ImageMagick writes them; nothing when
// it is anything else.
std::optional<Picture> ReadPpm(const std::string& path) {
    const std::string text = Slurp(path);
    std::istringstream header(text);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    header >> magic >> width >> height >> maximum;
    if (!header || magic != "P6" || maximum != 255 || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    const auto start = static_cast<size_t>(header.tellg()) + 1;  // one whitespace byte
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (text.size() < start + 3 * count) return std::nullopt;
    Picture picture{width, height, std::vector<uint32_t>(count)};
    for (size_t i = 0; i < count; ++i) {
        const auto* rgb = reinterpret_cast<const unsigned char*>(text.data() + start + 3 * i);
        picture.pixels[i] =
            static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
    }
    return picture;
}

// The share of pixels whose every channel is within tolerance of the picture's.
double CloseShare(const Picture& frame, const Picture& picture, int tolerance) {
    if (frame.width != picture.width || frame.height != picture.height) return 0.0;
    size_t close = 0;
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        bool near = true;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int a = static_cast<int>(frame.pixels[i] >> shift & 0xff);
            const int b = static_cast<int>(picture.pixels[i] >> shift & 0xff);
            near = near && std::abs(a - b) <= tolerance;
        }
        close += near;
    }
    return static_cast<double>(close) / static_cast<double>(frame.pixels.size());
}

struct Gif {
    std::vector<Picture> frames;  // whole frames, as a viewer shows them
    std::vector<int> delays;      // hundredths of a second
};

// Decoded by ImageMagick, each frame laid over the ones before it.
Gif Decode(const std::string& gifPath, const std::string& dir) {
    Gif gif;
    std::filesystem::create_directories(dir);
    ProcessOptions options;
    options.logPath = dir + "/decode.log";
    const std::vector<std::string> decode = {"/usr/bin/convert", gifPath, "-coalesce",
                                             dir + "/%04d.ppm"};
    if (RunProcess(decode, options, 120s) != 0) return gif;
    for (int i = 0;; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "/%04d.ppm", i);
        std::optional<Picture> frame = ReadPpm(dir + name);
        if (!frame) break;
        gif.frames.push_back(std::move(*frame));
    }
    options.logPath = dir + "/delays.txt";
    if (RunProcess({"/usr/bin/identify", "-format", "%T\\n", gifPath}, options, 120s) == 0) {
        std::istringstream delays(Slurp(options.logPath));
        for (int delay = 0; delays >> delay;) gif.delays.push_back(delay);
    }
    return gif;
}

TEST(DemoRecorder, GifOpensOnThePictureSwarmsAwayAndClosesOnItFormedAgain) {
    const std::string dir = FreshTestDir("show");
    const std::string gifPath = dir + "/demo.gif", log = dir + "/recorder.log";
    ProcessOptions options;
    options.logPath = log;
    const std::optional<int> code = RunProcess(RecorderCommand(gifPath), options, 240s);
    StopSession(kWorkDir);  // whatever a recorder killed at its deadline left running
    ASSERT_EQ(code, std::optional<int>(0)) << Slurp(log);
    EXPECT_NE(Slurp(log).find("wrote " + gifPath), std::string::npos) << Slurp(log);
    EXPECT_LE(std::filesystem::file_size(gifPath), 3'000'000u) << "not a few MB at most";
    ExpectNothingLeft(gifPath, -1);

    const Gif gif = Decode(gifPath, dir + "/decoded");
    ASSERT_GE(gif.frames.size(), 20u);
    ASSERT_EQ(gif.delays.size(), gif.frames.size());
    const Picture picture =
        ScaleDown(MakeDemoPicture(kScreenWidth, kScreenHeight), kGifWidth, kGifHeight);
    ASSERT_EQ(gif.frames[0].width, kGifWidth);
    ASSERT_EQ(gif.frames[0].height, kGifHeight);

    // The desktop before the start, exact but for the pointer drawn on it.
    EXPECT_LE(CountDifferentPixels(gif.frames[0], picture), kPointerPixels);
    // In flight most of the picture is gone: dark, with the swarm elsewhere.
    double farthest = 1.0;
    for (size_t i = 1; i + 1 < gif.frames.size(); ++i) {
        farthest = std::min(farthest, CloseShare(gif.frames[i], picture, 32));
    }
    EXPECT_LT(farthest, 0.25) << "no frame strays far from the picture";
    // The glide home is grabbed to its end: on a screen this small it is
    // over in a fifth of a second, but the window's last frame, the picture
    // but for the particles stalled short of home, comes before the end.
    const Picture& beforeEnd = gif.frames[gif.frames.size() - 2];
    EXPECT_GT(CloseShare(beforeEnd, picture, 32), 0.5) << "the glide home is cut short";
    // The end: the picture whole again, held for more than a second.
    EXPECT_LE(CountDifferentPixels(gif.frames.back(), picture), kPointerPixels);
    EXPECT_GE(gif.delays.back(), 100);

    // The frames follow the clock, about 15 a second (ten at the least, on a
    // loaded machine), over a show of at least the eight seconds the script
    // takes up to the key.
    int flight = 0;
    for (size_t i = 1; i + 1 < gif.delays.size(); ++i) flight += gif.delays[i];
    const auto flightFrames = static_cast<int>(gif.delays.size()) - 2;
    EXPECT_GE(flight, 800);
    EXPECT_LE(flight, flightFrames * 10) << flightFrames << " frames in " << flight << " cs";

    // What the recorder says it wrote is what the file holds and shows.
    int shown = 0;
    for (int delay : gif.delays) shown += delay;
    char said[64];
    std::snprintf(said, sizeof said, " (%zu frames, %d.%02d s, ", gif.frames.size(), shown / 100, shown % 100);
    EXPECT_NE(Slurp(log).find("wrote " + gifPath + said), std::string::npos) << said << "\n" << Slurp(log);
}

// The options are declared once, in demo_options.env: every one of them,
// with its limits and default, is in the recorder's help and the run
// command's, read from the declaration here as a person would read it.
TEST(DemoRecorder, EveryDeclaredOptionIsInTheHelpOfTheRecorderAndOfTheRunCommand) {
    const std::string dir = FreshTestDir("declared-options");
    struct Declared {
        std::string name, value, defaultValue, lowest, highest;
    };
    std::vector<Declared> declared;
    std::ifstream declaration(VANTREL_DEMO_OPTIONS_FILE);
    for (std::string line; std::getline(declaration, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Declared option;
        fields >> option.name >> option.value >> option.defaultValue >> option.lowest >>
            option.highest;
        declared.push_back(option);
    }
    ASSERT_GE(declared.size(), 3u) << VANTREL_DEMO_OPTIONS_FILE;
    const std::vector<std::string> recorder = {VANTREL_DEMO_RECORDER, "--help"};
    const std::vector<std::string> run = {"/bin/bash", VANTREL_RUN_SCRIPT, "--help"};
    for (const auto& [who, argv] : {std::pair{"demo_recorder", recorder}, {"run", run}}) {
        ProcessOptions options;
        options.logPath = dir + "/" + who + ".log";
        ASSERT_EQ(RunProcess(argv, options, 20s), std::optional<int>(0)) << who;
        const std::string help = Slurp(options.logPath);
        for (const Declared& option : declared) {
            const std::string usage = "--" + option.name + " " + option.value;
            EXPECT_NE(help.find("  " + usage + " "), std::string::npos) << who << ": " << help;
            if (option.value == "FILE") continue;
            const std::string limits = " " + option.lowest + " to " + option.highest +
                                       " (default " + option.defaultValue + ")";
            EXPECT_NE(help.find(limits), std::string::npos) << who << ": " << help;
        }
    }
}

// Each refused before anything starts, by both, with the limits it broke.
TEST(DemoRecorder, BadOptionsAreRefusedAtOnceByTheRecorderAndByTheRunCommand) {
    const std::string dir = FreshTestDir("bad-options");
    const std::string aFile = dir + "/a-file";
    std::ofstream(aFile) << "not a folder\n";
    struct Case {
        std::string option, value, says;
    };
    const std::vector<Case> cases = {
        {"--size", "4294967456x600", "each side from 160 to 2560"},  // 160x600 if it wraps
        {"--size", "0x0", "each side from 160 to 2560"},
        {"--size", "159x600", "each side from 160 to 2560"},
        {"--size", "800x2561", "each side from 160 to 2560"},
        {"--size", "800x600x", "each side from 160 to 2560"},
        {"--size", "800", "each side from 160 to 2560"},
        {"--scale", "0", "from 20 to 100"},
        {"--scale", "101", "from 20 to 100"},
        {"--scale", "50%", "from 20 to 100"},
        {"--out", aFile + "/demo.gif", "cannot make the folder " + aFile},
        {"--out", "/proc/demo.gif", "cannot write in /proc"},
        {"--out", dir, "is a folder"},
        {"--out", "", "--out needs the GIF's file name"},
        {"--bogus", "1", "unknown option '--bogus'"},
    };
    const std::string workDir = dir + "/never";
    // A run command that let a bad option through finds no build tools, and
    // soon fails in another way than a refusal.
    const std::string tools = dir + "/bin";
    std::filesystem::create_directories(tools);
    for (const char* tool : {"bash", "sed", "dirname", "mkdir", "mktemp", "rm"}) {
        std::filesystem::create_symlink(std::string("/bin/") + tool, tools + "/" + tool);
    }
    for (const Case& c : cases) {
        std::vector<std::string> recorder = {VANTREL_DEMO_RECORDER, "--exe", VANTREL_EXE, "--dir",
                                             workDir, "--out", dir + "/demo.gif", c.option,
                                             c.value};
        const std::vector<std::string> run = {"/bin/bash", VANTREL_RUN_SCRIPT, c.option, c.value};
        for (const auto& [who, argv] : {std::pair{"demo_recorder", recorder}, {"run", run}}) {
            const std::string log = dir + "/" + who + ".log";
            std::filesystem::remove(log);
            ProcessOptions options;
            options.logPath = log;
            options.environment = {"PATH=" + tools};
            EXPECT_EQ(RunProcess(argv, options, 20s), std::optional<int>(2))
                << who << " " << c.option << " " << c.value << ": " << Slurp(log);
            EXPECT_NE(Slurp(log).find(c.says), std::string::npos)
                << who << " " << c.option << " " << c.value << ": " << Slurp(log);
        }
        StopSession(workDir);  // what a recorder that let the option through started
        EXPECT_FALSE(std::filesystem::exists(workDir)) << c.option << " " << c.value;
        EXPECT_EQ(UnfinishedBeside(dir + "/demo.gif"), std::vector<std::string>{}) << c.option << " " << c.value;
    }
}

// Stopped by a signal at some stage of the show, the recorder cleans up and
// then dies of that signal, as its caller expects.
TEST(DemoRecorder, StoppedBySignalItLeavesNothingRunningAndNoFilesBehind) {
    const std::string dir = FreshTestDir("signals");
    struct Case {
        int signal;
        std::string stage;  // what the recorder says just before the signal
    };
    const std::vector<Case> cases = {
        {SIGTERM, "free flight"},
        {SIGHUP, "holding the button"},
        {SIGINT, "a key"},
    };
    // The Wine prefix an earlier recording made is kept, not made again.
    const std::string prefixMade = kWorkDir + "/wineprefix.made";
    std::optional<std::filesystem::file_time_type> madeAt;
    if (std::filesystem::exists(prefixMade)) madeAt = std::filesystem::last_write_time(prefixMade);
    for (const Case& c : cases) {
        const std::string gifPath = dir + "/demo.gif", log = dir + "/recorder.log";
        std::filesystem::remove(log);
        ProcessOptions options;
        options.logPath = log;
        Child recorder = StartProcess(RecorderCommand(gifPath), options);
        ASSERT_GT(recorder.pid, 0);
        const bool reached = WaitUntil(120s, [&] {
            return Slurp(log).find("demo: " + c.stage) != std::string::npos || HasExited(recorder);
        });
        const pid_t xvfb = RecordersXvfb();
        if (c.signal == SIGTERM) {
            // A second recording in the same folder goes at once, and leaves the first be.
            const std::string secondLog = dir + "/second.log";
            std::filesystem::remove(secondLog);
            ProcessOptions secondOptions;
            secondOptions.logPath = secondLog;
            EXPECT_EQ(RunProcess(RecorderCommand(dir + "/second.gif"), secondOptions, 20s),
                      std::optional<int>(2))
                << Slurp(secondLog);
            const std::string says = "another recording is running in this folder (process " +
                                     std::to_string(recorder.pid) + ")";
            EXPECT_NE(Slurp(secondLog).find(says), std::string::npos) << Slurp(secondLog);
            EXPECT_FALSE(HasExited(recorder)) << Slurp(log);
            EXPECT_TRUE(XvfbRunning(xvfb)) << "the second recording ended the first's X server";
            EXPECT_EQ(UnfinishedBeside(dir + "/second.gif"), std::vector<std::string>{});
        }
        kill(recorder.pid, c.signal);
        EXPECT_TRUE(reached && xvfb > 0) << "at " << c.stage << ": " << Slurp(log);
        EXPECT_EQ(WaitForExit(recorder, 60s), std::optional<int>(128 + c.signal))
            << strsignal(c.signal) << " at " << c.stage << ": " << Slurp(log);
        EndChild(recorder);
        ExpectNothingLeft(gifPath, xvfb);
        EXPECT_FALSE(std::filesystem::exists(gifPath)) << strsignal(c.signal);
        StopSession(kWorkDir);
    }
    if (madeAt) {
        EXPECT_TRUE(std::filesystem::exists(prefixMade) &&
                    std::filesystem::last_write_time(prefixMade) == *madeAt)
            << "the Wine prefix was made again";
    }
}

// Piped into head, which reads a few lines and goes: the next line the
// recorder writes finds the pipe closed.
TEST(DemoRecorder, OutputPipeClosedItLeavesNothingRunning) {
    const std::string dir = FreshTestDir("pipe");
    const std::string gifPath = dir + "/demo.gif";
    std::string command;
    for (const std::string& word : RecorderCommand(gifPath)) command += "'" + word + "' ";
    command += "2>'" + dir + "/recorder.log'";
    FILE* output = popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    char line[512];
    bool flying = false;
    while (!flying && std::fgets(line, sizeof line, output) != nullptr) {
        flying = std::string(line).find("demo: free flight") != std::string::npos;
    }
    const pid_t xvfb = RecordersXvfb();
    pclose(output);  // waits for the recorder
    EXPECT_TRUE(flying && xvfb > 0) << Slurp(dir + "/recorder.log");
    ExpectNothingLeft(gifPath, xvfb);
    EXPECT_FALSE(std::filesystem::exists(gifPath));
    StopSession(kWorkDir);
}

// Noise frames, which a GIF cannot squeeze much, saved as grabs are; the
// third repeats the second, as a still screen does.
std::vector<GrabbedFrame> NoiseFrames(const std::string& framesDir) {
    std::filesystem::create_directories(framesDir);
    std::mt19937 random(7);
    std::vector<GrabbedFrame> frames;
    Picture picture{kGifWidth, kGifHeight, {}};
    for (int i = 0; i < 6; ++i) {
        if (i != 2) {
            picture.pixels.clear();
            for (int p = 0; p < kGifWidth * kGifHeight; ++p) {
                picture.pixels.push_back(static_cast<uint32_t>(random()));
            }
        }
        const std::string path = framesDir + "/frame_" + std::to_string(i) + ".ppm";
        EXPECT_TRUE(SavePicture(picture, path));
        frames.push_back({path, std::chrono::milliseconds(100 * i), 0ms, false});
    }
    return frames;
}

// A small tmpfs, mounted for one test, as a disk that is nearly full.
struct SmallDisk {
    std::string path;
    bool mounted = false;
    explicit SmallDisk(const std::string& at, const std::string& size) : path(at) {
        std::filesystem::create_directories(path);
        ProcessOptions options;
        options.logPath = path + ".log";
        mounted = geteuid() == 0 &&
                  RunProcess({"/bin/mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", path},
                             options, 20s) == 0;
    }
    ~SmallDisk() {
        ProcessOptions options;
        options.logPath = path + ".log";
        if (mounted) RunProcess({"/bin/umount", path}, options, 20s);
    }
};

// gifsicle says nothing and exits 0 when the disk fills under its write: the
// recorder reads the GIF back, fails, and leaves the GIF that was there.
TEST(DemoRecorder, GifThatDoesNotFitOnTheDiskFailsAndLeavesTheOldOne) {
    const std::string dir = FreshTestDir("full-disk");
    const std::string roomy = dir + "/roomy.gif";
    std::string error;
    GifLength written;
    ASSERT_TRUE(MakeGif(NoiseFrames(dir + "/frames"), roomy, dir + "/gif.log", written, error)) << error;
    constexpr size_t kDiskBytes = 64 * 1024;
    ASSERT_GT(std::filesystem::file_size(roomy), 2 * kDiskBytes) << "the GIF would fit the disk";

    SmallDisk disk(dir + "/disk", std::to_string(kDiskBytes / 1024) + "k");
    if (!disk.mounted) {
        GTEST_SKIP() << "a full disk is a small tmpfs, which only root can mount; see "
                     << disk.path << ".log";
    }
    const std::string gifPath = disk.path + "/demo.gif", before = "GIF89a, the one made before";
    std::ofstream(gifPath) << before;
    EXPECT_EQ(CheckGifPath(gifPath), "") << "the nearly full disk takes a new file";
    error.clear();
    EXPECT_FALSE(MakeGif(NoiseFrames(dir + "/frames"), gifPath, dir + "/gif.log", written, error));
    EXPECT_NE(error.find("cannot write " + gifPath + ": "), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(Slurp(gifPath), before);
    EXPECT_EQ(UnfinishedBeside(gifPath), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(dir + "/frames"));
}

}  // namespace
