/*
 * Builds the world that is measured and puts its saved states back between runs. PrepareStage
 * paints a desktop, builds the field, flies it through a warm-up and then homes it for a few
 * frames, saving the canvas and particles along the way. StartFrom later copies the state an
 * operation needs into the live canvas and field. Everything lives in the one global stage, whose
 * canvas and field point into its own vectors, so restoring writes into that memory and does not
 * replace it.
 */
#include "stage.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Starts at size 0 by 0, which no real screen has, so the first PrepareStage builds.
Stage stage;

namespace {

constexpr int kWarmUpFrames = 200;  // both scenes
constexpr int kHomingFrames = 12;   // homing frames before the in-flight state is taken

// The light scene's attractor.
constexpr int kTurnFrames = 120;  // one turn around the centre
constexpr int kHeldPerTurn = 30;  // frames of each turn with the button held

// The dense scene's attractor: a figure of eight, in pixels whatever the
// screen (a hand moves the pointer as far on any screen), at up to 24 pixels
// a frame.
constexpr int kEightFrames = 160;        // one figure
constexpr double kEightHalfWidth = 600;  // pixels either side of the centre
constexpr double kEightHalfHeight = 280;
constexpr double kTurn = 2 * 3.14159265358979;

// A made-up desktop: a gradient, a few flat windows and some noise, so the
// fade meets dark and bright bytes and zeros in proportions like a real one.
void PaintDesktop(uint32_t* pixels, int32_t width, int32_t height) {
    // A fixed seed, so every run paints the same desktop and its figures can be compared. The
    // generator below relies on unsigned arithmetic wrapping around.
    uint32_t noise = 12345;
    for (int32_t r = 0; r < height; ++r) {
        for (int32_t c = 0; c < width; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const uint32_t blue = static_cast<uint32_t>(c * 255 / width);
            const uint32_t green = static_cast<uint32_t>(r * 255 / height);
            // The top byte of the noise is used because the low bits of such a generator repeat
            // after short periods. The pixel's highest byte stays zero.
            uint32_t pixel = blue | (green << 8) | ((noise >> 24) << 16);
            // Cells of 300 by 200 pixels, every third one along a row being a window. At row 0,
            // column 900 is in cell 3, a window, and light because 3 is odd; column 0 is a dark
            // one; column 700 is in cell 2 and keeps the gradient.
            const bool window = (c / 300 + r / 200) % 3 == 0;
            if (window) pixel = (c / 300) % 2 ? 0x00F0F0F0u : 0x00202830u;
            pixels[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)] = pixel;
        }
    }
}

// The radius follows the screen's height: at 1920x1080 it is 270, so frame 0 is at 1230, 540.
void CircleAt(int frame, const ScreenSize& s, int32_t& x, int32_t& y) {
    const double angle = kTurn * frame / kTurnFrames;
    const double radius = s.height / 4.0;
    x = static_cast<int32_t>(s.width / 2 + radius * std::cos(angle));
    y = static_cast<int32_t>(s.height / 2 + radius * std::sin(angle));
}

void EightAt(int frame, const ScreenSize& s, int32_t& x, int32_t& y) {
    const double angle = kTurn * frame / kEightFrames;
    x = static_cast<int32_t>(s.width / 2 + kEightHalfWidth * std::sin(angle));
    y = static_cast<int32_t>(s.height / 2 + kEightHalfHeight * std::sin(2 * angle));
}

void WarmUp(const ScreenSize& s, Scene scene) {
    const auto at = scene == Scene::kLight ? CircleAt : EightAt;
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
        int32_t ax, ay;
        at(frame, s, ax, ay);
        // In the light scene frames 0 to 29 and 120 to 149 of the 200 are held; in the dense one
        // the button is never down.
        const bool held = scene == Scene::kLight && frame % kTurnFrames < kHeldPerTurn;
        FadeCanvas(stage.canvas);
        StepAttraction(stage.field, stage.canvas, ax, ay, held);
    }
    // The loop ends at frame 199, so this is where the attractor would go next, and a measured
    // frame carries on the flight. The free and held frames share the point and differ only in the
    // button.
    at(kWarmUpFrames, s, stage.freeX, stage.freeY);
    stage.heldX = stage.freeX;
    stage.heldY = stage.freeY;
}

