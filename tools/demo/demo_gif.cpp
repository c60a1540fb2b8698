#include <algorithm>
#include <filesystem>
#include <thread>

#include "demo.h"
#include "processes.h"

using namespace std::chrono_literals;

namespace {

constexpr char kConvert[] = "/usr/bin/convert";
constexpr char kGifsicle[] = "/usr/bin/gifsicle";
constexpr char kSwarmColors[] = "48";
constexpr char kSwarmLossiness[] = "--lossy=200";
// The desktop stands still for half a second before it comes apart.
constexpr int kFirstFrameCentiseconds = 50;
constexpr int kLastFrameCentiseconds = 7;
constexpr auto kFramesDeadline = 300s;
constexpr auto kGifDeadline = 300s;

std::string GifFrameOf(const std::string& ppmPath) {
    return std::filesystem::path(ppmPath).replace_extension(".gif").string();
}

// One palette per frame, chosen without dithering: dither noise would not
// compress. A frame of the swarm gets fewer colours, for it is noise to the
// compression and every colour costs its pixels bits.
std::vector<std::string> ConvertFrame(const GrabbedFrame& frame, int delay) {
    return {kConvert, "-delay", std::to_string(delay), frame.path, "+dither", "-colors",
            frame.keepColors ? "256" : kSwarmColors, GifFrameOf(frame.path)};
}

// Runs the commands, as many at once as there are processors; stops at the
// first that fails.
bool RunAll(const std::vector<std::vector<std::string>>& commands, const std::string& logPath) {
    const size_t jobs = std::max(std::thread::hardware_concurrency(), 1u);
    const auto end = std::chrono::steady_clock::now() + kFramesDeadline;
    ProcessOptions options;
    options.logPath = logPath;
    std::vector<Child> running;
    size_t next = 0;
    bool failed = false;
    while ((next < commands.size() && !failed) || !running.empty()) {
        while (!failed && next < commands.size() && running.size() < jobs) {
            running.push_back(StartProcess(commands[next++], options));
        }
        std::erase_if(running, [&](Child& child) {
            if (!HasExited(child)) return false;
            failed = failed || child.exitCode != 0;
            return true;
        });
        if (RecordingStopped() || std::chrono::steady_clock::now() > end) {
            for (Child& child : running) EndChild(child);
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return !failed;
}

// The GIF's delays follow the grabs' own times, in its hundredths of a
// second, rounded so that their sum stays true to the clock.
std::vector<int> Delays(const std::vector<GrabbedFrame>& frames) {
    std::vector<int> delays(frames.size(), kLastFrameCentiseconds);
    delays[0] = kFirstFrameCentiseconds;
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        const auto now = static_cast<int>((frames[i].at.count() + 5) / 10);
        const auto next = static_cast<int>((frames[i + 1].at.count() + 5) / 10);
        delays[i] = std::max(next - now, 2);
    }
    return delays;
}

}  // namespace

bool MakeGif(const std::vector<GrabbedFrame>& frames, const std::string& gifPath,
             const std::string& logPath, std::string& error) {
    if (frames.size() < 2) {
        error = "too few frames for a GIF";
        return false;
    }
    const std::vector<int> delays = Delays(frames);
    std::vector<std::vector<std::string>> conversions;
    for (size_t i = 0; i < frames.size(); ++i) {
        conversions.push_back(ConvertFrame(frames[i], delays[i]));
    }
    if (!RunAll(conversions, logPath)) {
        error = "ImageMagick could not convert the frames; see " + logPath;
        return false;
    }

    // gifsicle keeps of each frame only what changed since the one before,
    // and in the swarm trades some exactness for a file a fraction of the
    // size. The first frame, the desktop as it was, is left exact.
    const std::string framesDir = std::filesystem::path(frames[0].path).parent_path().string();
    const std::string swarm = framesDir + "/swarm.gif";
    std::vector<std::string> swarmCommand = {kGifsicle, "--no-warnings", "-O3", kSwarmLossiness,
                                             "-o", swarm};
    for (size_t i = 1; i < frames.size(); ++i) swarmCommand.push_back(GifFrameOf(frames[i].path));
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(gifPath).parent_path(), ignored);
    const std::string unfinished = gifPath + ".part";
    const std::vector<std::string> wholeCommand = {
        kGifsicle, "--no-warnings", "-O3", "--loopcount=forever", "-o", unfinished,
        GifFrameOf(frames[0].path), swarm};
    ProcessOptions options;
    options.logPath = logPath;
    if (RunProcess(swarmCommand, options, kGifDeadline) != 0 ||
        RunProcess(wholeCommand, options, kGifDeadline) != 0) {
        error = "gifsicle could not make the GIF; see " + logPath;
        return false;
    }
    std::error_code renamed;
    std::filesystem::rename(unfinished, gifPath, renamed);
    if (renamed) {
        error = "cannot write " + gifPath + ": " + renamed.message();
        return false;
    }
    return true;
}
