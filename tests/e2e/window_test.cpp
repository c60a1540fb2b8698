// The window: over the whole screen at (0, 0), titled "Hello", with the
// frames-per-second label in its top-left corner once the particles fly.
#include "on_screen_fixture.h"

namespace {

TEST_F(OnScreen, WindowCoversTheScreenTitledHelloWithTheLabelInItsCorner) {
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

    WaitForTakeOff();
    EXPECT_TRUE(WaitForLabel(30s)) << "no label box in the top-left corner";
    QuitWithEscape();
}

}  // namespace
