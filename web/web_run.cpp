#include "web_run.h"

#include <cstddef>
#include <cstdlib>

#include "demo_picture.h"
#include "frame_controller.h"
#include "web_platform.h"

namespace {

// The web's random numbers, 0 to kRandomMax: the high half of a 32-bit linear
// congruential generator's state.
constexpr int32_t kRandomMax = 0xFFFF;

int32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int32_t>(state >> 16);
}

// The run's blocks are the platform's memory, as the program's are Windows's:
// a null from calloc is a refusal the page can tell the user of, where a
// container would end the module.
void* Claim(size_t count, size_t size) {
    return std::calloc(count, size);  // NOLINT(cppcoreguidelines-no-malloc): see above
}
void Release(void* block) {
    std::free(block);  // NOLINT(cppcoreguidelines-no-malloc): see above
}

void CloseWebRun() {
    Release(windowPicture.pixels);
    Release(canvas.pixels);
    Release(field.particles);
    windowPicture = WindowPicture{};
    canvas = Canvas{};
    field = ParticleField{};
    canvasBitmap = nullptr;
    screenWidth = screenHeight = 0;
}

// Row y of a top-down picture is the canvas's row height - 1 - y.
uint32_t* CanvasRow(int32_t y) {
    return canvas.pixels + static_cast<size_t>(canvas.height - 1 - y) * static_cast<size_t>(canvas.width);
}

const uint32_t* WindowRow(int32_t y) {
    return windowPicture.pixels + static_cast<size_t>(y) * static_cast<size_t>(windowPicture.width);
}

}  // namespace

bool OpenWebRun(int32_t width, int32_t height) {
    CloseWebRun();
    if (width <= 0 || height <= 0) return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (!FieldFits(count)) return false;
    auto* window = static_cast<uint32_t*>(Claim(count, sizeof(uint32_t)));
    auto* pixels = static_cast<uint32_t*>(Claim(count, sizeof(uint32_t)));
    auto* particles = static_cast<Particle*>(Claim(count, sizeof(Particle)));
    if (window == nullptr || pixels == nullptr || particles == nullptr) {
        Release(window);
        Release(pixels);
        Release(particles);
        return false;
    }
    windowPicture = WindowPicture{width, height, window};
    canvas = Canvas{width, height, pixels};
    field.particles = particles;
    canvasBitmap = MemoryCanvasBitmap(canvas);
    screenWidth = width;
    screenHeight = height;
    return true;
}

// The demo's picture is top-down 0x00RRGGBB, which is a canvas pixel as it
// stands: it is drawn on the window's picture, which the start shows over,
// and only the rows turn over.
void LoadDemoPicture() {
    DrawDemoPicture(windowPicture.pixels, canvas.width, canvas.height);
    for (int32_t y = 0; y < canvas.height; ++y) {
        const uint32_t* in = WindowRow(y);
        uint32_t* out = CanvasRow(y);
        for (int32_t x = 0; x < canvas.width; ++x) out[x] = in[x];
    }
}

// RGBA bytes to blue, green, red and a fourth byte of 0, as a screen copy
// gives it.
void LoadScreenPicture() {
    for (int32_t y = 0; y < canvas.height; ++y) {
        const uint32_t* in = WindowRow(y);
        uint32_t* out = CanvasRow(y);
        for (int32_t x = 0; x < canvas.width; ++x) {
            const uint32_t v = in[x];
            out[x] = (v >> 16 & 0xFFu) | (v & 0xFF00u) | (v & 0xFFu) << 16;
        }
    }
}

void StartWebRun(uint32_t seed) {
    BuildField(field, canvas);
    scene = SceneState{};
    uint32_t random = seed;
    scene.attractorX = RandomPlace(NextRandom(random), kRandomMax, screenWidth);
    scene.attractorY = RandomPlace(NextRandom(random), kRandomMax, screenHeight);
    ForgetWebPointer();
    ForgetWebQuitRequests();
    ForgetWebLabel();
    PresentFrame(MemoryWindowDC(), nullptr);
}

uint32_t WindowPictureHash() {
    uint32_t hash = 2166136261u;
    const auto* bytes = reinterpret_cast<const unsigned char*>(windowPicture.pixels);
    const size_t count = static_cast<size_t>(windowPicture.width) * static_cast<size_t>(windowPicture.height) * 4;
    for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}
