// The web page's run natively: the page and its native twin share this code,
// so their hashes agreeing cannot tell whether it loads a picture the right
// way up or starts a run afresh: these do.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "demo_picture.h"
#include "frame_controller.h"
#include "web_platform.h"
#include "web_run.h"

namespace {

TEST(WebPlatform, ThePointerIsUnreadableUntilSet) {
    ForgetWebRun();
    POINT point = {-1, -1};
    EXPECT_EQ(GetCursorPos(&point), 0);
    SetWebPointer(12, 34);
    ASSERT_NE(GetCursorPos(&point), 0);
    EXPECT_EQ(point.x, 12);
    EXPECT_EQ(point.y, 34);
}

class WebRun : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 40, kHeight = 20;
    void SetUp() override { ASSERT_TRUE(OpenWebRun(kWidth, kHeight)); }
    // The canvas pixel at column x of screen row y, counted from the top.
    static uint32_t& CanvasAt(int32_t x, int32_t y) {
        return canvas.pixels[static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)];
    }
    static uint32_t WindowAt(int32_t x, int32_t y) {
        return windowPicture.pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
    }
    // The recorder's desktop at the run's size, 0x00RRGGBB, rows top-down.
    static std::vector<uint32_t> DemoDesktop() {
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
        DrawDemoPicture(pixels.data(), kWidth, kHeight);
        return pixels;
    }
};

// A page's RGBA picture becomes the canvas as a screen copy would: the rows
// turned over, blue first, the fourth byte 0 whatever the alpha; at an odd
// height the middle row too, and a picture of one row.
TEST(WebRunPicture, APagesPictureBecomesTheCanvas) {
    constexpr int32_t kWidth = 3;
    for (const int32_t height : {1, 4, 5}) {
        ASSERT_TRUE(OpenWebRun(kWidth, height));
        uint32_t* in = PagePicture();
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {  // alpha 0x40, blue 0x80, green y, red x
                in[y * kWidth + x] = 0x40800000u | static_cast<uint32_t>(y + 1) << 8 | static_cast<uint32_t>(x + 1);
            }
        }
        StartWebRun(WebPicture::kPage, 0);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint32_t wanted = static_cast<uint32_t>(x + 1) << 16 | static_cast<uint32_t>(y + 1) << 8 | 0x80u;
                EXPECT_EQ(canvas.pixels[(height - 1 - y) * kWidth + x], wanted)
                    << "at (" << x << ", " << y << ") from the top of " << height << " rows";
            }
        }
    }
}

TEST_F(WebRun, TheDemoPictureIsTheRecordersDesktopRightWayUp) {
    StartWebRun(WebPicture::kDemo, 0);
    const std::vector<uint32_t> desktop = DemoDesktop();
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            ASSERT_EQ(CanvasAt(x, y), desktop[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)])
                << "at (" << x << ", " << y << ") from the top";
        }
    }
}

// Each call is timed by the moment it takes, whatever came between: a frame
// at another time between the press and its release does not make a short
// click long. A cancelled press lets go as a long one does, however short.
TEST_F(WebRun, EachCallIsTimedByItsOwnMoment) {
    constexpr uint32_t kDown = 5000;
    const struct {
        const char* what;
        uint32_t heldMs;
        bool cancelled;
        int32_t homingFrames;
        bool buttonHeld;
    } cases[] = {
        {"a click of the long press's length", kLongPressMs, false, kHomingFrames, false},
        {"a press held past it", kLongPressMs + 1, false, 1, true},
        {"a cancelled short press", 10, true, 1, true},
        {"a cancelled long press", 5 * kLongPressMs, true, 1, true},
    };
    for (const auto& c : cases) {
        StartWebRun(WebPicture::kDemo, 0);
        OnWebButtonDown(kDown);
        RunWebFrame(kDown + 100 * kLongPressMs);
        if (c.cancelled) {
            OnWebButtonCancel(kDown + c.heldMs);
        } else {
            OnWebButtonUp(kDown + c.heldMs);
        }
        EXPECT_EQ(GetTickCount(), kDown + c.heldMs) << c.what;
        EXPECT_EQ(scene.homingFrames, c.homingFrames) << c.what;
        EXPECT_EQ(scene.buttonHeld, c.buttonHeld) << c.what;
    }
    // The homing frame lets go of the cancelled press, and asks for no quit.
    RunWebFrame(kDown + 6 * kLongPressMs);
    EXPECT_FALSE(scene.buttonHeld);
    EXPECT_EQ(WebQuitRequests(), 0);
    // A cancel with no press held changes nothing.
    OnWebButtonCancel(kDown + 7 * kLongPressMs);
    EXPECT_EQ(scene.homingFrames, 0);
}

// A run starts the scene afresh: free flight, no quit asked for, the pointer
// unknown, and the picture shown.
TEST_F(WebRun, StartingARunForgetsTheLastOne) {
    scene.homingFrames = 5;
    scene.shownFps = 60;
    RequestQuit();
    SetWebPointer(1, 1);
    StartWebRun(WebPicture::kDemo, 7);
    EXPECT_EQ(scene.homingFrames, 0);
    EXPECT_EQ(scene.shownFps, 0u);
    EXPECT_EQ(WebQuitRequests(), 0);
    POINT point;
    EXPECT_EQ(GetCursorPos(&point), 0);
    EXPECT_EQ(field.count, static_cast<size_t>(kWidth * kHeight));
    // The picture, shown: red, green, blue and an opaque alpha in memory order.
    const uint32_t top = DemoDesktop()[kWidth / 2];
    EXPECT_EQ(WindowAt(kWidth / 2, 0), 0xFF000000u | (top & 0xFFu) << 16 | (top & 0xFF00u) | top >> 16);
}

// The attractor starts anywhere on the run, as the program's does: over many
// seeds it stays on it, from 0 to the size inclusive (the size itself only
// at the largest random number), and reaches both sides of both axes.
TEST_F(WebRun, TheAttractorStartsAnywhereOnTheRun) {
    int32_t least[2] = {kWidth, kHeight}, most[2] = {0, 0};
    for (uint32_t seed = 0; seed < 20000; ++seed) {
        StartWebRun(WebPicture::kDemo, seed * 2654435761u);
        const int32_t at[2] = {scene.attractorX, scene.attractorY};
        for (int axis = 0; axis < 2; ++axis) {
            least[axis] = std::min(least[axis], at[axis]);
            most[axis] = std::max(most[axis], at[axis]);
        }
    }
    EXPECT_EQ(least[0], 0);
    EXPECT_EQ(least[1], 0);
    EXPECT_GE(most[0], kWidth - 1);
    EXPECT_LE(most[0], kWidth);
    EXPECT_GE(most[1], kHeight - 1);
    EXPECT_LE(most[1], kHeight);
}

TEST(WebRunSizes, NoRunWithoutASize) {
    EXPECT_FALSE(OpenWebRun(0, 10));
    EXPECT_FALSE(OpenWebRun(10, -1));
    EXPECT_EQ(windowPicture.pixels, nullptr);
    EXPECT_EQ(canvasBitmap, nullptr);
}

}  // namespace
