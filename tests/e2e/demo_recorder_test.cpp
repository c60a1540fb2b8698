// The demo recorder, run as the run command runs it where there is no
// display: the GIF it writes opens on the demo picture, shows the swarm far
// from it, and closes on the picture formed again, at about 15 frames a
// second of real time. It brings up an X server and a Wine prefix of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "demo.h"
#include "processes.h"
#include "session.h"

namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 640, kScreenHeight = 400;
constexpr int kGifWidth = kScreenWidth * kDefaultGifPercent / 100;
constexpr int kGifHeight = kScreenHeight * kDefaultGifPercent / 100;
// The drawn pointer's arrow covers fewer pixels than this.
constexpr size_t kPointerPixels = 19 * 12;

std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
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
    const std::string dir = VANTREL_DEMO_TEST_DIR;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string gifPath = dir + "/demo.gif", log = dir + "/recorder.log";
    ProcessOptions options;
    options.logPath = log;
    const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight);
    const std::optional<int> code =
        RunProcess({VANTREL_DEMO_RECORDER, "--exe", VANTREL_EXE, "--dir", dir + "/work", "--out",
                    gifPath, "--size", size},
                   options, 240s);
    StopSession(dir + "/work");  // whatever a recorder killed at its deadline left running
    ASSERT_EQ(code, std::optional<int>(0)) << Slurp(log);
    EXPECT_NE(Slurp(log).find("wrote " + gifPath), std::string::npos) << Slurp(log);
    EXPECT_LE(std::filesystem::file_size(gifPath), 3'000'000u) << "not a few MB at most";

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
    // The last grab before the window went: formed again, but for the pointer,
    // a few particles that had not quite reached home, and the GIF's losses.
    EXPECT_GT(CloseShare(gif.frames.back(), picture, 32), 0.95);

    // The frames follow the clock, about 15 a second (ten at the least, on a
    // loaded machine), over a show of at least the eight seconds the script
    // takes up to the key.
    int flight = 0;
    for (size_t i = 1; i + 1 < gif.delays.size(); ++i) flight += gif.delays[i];
    const auto flightFrames = static_cast<int>(gif.delays.size()) - 2;
    EXPECT_GE(flight + gif.delays.back(), 800);
    EXPECT_LE(flight, flightFrames * 10) << flightFrames << " frames in " << flight << " cs";
}

}  // namespace
