// The ways vantrel ends: a key or a short click re-forms the picture first,
// Escape ends it at once. Either way the foreground goes back, the window
// goes, and the process ends with code 0, in that order.
#include <X11/keysym.h>

#include <algorithm>

#include "on_screen_fixture.h"

namespace {

// A key or a short click: the same ending, asked for two ways.
struct QuitRequest {
    const char* name;
    void (*ask)(XDisplay* display);
};

void PrintTo(const QuitRequest& request, std::ostream* out) { *out << request.name; }

void TapA(XDisplay* display) { TapKey(display, XK_a); }

void ShortClick(XDisplay* display) {
    PressLeftButton(display);
    std::this_thread::sleep_for(30ms);
    ReleaseLeftButton(display);
}

class QuitByRequest : public OnScreen, public ::testing::WithParamInterface<QuitRequest> {};

TEST_P(QuitByRequest, ReformsThePictureHandsBackTheForegroundAndEnds) {
    StartProbe();
    StartVantrel();
    FlyForASecond();
    GetParam().ask(display);
    const Ending ending = WatchTheEnd();

    ASSERT_TRUE(ending.exitPass) << "vantrel did not end";
    EXPECT_EQ(ending.exitCode, 0);
    ExpectReformed(ending);
    ASSERT_TRUE(ending.mostlyReformedPass);
    ExpectWindowGoneBeforeTheEnd(ending);
    EXPECT_LT(*ending.mostlyReformedPass, *ending.windowGonePass);

    // The probe saw vantrel take the foreground, then get it back while the
    // window was still up, and only then the window go.
    const std::vector<ProbeReport> reports = ProbeReports();
    const auto tookIt = std::find_if(reports.begin(), reports.end(),
                                     [](const ProbeReport& r) { return r.foreground == "vantrel"; });
    ASSERT_NE(tookIt, reports.end()) << "vantrel never had the foreground";
    const auto gaveBack = std::find_if(tookIt, reports.end(),
                                       [](const ProbeReport& r) { return r.foreground == "probe"; });
    ASSERT_NE(gaveBack, reports.end()) << "the foreground never came back to the probe";
    // The window goes 300 ms after the foreground: a probe that looked
    // within that time and saw both change has caught them out of order.
    if (gaveBack->cover != "shown") {
        EXPECT_GE(gaveBack->at - gaveBack->previous, kLeastExitPause.count())
            << "the foreground came back only as the window went (" << gaveBack->cover << ")";
    }
    EXPECT_TRUE(std::all_of(gaveBack, reports.end(),
                            [](const ProbeReport& r) { return r.foreground == "probe"; }));
    EXPECT_EQ(reports.back().cover, "absent");
}

INSTANTIATE_TEST_SUITE_P(KeyOrShortClick, QuitByRequest,
                         ::testing::Values(QuitRequest{"Key", TapA},
                                           QuitRequest{"ShortClick", ShortClick}),
                         [](const ::testing::TestParamInfo<QuitRequest>& request) {
                             return std::string(request.param.name);
                         });

TEST_F(OnScreen, EscapeEndsAtOnceWithoutReformingThePicture) {
    StartVantrel();
    FlyForASecond();
    TapKey(display, XK_Escape);
    const Ending ending = WatchTheEnd();

    ASSERT_TRUE(ending.exitPass) << "vantrel did not end";
    EXPECT_EQ(ending.exitCode, 0);
    EXPECT_GT(ending.screenshotsWhileUp, 0);
    EXPECT_FALSE(ending.mostlyReformedPass)
        << "the picture came back: a homing ran (closest " << ending.closestToDesktop << ")";
    ExpectWindowGoneBeforeTheEnd(ending);
}

}  // namespace