void AllocateCanvas(CanvasMemory& memory, size_t count) {
    // The 1024 extra pixels are 4096 bytes, room for the largest shift to the next page boundary.
    memory.storage.assign(count + 1024, 0);
    const uintptr_t address = reinterpret_cast<uintptr_t>(memory.storage.data());
    // An address 16 bytes past a boundary gives 4080 bytes, or 1020 pixels, to skip. The outer
    // remainder turns 4096 into 0 when the address is already on a boundary. The pointer leads
    // into storage, which must not be resized after this.
    memory.first = memory.storage.data() + (4096 - address % 4096) % 4096 / sizeof(uint32_t);
    memory.count = count;
}

double Percent(size_t n, size_t of) {
    return 100.0 * static_cast<double>(n) / static_cast<double>(of);
}

}  // namespace

std::string SizeName(const ScreenSize& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

const char* SceneName(Scene scene) {
    return scene == Scene::kLight ? "light" : "dense";
}

std::string StageName() {
    return SizeName(stage.size) + " " + SceneName(stage.scene);
}

std::vector<uint32_t> CopyOfCanvas() {
    return std::vector<uint32_t>(stage.pixels.first, stage.pixels.first + stage.pixels.count);
}

void RestoreCanvas(const std::vector<uint32_t>& pixels) {
    // The length comes from the saved copy and is not compared with the canvas, so the copy must
    // have been taken from a stage of this size.
    std::memcpy(stage.pixels.first, pixels.data(), pixels.size() * sizeof(uint32_t));
}

void Restore(const std::vector<uint32_t>& pixels, const std::vector<Particle>& particles) {
    // Copied in place, because stage.field holds a pointer to this memory.
    std::memcpy(stage.particles.data(), particles.data(), particles.size() * sizeof(Particle));
    RestoreCanvas(pixels);
}

void StartFrom(Operation op, bool forFloor) {
    switch (op) {
        // The fade is given only the canvas, so the particles can stay as they are.
        case Operation::kFade:
            RestoreCanvas(stage.flyingPixels);
            break;
        case Operation::kFreeFrame:
        case Operation::kHeldFrame:
            if (forFloor) {
                RestoreCanvas(stage.flyingPixels);
            } else {
                Restore(stage.flyingPixels, stage.flyingParticles);
            }
            break;
        case Operation::kHomingInFlight:
            if (forFloor) {
                RestoreCanvas(stage.homingPixels);
            } else {
                Restore(stage.homingPixels, stage.homingParticles);
            }
            break;
        // Nothing is put back here: the caller sets the field at home once, before the first run.
        case Operation::kHomingSettled:
            break;
    }
}

void PrepareStage(const ScreenSize& s, Scene scene) {
    // A stage that is kept stays as the last run left it, not as it was built; callers still have
    // to restore a state before they run anything.
    if (stage.size.width == s.width && stage.size.height == s.height && stage.scene == scene) return;
    stage = Stage{};  // frees the last one first
    const size_t count = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    stage.size = s;
    stage.scene = scene;
    AllocateCanvas(stage.pixels, count);
    stage.particles.assign(count, Particle{});
    // These two hold raw pointers, so they are made only once the vectors have their final size.
    stage.canvas = Canvas{s.width, s.height, stage.pixels.first};
    stage.field = ParticleField{stage.particles.data(), count};

    PaintDesktop(stage.pixels.first, s.width, s.height);
    BuildField(stage.field, stage.canvas);
    // Must come before the warm-up, while the particles are still where BuildField put them. The
    // dense scene does not measure the settled homing and is spared the copy.
    if (scene == Scene::kLight) stage.settledParticles = stage.particles;
    WarmUp(s, scene);
    stage.flyingPixels = CopyOfCanvas();
    stage.flyingParticles = stage.particles;
    // Carries on from the end of the warm-up, so the particles are caught on their way home.
    for (int frame = 0; frame < kHomingFrames; ++frame) {
        FadeCanvas(stage.canvas);
        StepHoming(stage.field, stage.canvas);
    }
    stage.homingPixels = CopyOfCanvas();
    stage.homingParticles = stage.particles;

    size_t flyingOnCanvas = 0, homingOnCanvas = 0, home = 0;
    for (const Particle& p : stage.flyingParticles) flyingOnCanvas += IsOnCanvas(stage.canvas, p.x, p.y);
    for (const Particle& p : stage.homingParticles) {
        homingOnCanvas += IsOnCanvas(stage.canvas, p.x, p.y);
        home += p.x == p.homeX && p.y == p.homeY;
    }
    std::printf(
        "%s: after the warm-up %.0f%% of the particles are on the canvas; after %d more frames of "
        "homing %.0f%% are, and %.0f%% are home\n",
        StageName().c_str(), Percent(flyingOnCanvas, count), kHomingFrames, Percent(homingOnCanvas, count),
        Percent(home, count));
    std::fflush(stdout);
}
