#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "demo_gif.h"
#include "demo_recording.h"
#include "processes.h"
#include "stopping.h"

using namespace std::chrono_literals;

namespace {

constexpr char kConvert[] = "/usr/bin/convert";
constexpr char kGifsicle[] = "/usr/bin/gifsicle";
constexpr char kSwarmColors[] = "32";
constexpr char kSwarmLossiness[] = "--lossy=200";
// The desktop stands still for a second before it comes apart.
constexpr int kFirstFrameCentiseconds = 100;
constexpr int kLastFrameCentiseconds = 7;
constexpr auto kDeadline = 300s;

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

// The processors this process may run on, which taskset may have narrowed.
size_t ProcessorsToRunOn() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<size_t>(std::max(CPU_COUNT(&set), 1));
}

// Runs the commands, as many at once as there are processors; stops at the
// first that fails, and when the recording is stopped.
bool RunAll(const std::vector<std::vector<std::string>>& commands, const std::string& logPath) {
    const size_t jobs = ProcessorsToRunOn();
    const auto end = std::chrono::steady_clock::now() + kDeadline;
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
        if (StopSignal() != 0 || std::chrono::steady_clock::now() > end) {
            for (Child& child : running) EndChild(child);
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return !failed;
}

// The GIF's delays follow the grabs' own times, in its hundredths of a
// second, rounded so that their sum stays true to the clock; a frame held
// longer says so itself.
std::vector<int> Delays(const std::vector<GrabbedFrame>& frames) {
    std::vector<int> delays(frames.size(), kLastFrameCentiseconds);
    delays[0] = kFirstFrameCentiseconds;
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        const auto now = static_cast<int>((frames[i].at.count() + 5) / 10);
        const auto next = static_cast<int>((frames[i + 1].at.count() + 5) / 10);
        delays[i] = std::max(next - now, 2);
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].held.count() > 0) delays[i] = static_cast<int>(frames[i].held.count() / 10);
    }
    return delays;
}

// The GIF as it is written, beside it under a name made here: a file of the
// user's, <GIF>.part among them, is never written over or removed. Empty,
// and why in error, when the folder takes no file.
std::string MakeUnfinished(const std::string& gifPath, std::string& error) {
    std::string path = gifPath + ".XXXXXX.part";
    const int file = mkstemps(path.data(), 5);
    if (file < 0) {
        error = "cannot write in " + std::filesystem::path(gifPath).parent_path().string() +
                ": " + std::strerror(errno);
        return {};
    }
    // mkstemps makes it for its owner alone; the GIF gets a new file's mode.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(file, 0666 & ~mask);
    close(file);
    return path;
}

