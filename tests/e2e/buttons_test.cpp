// Presses and what they do: a long press ends in free flight, a double click
// starts a homing and cancels it again, and the second press of a double
// click is no press of the program's, however long it is held.
#include <X11/keysym.h>

#include "on_screen_fixture.h"

namespace {

// Well past the long-press threshold of a second, however late the press and
// the release are handled.
constexpr auto kLongPress = 2500ms;

TEST_F(OnScreen, LongPressEndsInFreeFlightAndTheProgramRunsOn) {
    StartVantrel();
    FlyForASecond();
    PressLeftButton(display);
    const auto pressed = std::chrono::steady_clock::now();
    // Held, the particles gather under the pointer: the rows run the right way
    // up and the pointer is read where it is. Gathered, they light every pixel
    // close under it; the point opposite may still be crossed for long by a
    // cloud of the particles that flew far before the press (a fast machine
    // flies many frames first), but never so densely. Shot after shot for half
    // a second, so that no passing swarm can pass for it.
    int shotsInARow = 0;
    EXPECT_TRUE(WaitUntil(20s, [&] {
        const Picture shot = Shot();
        const bool gathered = LitShare(shot, FlightX(), FlightY(), 6) > 0.99 &&
                              LitShare(shot, FlightX(), height - FlightY(), 6) < 0.95;
        shotsInARow = gathered ? shotsInARow + 1 : 0;
        return shotsInARow == 10;
    }, 50ms)) << "the particles did not gather under the pointer";
    std::this_thread::sleep_until(pressed + kLongPress);
    ReleaseLeftButton(display);
    ExpectStillFlying(3s);
    QuitWithEscape();
}

TEST_F(OnScreen, DoubleClickTogglesTheHomingTwiceAndTheProgramRunsOn) {
    StartVantrel();
    FlyForASecond();
    // The second press arrives as a double click, which the program leaves
    // to the system; its release cancels the homing the first one started.
    // All four come at once, so no frame can end that homing in between,
    // however fast the machine.
    DoubleClickLeftButton(display);
    ExpectStillFlying(3s);
    QuitWithEscape();
}

TEST_F(OnScreen, HeldSecondPressOfADoubleClickEndsInAShortClick) {
    StartVantrel();
    FlyForASecond();
    // The key starts a homing and the click cancels it; the press right after
    // is the second of a double click, which the program leaves to the
    // system. Nothing is held then, so its release, long after, is a short
    // click: it starts a homing that re-forms the picture and ends vantrel.
    // As a press it would be long, and vantrel would fly on.
    PressKey(display, XK_a);
    ReleaseKey(display, XK_a);
    PressLeftButton(display);
    ReleaseLeftButton(display);
    PressLeftButton(display);
    const auto pressed = std::chrono::steady_clock::now();
    ExpectStillFlying(1s);
    std::this_thread::sleep_until(pressed + kLongPress);
    ReleaseLeftButton(display);
    const Ending ending = WatchTheEnd();

    ASSERT_TRUE(ending.exitPass) << "vantrel did not end: the release was a long press";
    EXPECT_EQ(ending.exitCode, 0);
    ExpectReformed(ending);
}

}  // namespace
