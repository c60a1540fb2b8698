// The worlds the benchmark measures: a synthetic desktop of a screen's size,
// flown for a fixed warm-up in one of two scenes, and the saved states every
// timed run starts from.
//
//   light  the attractor circles the centre, the button held for a quarter of
//          every turn: most particles fly off the canvas, so a frame is
//          mostly the walk over the field.
//   dense  the attractor draws a figure of eight about the centre, the same
//          size in pixels on every screen, as a hand moves the pointer. It
//          keeps on the canvas the share of the particles a real run keeps
//          there (about a third at 1920x1080, nearly all at 3840x2160), so
//          that drawing them weighs in the frame as it does for a user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"
#include "particle_field.h"

struct ScreenSize {
    int32_t width;
    int32_t height;
};

enum class Scene { kLight, kDense };

std::string SizeName(const ScreenSize& s);
const char* SceneName(Scene scene);

// The operations timed, each from the state it starts from.
enum class Operation { kFade, kFreeFrame, kHeldFrame, kHomingInFlight, kHomingSettled };

// Pixel memory that starts on a page boundary, as the canvas bitmap's does.
struct CanvasMemory {
    std::vector<uint32_t> storage;
    uint32_t* first = nullptr;
    size_t count = 0;
};

// The canvas and field being measured, and the saved states they start from.
// One at a time: at 3840x2160 a stage holds over a gigabyte.
struct Stage {
    ScreenSize size{0, 0};
    Scene scene = Scene::kLight;
    CanvasMemory pixels;
    std::vector<Particle> particles;
    Canvas canvas;
    ParticleField field;

    std::vector<uint32_t> flyingPixels;  // after the warm-up
    std::vector<Particle> flyingParticles;
    std::vector<uint32_t> homingPixels;  // a few homing frames later
    std::vector<Particle> homingParticles;
    std::vector<Particle> settledParticles;  // every particle at home
    // The attractor of the measured free and held frames.
    int32_t freeX = 0, freeY = 0;
    int32_t heldX = 0, heldY = 0;
};

extern Stage stage;

// Builds the stage of this size and scene, unless it is the one there now,
// and prints what its warm-up left: how many particles are on the canvas.
void PrepareStage(const ScreenSize& s, Scene scene);
std::string StageName();

std::vector<uint32_t> CopyOfCanvas();
// Puts back a saved field and canvas, the canvas last, so that it is in the
// cache as the frame's fade would leave it.
void Restore(const std::vector<uint32_t>& pixels, const std::vector<Particle>& particles);
void RestoreCanvas(const std::vector<uint32_t>& pixels);

// The state op starts from. The floor starts from op's canvas and from the
// field op leaves behind, so that its plots land where op's do: every kernel
// set leaves the same field, and the floor leaves it as it was, so only the
// canvas needs restoring for it. The settled homing starts from a field at
// home, which stays there.
void StartFrom(Operation op, bool forFloor);
