// The drawing calls answered over memory, which the web page and the tests'
// stand-in share: the page and its native twin agreeing cannot tell whether
// the label is drawn or the picture turned the right way up; these do. Run
// through the stand-in, which answers with them.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "controller_world.h"
#include "fake_platform.h"
#include "frame_controller.h"
#include "memory_drawing.h"

namespace {

std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; *text != 0; ++text) out += static_cast<char>(*text);
    return out;
}

TEST(MemoryDrawing, FormatsTheLabelOfAnyInt) {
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
    WCHAR text[16];
    wsprintfW(text, L"%%d%d", 5);
    EXPECT_EQ(Narrow(text), "%d5");
}

class OnTheWindow : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 40, kHeight = 20;
    void SetUp() override {
        MakeControllerWorld(world, kWidth, kHeight);
        window.assign(static_cast<size_t>(kWidth * kHeight), 0);
        windowPicture = WindowPicture{kWidth, kHeight, window.data()};
    }
    void TearDown() override { windowPicture = WindowPicture{}; }
    // The canvas pixel at column x of screen row y, counted from the top.
    uint32_t& CanvasAt(int32_t x, int32_t y) {
        return world.pixels[static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)];
    }
    uint32_t WindowAt(int32_t x, int32_t y) const {
        return window[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
    }
    ControllerWorld world;
    std::vector<uint32_t> window;
};

// Blue, green, red, unshown in the canvas; red, green, blue, 255 on the
// window, and the canvas's bottom row is the window's last.
TEST_F(OnTheWindow, PresentingTurnsTheRowsAndTheBytes) {
    CanvasAt(0, 0) = 0x7F112233;                     // top-left: red 11, green 22, blue 33
    CanvasAt(kWidth - 1, kHeight - 1) = 0x00ABCDEF;  // bottom-right
    CanvasAt(1, 0) = 0;
    PresentFrame(fake::FakeWindowDC(), nullptr);
    EXPECT_EQ(WindowAt(0, 0), 0xFF332211u);
    EXPECT_EQ(WindowAt(kWidth - 1, kHeight - 1), 0xFFEFCDABu);
    EXPECT_EQ(WindowAt(1, 0), 0xFF000000u);
    EXPECT_EQ(WindowAt(2, 0), 0xFF808080u);
    EXPECT_EQ(LiveMemoryDCs(), 0);
}

// The label sits in the top-left corner, black on white cells, as many as it
// has characters; "1" inks the middle column of its glyph.
TEST_F(OnTheWindow, TheLabelIsDrawnIntoTheCanvasTopLeft) {
    PresentFrame(fake::FakeWindowDC(), L"11");
    EXPECT_EQ(CanvasAt(0, 0), 0x00FFFFFFu);  // paper
    EXPECT_EQ(CanvasAt(2 * kLabelCellWidth - 1, kLabelCellHeight - 1), 0x00FFFFFFu);
    EXPECT_EQ(CanvasAt(2 * kLabelCellWidth, 0), kGrey);  // past the last cell
    EXPECT_EQ(CanvasAt(0, kLabelCellHeight), kGrey);     // below the cells
    // The glyph's column 2 is inked from its top row to its bottom one.
    for (int cell = 0; cell < 2; ++cell) {
        const int32_t x = cell * kLabelCellWidth + 2 + 2 * 2;
        EXPECT_EQ(CanvasAt(x, 2), 0x00000000u) << "cell " << cell;
        EXPECT_EQ(CanvasAt(x, 2 + 2 * 6 + 1), 0x00000000u) << "cell " << cell;
        EXPECT_EQ(CanvasAt(x + 2, 2), 0x00FFFFFFu) << "cell " << cell;
    }
    EXPECT_EQ(WindowAt(0, 0), 0xFFFFFFFFu);  // and the window shows it
}

