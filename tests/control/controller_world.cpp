/*
 * Builds the test world in two vectors and points the globals into their buffers, so the world
 * must outlive every use and its vectors must not be resized.
 */
#include "controller_world.h"

#include "fake_platform.h"

void MakeControllerWorld(ControllerWorld& world, int32_t width, int32_t height) {
    world.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kGrey);
    world.particles.assign(world.pixels.size(), Particle{});
    screenWidth = width;
    screenHeight = height;
    canvas = Canvas{width, height, world.pixels.data()};
    canvasBitmap = fake::FakeBitmap();
    field = ParticleField{world.particles.data(), world.particles.size()};
    BuildField(field, canvas);
    scene = SceneState{};
    fake::Reset();
}
