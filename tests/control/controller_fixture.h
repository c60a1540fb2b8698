// Points the process-wide canvas, field and screen size at a small world in
// test memory, with the scene state and the stand-in platform fresh.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_log.h"
#include "controller_world.h"
#include "fake_platform.h"
#include "frame_controller.h"

class Controller : public ::testing::Test {
protected:
    void SetUp() override { MakeScreen(8, 6); }

    void MakeScreen(int32_t width, int32_t height) {
        MakeControllerWorld(world, width, height);
        fake::platform.tick = 50000;  // the system has been up for a while
    }

    // Moves every particle away from home, so a homing takes many frames.
    void Scatter() {
        for (Particle& p : particles) p.x += 500;
    }

    Particle& ParticleAt(int32_t column, int32_t row) {
        return particles[static_cast<size_t>(row * screenWidth + column)];
    }

    // One frame, with the log cleared before it: afterwards it holds that frame's calls.
    void Frame(HDC target = fake::FakeWindowDC()) {
        fake::ClearLog();
        RunFrame(target);
    }

    void Frames(int count, uint32_t msEach = 0) {
        for (int i = 0; i < count; ++i) {
            Frame();
            fake::platform.tick += msEach;
        }
    }

    // The label the logged frame drew, empty when it drew none.
    static std::string Label() {
        for (const std::string& line : Log()) {
            if (line.rfind("TextOutW(", 0) != 0) continue;
            const size_t open = line.find('"');
            return line.substr(open + 1, line.find('"', open + 1) - open - 1);
        }
        return "";
    }

    void Click(uint32_t heldMs) {
        OnLeftButtonDown();
        fake::platform.tick += heldMs;
        OnLeftButtonUp();
    }

    ControllerWorld world;
    std::vector<uint32_t>& pixels = world.pixels;
    std::vector<Particle>& particles = world.particles;
};