// The glyphs as they must look, drawn here from the font's own grid (five
// columns, seven rows, a glyph pixel 2 x 2 canvas pixels, one glyph pixel in
// from the cell's top-left corner), so that a glyph turned, shifted or
// mirrored in the drawing shows.
TEST_F(OnTheWindow, GlyphsLightTheCellsOfTheirDrawing) {
    const struct {
        const WCHAR* text;
        const char* rows[7];
    } cases[] = {
        {L"F", {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
        {L"P", {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {L"7", {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {L"4", {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    };
    for (const auto& c : cases) {
        PresentFrame(fake::FakeWindowDC(), c.text);
        std::string drawn, wanted;
        for (int32_t y = 0; y < kLabelCellHeight; ++y) {
            for (int32_t x = 0; x < kLabelCellWidth; ++x) {
                drawn += CanvasAt(x, y) == 0 ? '#' : '.';
                const int gx = x / 2 - 1, gy = y / 2 - 1;
                const bool inked = gx >= 0 && gx < 5 && gy >= 0 && gy < 7 && c.rows[gy][gx] == '#';
                wanted += inked ? '#' : '.';
            }
            drawn += '\n';
            wanted += '\n';
        }
        EXPECT_EQ(drawn, wanted) << Narrow(c.text);
    }
}

// The one copy the controller makes is the whole canvas at the origin; any
// other, or onto a window picture of another size, is refused and copies
// nothing. So is a second memory DC while the first is held, and text on a DC
// that holds no canvas.
TEST_F(OnTheWindow, AnythingButTheWholeCanvasIsRefused) {
    HDC memory = CreateCompatibleDC(fake::FakeWindowDC());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(CreateCompatibleDC(fake::FakeWindowDC()), nullptr);
    EXPECT_EQ(TextOutW(memory, 0, 0, L"1", 1), 0);
    EXPECT_EQ(SelectObject(memory, canvasBitmap), MemoryStockObject());
    const struct {
        const char* what;
        int x, y, width, height, sourceX, sourceY;
        DWORD rop;
    } cases[] = {
        {"moved on the window", 1, 0, kWidth, kHeight, 0, 0, SRCCOPY},
        {"from inside the canvas", 0, 0, kWidth, kHeight, 0, 1, SRCCOPY},
        {"narrower", 0, 0, kWidth - 1, kHeight, 0, 0, SRCCOPY},
        {"taller", 0, 0, kWidth, kHeight + 1, 0, 0, SRCCOPY},
        {"another operation", 0, 0, kWidth, kHeight, 0, 0, 0x00EE0086},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BitBlt(fake::FakeWindowDC(), c.x, c.y, c.width, c.height, memory, c.sourceX,
                         c.sourceY, c.rop),
                  0)
            << c.what;
    }
    EXPECT_EQ(BitBlt(memory, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY), 0) << "onto itself";
    // A window picture of another size, narrower, wider, shorter or taller,
    // gets nothing: a copy into it would run past its rows or leave some.
    for (const auto& [width, height] : {std::pair{kWidth - 1, kHeight}, std::pair{kWidth + 1, kHeight},
                                        std::pair{kWidth, kHeight - 1}, std::pair{kWidth, kHeight + 1}}) {
        windowPicture.width = width;
        windowPicture.height = height;
        EXPECT_EQ(BitBlt(fake::FakeWindowDC(), 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY), 0)
            << "a window of " << width << " x " << height;
    }
    EXPECT_EQ(window, std::vector<uint32_t>(window.size(), 0u));
    windowPicture.width = kWidth;
    windowPicture.height = kHeight;
    EXPECT_EQ(BitBlt(fake::FakeWindowDC(), 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(WindowAt(kWidth - 1, kHeight - 1), 0xFF808080u);
    EXPECT_EQ(DeleteDC(memory), 1);
    EXPECT_EQ(DeleteDC(memory), 0);
    EXPECT_NE(CreateCompatibleDC(fake::FakeWindowDC()), nullptr);
}

}  // namespace
