// Points the process-wide canvas, field and screen size at a small world in
// test memory, with the scene state and the stand-in platform fresh.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "frame_controller.h"

class Controller : public ::testing::Test {
protected:
    void SetUp() override { MakeScreen(8, 6); }

    void MakeScreen(int32_t width, int32_t height) {
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0x00808080u);
        particles.assign(pixels.size(), Particle{});
        screenWidth = width;
        screenHeight = height;
        canvas = Canvas{width, height, pixels.data()};
        canvasBitmap = fake::FakeBitmap();
        field = ParticleField{particles.data(), particles.size()};
        BuildField(field, canvas);
        scene = SceneState{};
        fake::Reset();
        fake::platform.tick = 50000;  // the system has been up for a while
    }

    // Moves every particle away from home, so a homing takes many frames.
    void Scatter() {
        for (Particle& p : particles) p.x += 500;
    }

    void Frame() { RunFrame(fake::FakeWindowDC()); }

    void Frames(int count, uint32_t msEach = 0) {
        for (int i = 0; i < count; ++i) {
            Frame();
            fake::platform.tick += msEach;
        }
    }

    // The label of the last presentation, empty when none was drawn.
    static std::wstring Label() {
        return fake::platform.last.labelDrawn ? std::wstring(fake::platform.last.label) : L"";
    }

    void Click(uint32_t heldMs) {
        OnLeftButtonDown();
        fake::platform.tick += heldMs;
        OnLeftButtonUp();
    }

    std::vector<uint32_t> pixels;
    std::vector<Particle> particles;
};
