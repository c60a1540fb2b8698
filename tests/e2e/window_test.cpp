// The window: a topmost borderless popup over the whole screen at (0, 0),
// titled "Hello", of the class "VantrelClass", which takes double clicks, with the
// frames-per-second label in its top-left corner once the particles fly.
#include <algorithm>

#include "on_screen_fixture.h"
#include "x_properties.h"

namespace {

// The styles as the system spells them; it adds WS_CLIPSIBLINGS to every
// top-level window itself.
constexpr uint64_t kPopup = 0x80000000, kVisible = 0x10000000, kClipSiblings = 0x04000000;
constexpr uint64_t kTopmost = 0x00000008;
constexpr uint64_t kVerticalRedraw = 0x0001, kHorizontalRedraw = 0x0002, kDoubleClicks = 0x0008;

TEST_F(OnScreen, WindowIsATopmostPopupOverTheWholeScreenTitledHelloWithTheLabelInItsCorner) {
    // The command line is not read: arguments change nothing.
    StartVantrel({"/s", "--ignored", "1"});
    const std::optional<TopWindow> cover = Cover();
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->x, 0);
    EXPECT_EQ(cover->y, 0);
    EXPECT_EQ(cover->width, width);
    EXPECT_EQ(cover->height, height);
    EXPECT_EQ(cover->name, "Hello");
    EXPECT_EQ(ViewableTopWindows(display).back().id, cover->id) << "it is the topmost window";
    // The newest window is on top anyway; what makes it stay there is its
    // extended style, which Wine passes on to the X server.
    const std::vector<std::string> states = AtomListProperty(display, cover->id, "_NET_WM_STATE");
    std::string stateList;
    for (const std::string& state : states) stateList += " " + state;
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end())
        << "the X window is not asked to stay above the others; its states:" << stateList;

    // The names are stated here, not taken from the harness, which has them
    // from the program.
    const CoverFacts facts = ReadCoverFacts("VantrelClass");
    ASSERT_TRUE(facts.found) << "no window of class VantrelClass, or the cover probe failed";
    EXPECT_EQ(facts.className, "VantrelClass");
    EXPECT_EQ(facts.title, "Hello");
    EXPECT_EQ(facts.style & ~kClipSiblings, kPopup | kVisible) << std::hex << facts.style;
    EXPECT_EQ(facts.exStyle, kTopmost) << std::hex << facts.exStyle;
    EXPECT_EQ(facts.classStyle, kVerticalRedraw | kHorizontalRedraw | kDoubleClicks)
        << std::hex << facts.classStyle;

    WaitForTakeOff();
    EXPECT_TRUE(WaitForLabel(30s)) << "no label box in the top-left corner";
    QuitWithEscape();
}

}  // namespace
