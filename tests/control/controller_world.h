// A small world for the frame controller in test memory: the process-wide
// canvas, field and screen size point at it, every pixel the one grey, every
// particle at home, and the scene state and the stand-in platform fresh.
#pragma once

#include <cstdint>
#include <vector>

#include "frame_controller.h"

constexpr uint32_t kGrey = 0x00808080u;          // every pixel of the captured picture
constexpr uint32_t kGreyFadedOnce = 0x00707070u;  // 128 -> 16 + 32 + 64 = 112

struct ControllerWorld {
    std::vector<uint32_t> pixels;
    std::vector<Particle> particles;
};

void MakeControllerWorld(ControllerWorld& world, int32_t width, int32_t height);
