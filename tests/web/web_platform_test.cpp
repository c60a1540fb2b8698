// The platform layer over memory, natively. The page and its native twin
// share this layer, so their hashes agreeing cannot tell whether it draws the
// label or turns the picture the right way: these do.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "frame_controller.h"
#include "web_platform.h"
#include "web_run.h"

namespace {

std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; *text != 0; ++text) out += static_cast<char>(*text);
    return out;
}

TEST(WebPlatform, FormatsTheLabelOfAnyInt) {
    const struct {
        int value;
        const char* label;
    } cases[] = {{0, "0FPS"}, {7, "7FPS"}, {63, "63FPS"}, {1000, "1000FPS"}, {-5, "-5FPS"},
                 {INT_MAX, "2147483647FPS"}, {INT_MIN, "-2147483648FPS"}};
    for (const auto& c : cases) {
        WCHAR text[16];
        const int length = wsprintfW(text, L"%dFPS", c.value);
        EXPECT_EQ(Narrow(text), c.label);
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.label)));
        EXPECT_EQ(lstrlenW(text), length);
    }
}

TEST(WebPlatform, ThePointerIsUnreadableUntilSet) {
    ForgetWebPointer();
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
    uint32_t& CanvasAt(int32_t x, int32_t y) {
        return canvas.pixels[static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)];
    }
    uint32_t WindowAt(int32_t x, int32_t y) {
        return webScreen.pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
    }
};

// Blue, green, red, unshown in the canvas; red, green, blue, 255 on the
// window, and the canvas's bottom row is the window's last.
TEST_F(WebRun, PresentingTurnsTheRowsAndTheBytes) {
    CanvasAt(0, 0) = 0x7F112233;            // top-left: red 11, green 22, blue 33
    CanvasAt(kWidth - 1, kHeight - 1) = 0x00ABCDEF;  // bottom-right
    PresentFrame(WebWindowDC(), nullptr);
    EXPECT_EQ(WindowAt(0, 0), 0xFF332211u);
    EXPECT_EQ(WindowAt(kWidth - 1, kHeight - 1), 0xFFEFCDABu);
    EXPECT_EQ(WindowAt(1, 0), 0xFF000000u);
}

// A page's RGBA picture becomes the canvas as a screen copy would: the rows
// turned over, blue first, the fourth byte 0 whatever the alpha.
TEST_F(WebRun, APagesPictureBecomesTheCanvas) {
    webScreen.pixels[0] = 0x80332211;  // top-left, alpha 0x80
    webScreen.pixels[static_cast<size_t>(kHeight - 1) * kWidth] = 0xFF0000FF;  // bottom-left, red
    LoadScreenPicture();
    EXPECT_EQ(CanvasAt(0, 0), 0x00112233u);
    EXPECT_EQ(canvas.pixels[0], 0x00FF0000u);
}

TEST_F(WebRun, TheDemoPictureIsTheRecordersDesktopRightWayUp) {
    LoadDemoPicture();
    // The taskbar runs along the bottom, the sky along the top.
    EXPECT_EQ(CanvasAt(kWidth / 2, kHeight - 1), 0x1a1d2eu);
    EXPECT_EQ(CanvasAt(kWidth / 2, 0), 0x1b1f4bu);
}

// The label sits in the top-left corner, black on white cells, as many as it
// has characters; "1" inks the middle column of its glyph.
TEST_F(WebRun, TheLabelIsDrawnIntoTheCanvasTopLeft) {
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) CanvasAt(x, y) = 0x00445566;
    }
    PresentFrame(WebWindowDC(), L"11");
    EXPECT_EQ(CanvasAt(0, 0), 0x00FFFFFFu);  // paper
    EXPECT_EQ(CanvasAt(2 * kLabelCellWidth - 1, kLabelCellHeight - 1), 0x00FFFFFFu);
    EXPECT_EQ(CanvasAt(2 * kLabelCellWidth, 0), 0x00445566u);  // past the last cell
    EXPECT_EQ(CanvasAt(0, kLabelCellHeight), 0x00445566u);     // below the cells
    // The glyph's column 2 is inked from its top row to its bottom one.
    for (int cell = 0; cell < 2; ++cell) {
        const int32_t x = cell * kLabelCellWidth + 2 + 2 * 2;
        EXPECT_EQ(CanvasAt(x, 2), 0x00000000u) << "cell " << cell;
        EXPECT_EQ(CanvasAt(x, 2 + 2 * 6 + 1), 0x00000000u) << "cell " << cell;
    }
    EXPECT_EQ(WindowAt(0, 0), 0xFFFFFFFFu);  // and the window shows it
}

// A run starts the scene afresh: free flight, the attractor where it was put,
// no quit asked for, and the pointer unknown.
TEST_F(WebRun, StartingARunForgetsTheLastOne) {
    LoadDemoPicture();
    scene.homingFrames = 5;
    scene.shownFps = 60;
    RequestQuit();
    SetWebPointer(1, 1);
    StartWebRun(7, 9);
    EXPECT_EQ(scene.homingFrames, 0);
    EXPECT_EQ(scene.shownFps, 0u);
    EXPECT_EQ(scene.attractorX, 7);
    EXPECT_EQ(scene.attractorY, 9);
    EXPECT_EQ(WebQuitRequests(), 0);
    POINT point;
    EXPECT_EQ(GetCursorPos(&point), 0);
    EXPECT_EQ(field.count, static_cast<size_t>(kWidth * kHeight));
    EXPECT_EQ(WindowAt(kWidth / 2, 0), 0xFF4b1f1bu);  // the picture, shown
}

TEST(WebRunSizes, NoRunWithoutASize) {
    EXPECT_FALSE(OpenWebRun(0, 10));
    EXPECT_FALSE(OpenWebRun(10, -1));
    EXPECT_EQ(webScreen.pixels, nullptr);
    EXPECT_EQ(canvasBitmap, nullptr);
}

}  // namespace
