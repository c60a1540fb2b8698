// Runs the shell against the stand-in: a screen of 8 x 6 pixels whose pixel
// (x, y), y from the top, is 0x00A0yyxx, and the process-wide objects fresh.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_log.h"
#include "fake_window_system.h"
#include "shell.h"

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetTheProgram();
        fake::ResetWindowSystem();
        fake::platform.tick = 50000;
    }

    void TearDown() override {
        ForgetTheProgram();
        fake::ResetWindowSystem();  // frees the field
    }

    static void ForgetTheProgram() {
        scene = SceneState{};
        canvas = Canvas{};
        canvasBitmap = nullptr;
        field = ParticleField{};
        screenWidth = 0;
        screenHeight = 0;
        previousForeground = nullptr;
    }

    // The whole program, from its entry to its exit code.
    static int Run(LPSTR commandLine = nullptr, int showMode = 0) {
        return WinMain(fake::FakeInstance(), nullptr, commandLine, showMode);
    }

    // The lines that start with one of the prefixes, in order.
    static std::vector<std::string> Only(const std::vector<std::string>& lines,
                                         const std::vector<std::string>& prefixes) {
        std::vector<std::string> kept;
        for (const std::string& line : lines) {
            for (const std::string& prefix : prefixes) {
                if (line.rfind(prefix, 0) == 0) {
                    kept.push_back(line);
                    break;
                }
            }
        }
        return kept;
    }

    // The lines from the first that starts with prefix to the end.
    static std::vector<std::string> LogFrom(const std::string& prefix) {
        const std::vector<std::string> all = Log();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].rfind(prefix, 0) == 0) return {all.begin() + static_cast<long>(i), all.end()};
        }
        return {};
    }

    // The lines before the first that starts with prefix.
    static std::vector<std::string> LogBefore(const std::string& prefix) {
        const std::vector<std::string> all = Log();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].rfind(prefix, 0) == 0) return {all.begin(), all.begin() + static_cast<long>(i)};
        }
        return all;
    }

    static const Particle& ParticleAt(int32_t column, int32_t row) {
        return field.particles[row * screenWidth + column];
    }
};
