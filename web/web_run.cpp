#include "web_run.h"

#include <cstddef>
#include <cstdlib>

#include "demo_picture.h"
#include "frame_controller.h"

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

// RGBA bytes, as a 32-bit word, to blue, green, red and a fourth byte of 0,
// as a screen copy gives them.
uint32_t FromRgba(uint32_t v) { return (v >> 16 & 0xFFu) | (v & 0xFF00u) | (v & 0xFFu) << 16; }

// A top-down picture in the canvas's pixels turned into the canvas, whose
// rows go up: row y and row height - 1 - y trade places (a middle row stays),
// each pixel turned from RGBA on the way when rgba is set.
void TurnIntoCanvas(bool rgba) {
    const auto width = static_cast<size_t>(canvas.width);
    for (int32_t top = 0, bottom = canvas.height - 1; top <= bottom; ++top, --bottom) {
        uint32_t* a = canvas.pixels + static_cast<size_t>(top) * width;
        uint32_t* b = canvas.pixels + static_cast<size_t>(bottom) * width;
        for (size_t x = 0; x < width; ++x) {
            const uint32_t above = a[x], below = b[x];
            a[x] = rgba ? FromRgba(below) : below;
            b[x] = rgba ? FromRgba(above) : above;
        }
    }
}

}  // namespace

bool OpenWebRun(int32_t width, int32_t height) {
    CloseWebRun();
    if (width <= 0 || height <= 0) return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (!FieldFits(count)) return false;
    windowPicture = WindowPicture{width, height, static_cast<uint32_t*>(Claim(count, sizeof(uint32_t)))};
    canvas = Canvas{width, height, static_cast<uint32_t*>(Claim(count, sizeof(uint32_t)))};
    field.particles = static_cast<Particle*>(Claim(count, sizeof(Particle)));
    if (windowPicture.pixels == nullptr || canvas.pixels == nullptr || field.particles == nullptr) {
        CloseWebRun();
        return false;
    }
    canvasBitmap = MemoryCanvasBitmap(canvas);
    screenWidth = width;
    screenHeight = height;
    return true;
}

uint32_t* PagePicture() { return canvas.pixels; }
const WindowPicture* WebWindowPicture() { return &windowPicture; }

// The demo's picture is top-down 0x00RRGGBB, which is a canvas pixel as it
// stands: only the rows turn over.
void StartWebRun(WebPicture picture, uint32_t tick) {
    SetWebTick(tick);
    if (picture == WebPicture::kDemo) DrawDemoPicture(canvas.pixels, canvas.width, canvas.height);
    TurnIntoCanvas(picture == WebPicture::kPage);
    BuildField(field, canvas);
    scene = SceneState{};
    uint32_t random = tick;
    scene.attractorX = RandomPlace(NextRandom(random), kRandomMax, screenWidth);
    scene.attractorY = RandomPlace(NextRandom(random), kRandomMax, screenHeight);
    ForgetWebRun();
    PresentFrame(MemoryWindowDC(), nullptr);
}

void RunWebFrame(uint32_t tick) {
    SetWebTick(tick);
    RunFrame(MemoryWindowDC());
}

void OnWebKeyDown(uint32_t key, uint32_t tick) {
    SetWebTick(tick);
    OnKeyDown(key);
}

void OnWebButtonDown(uint32_t tick) {
    SetWebTick(tick);
    OnLeftButtonDown();
}

void OnWebButtonUp(uint32_t tick) {
    SetWebTick(tick);
    OnLeftButtonUp();
}

// The controller's long press, whose release takes one homing frame.
void OnWebButtonCancel(uint32_t tick) {
    SetWebTick(tick);
    if (scene.buttonHeld) scene.homingFrames = 1;
}

uint32_t WindowPictureHash() {
    uint32_t hash = 2166136261u;
    const auto* bytes = reinterpret_cast<const unsigned char*>(windowPicture.pixels);
    const size_t count = static_cast<size_t>(windowPicture.width) * static_cast<size_t>(windowPicture.height) * 4;
    for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}
