#include "web_run.h"

#include <cstdlib>

#include "demo.h"
#include "frame_controller.h"
#include "web_platform.h"

namespace {

void CloseWebRun() {
    std::free(webScreen.pixels);
    std::free(canvas.pixels);
    std::free(field.particles);
    webScreen = WebScreen{};
    canvas = Canvas{};
    field = ParticleField{};
    canvasBitmap = nullptr;
    screenWidth = screenHeight = 0;
}

}  // namespace

bool OpenWebRun(int32_t width, int32_t height) {
    CloseWebRun();
    if (width <= 0 || height <= 0) return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto* screen = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
    auto* pixels = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
    auto* particles = static_cast<Particle*>(std::calloc(count, sizeof(Particle)));
    if (screen == nullptr || pixels == nullptr || particles == nullptr) {
        std::free(screen);
        std::free(pixels);
        std::free(particles);
        return false;
    }
    webScreen = WebScreen{width, height, screen};
    canvas = Canvas{width, height, pixels};
    field.particles = particles;
    canvasBitmap = WebCanvasBitmap();
    screenWidth = width;
    screenHeight = height;
    return true;
}

// The demo's picture is top-down 0x00RRGGBB, which is a canvas pixel as it
// stands: only the rows turn over.
void LoadDemoPicture() {
    const Picture picture = MakeDemoPicture(canvas.width, canvas.height);
    for (int32_t y = 0; y < canvas.height; ++y) {
        uint32_t* row = canvas.pixels + static_cast<size_t>(canvas.height - 1 - y) *
                                            static_cast<size_t>(canvas.width);
        for (int32_t x = 0; x < canvas.width; ++x) row[x] = PixelAt(picture, x, y);
    }
}

// RGBA bytes to blue, green, red and a fourth byte of 0, as a screen copy
// gives it.
void LoadScreenPicture() {
    for (int32_t y = 0; y < canvas.height; ++y) {
        const uint32_t* in = webScreen.pixels + static_cast<size_t>(y) * static_cast<size_t>(webScreen.width);
        uint32_t* out = canvas.pixels + static_cast<size_t>(canvas.height - 1 - y) *
                                            static_cast<size_t>(canvas.width);
        for (int32_t x = 0; x < canvas.width; ++x) {
            const uint32_t v = in[x];
            out[x] = (v >> 16 & 0xFFu) | (v & 0xFF00u) | (v & 0xFFu) << 16;
        }
    }
}

void StartWebRun(int32_t attractorX, int32_t attractorY) {
    BuildField(field, canvas);
    scene = SceneState{};
    scene.attractorX = attractorX;
    scene.attractorY = attractorY;
    ForgetWebPointer();
    ForgetWebQuitRequests();
    ForgetWebLabel();
    PresentFrame(WebWindowDC(), nullptr);
}

uint32_t WebScreenHash() {
    uint32_t hash = 2166136261u;
    const auto* bytes = reinterpret_cast<const unsigned char*>(webScreen.pixels);
    const size_t count = static_cast<size_t>(webScreen.width) * static_cast<size_t>(webScreen.height) * 4;
    for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}