// A whole GIF file walked block by block to its trailer; nothing when it is
// cut short or holds anything after the trailer. gifsicle exits 0 when its
// write fails, and its --info counts the images of a file it could only half
// write, so the file itself is read.
std::optional<GifLength> MeasureGif(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    size_t at = 0;
    const auto byte = [&](size_t i) -> unsigned {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    // A colour table of 2^(n+1) entries follows when the flags' top bit is set.
    const auto skipColorTable = [&](unsigned flags) {
        if (flags & 0x80) at += 3u << ((flags & 7) + 1);
    };
    const auto skipSubBlocks = [&] {
        while (at < bytes.size() && byte(at) != 0) at += 1u + byte(at);
        ++at;  // the empty block that ends them
    };
    if (bytes.size() < 13 ||
        (bytes.compare(0, 6, "GIF87a") != 0 && bytes.compare(0, 6, "GIF89a") != 0)) {
        return std::nullopt;
    }
    at = 13;
    skipColorTable(byte(10));
    GifLength length;
    while (at < bytes.size()) {
        const unsigned introducer = byte(at++);
        if (introducer == 0x3b) {
            if (at == bytes.size()) return length;
            return std::nullopt;
        }
        if (introducer == 0x21) {  // an extension: its label, then its data
            // A graphic control block: its size (4), flags, then the delay.
            if (byte(at) == 0xf9 && byte(at + 1) == 4) {
                length.centiseconds += static_cast<int>(byte(at + 3) | byte(at + 4) << 8);
            }
            ++at;
            skipSubBlocks();
        } else if (introducer == 0x2c) {  // an image: its place and size, then its pixels
            if (at + 9 > bytes.size()) return std::nullopt;
            const unsigned flags = byte(at + 8);
            at += 9;
            skipColorTable(flags);
            ++at;  // the smallest code size of its compression
            skipSubBlocks();
            ++length.images;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Why a GIF came out short: the disk, most often.
std::string ShortGifReason(const std::string& gifPath) {
    struct statvfs disk {};
    const std::string folder = std::filesystem::path(gifPath).parent_path().string();
    if (statvfs(folder.c_str(), &disk) == 0 &&
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < 1024ull * 1024) {
        return "no space left on the disk";
    }
    return "the file gifsicle wrote is cut short";
}

bool MakeGifFromFrames(const std::vector<GrabbedFrame>& frames, const std::string& gifPath,
                       const std::string& unfinished, const std::string& logPath,
                       GifLength& length, std::string& error) {
    if (frames.size() < 3) {
        error = "too few frames for a GIF";
        return false;
    }
    const std::vector<int> delays = Delays(frames);
    std::vector<std::vector<std::string>> conversions;
    for (size_t i = 0; i < frames.size(); ++i) {
        conversions.push_back(ConvertFrame(frames[i], delays[i]));
    }
    if (!RunAll(conversions, logPath)) {
        error = StopSignal() != 0 ? "interrupted; nothing is left running"
                                   : "ImageMagick could not convert the frames; see " + logPath;
        return false;
    }

    // gifsicle keeps of each frame only what changed since the one before,
    // and in the swarm trades some exactness for a file a fraction of the
    // size. The first and the last frame, the desktop as it was and as it is
    // again, are left exact.
    const std::string framesDir = std::filesystem::path(frames[0].path).parent_path().string();
    const std::string swarm = framesDir + "/swarm.gif";
    std::vector<std::string> swarmCommand = {kGifsicle, "--no-warnings", "-O3", kSwarmLossiness,
                                             "-o", swarm};
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        swarmCommand.push_back(GifFrameOf(frames[i].path));
    }
    const std::vector<std::string> wholeCommand = {
        kGifsicle, "--no-warnings", "-O3", "--loopcount=forever", "-o", unfinished,
        GifFrameOf(frames.front().path), swarm, GifFrameOf(frames.back().path)};
    if (!RunAll({swarmCommand}, logPath) || !RunAll({wholeCommand}, logPath)) {
        error = StopSignal() != 0 ? "interrupted; nothing is left running"
                                   : "gifsicle could not make the GIF; see " + logPath;
        return false;
    }
    // gifsicle folds a frame that changes nothing into the one before, with
    // its time: the times add up to the show's, image for image or not.
    int showCentiseconds = 0;
    for (int delay : delays) showCentiseconds += delay;
    const std::optional<GifLength> written = MeasureGif(unfinished);
    if (!written || written->centiseconds != showCentiseconds || written->images < 3) {
        error = "cannot write " + gifPath + ": " +
                (written ? "it shows " + std::to_string(written->centiseconds) + " of the " +
                               std::to_string(showCentiseconds) + " hundredths of a second"
                         : ShortGifReason(gifPath));
        return false;
    }
    length = *written;
    std::error_code renamed;
    std::filesystem::rename(unfinished, gifPath, renamed);
    if (renamed) {
        error = "cannot write " + gifPath + ": " + renamed.message();
        return false;
    }
    return true;
}

}  // namespace

std::string CheckGifPath(const std::string& gifPath) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path(gifPath);
    if (gifPath.empty()) return "--out needs the GIF's file name";
    if (!path.has_filename() || fs::is_directory(path, error)) {
        return "'" + gifPath + "' is a folder; --out wants the GIF's file name";
    }
    if (fs::exists(fs::symlink_status(path, error)) && !fs::is_regular_file(path, error)) {
        return "'" + gifPath + "' is not a regular file";
    }
    const fs::path folder = path.parent_path();
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder)) {
        return "cannot make the folder " + folder.string() + ": " +
               (error ? error.message() : "a file is in the way");
    }
    // A file made and removed at once is the one sure test: /proc or a
    // read-only mount look writable from the outside.
    std::string why;
    const std::string trial = MakeUnfinished(gifPath, why);
    if (trial.empty()) return why;
    fs::remove(trial, error);
    return {};
}

bool MakeGif(const std::vector<GrabbedFrame>& frames, const std::string& gifPath,
             const std::string& logPath, GifLength& written, std::string& error) {
    const std::string unfinished = MakeUnfinished(gifPath, error);
    const bool made = !unfinished.empty() &&
                      MakeGifFromFrames(frames, gifPath, unfinished, logPath, written, error);
    std::error_code ignored;
    if (!made && !unfinished.empty()) std::filesystem::remove(unfinished, ignored);
    if (!frames.empty()) {
        std::filesystem::remove_all(std::filesystem::path(frames[0].path).parent_path(), ignored);
    }
    return made;
}
