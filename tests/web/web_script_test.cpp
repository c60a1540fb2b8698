// The session scripts' one grammar (web_script.h), which the page's tests and
// its native twin both run: what a script may say, and what is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "frame_controller.h"
#include "web_platform.h"
#include "web_script.h"

namespace {

struct Outcome {
    int shown = 0;  // pictures shown before it ended or failed
    bool failed = false;
    std::string error;
};

Outcome RunScript(const std::string& text) {
    ScriptRun run;
    run.text = text.data();
    run.length = text.size();
    Outcome outcome;
    ScriptStep step = kScriptShows;
    while ((step = StepScript(run)) == kScriptShows) ++outcome.shown;
    outcome.failed = step == kScriptFailed;
    outcome.error = run.error;
    return outcome;
}

TEST(SessionScripts, RefuseAnythingButTheirGrammar) {
    const struct {
        const char* script;
        const char* error;  // empty: accepted
    } cases[] = {
        {"size 8 4\nframes 2 16\n", ""},
        {"  size 8 4  # a comment\n\n# only a comment\n\tshow\r\n", ""},
        {"size 8 4\ntick 4294967295\nframes 1 4294967295\nattractor -2147483648 2147483647\n", ""},
        {"size 8 4\ntick 010\n", ""},
        {"size 8 4\nframes 10 16 extra\n", "line 2: the wrong count of numbers for: frames"},
        {"size 8 4\nframes 10\n", "line 2: the wrong count of numbers for: frames"},
        {"size 8 4\nshow 1\n", "line 2: the wrong count of numbers for: show"},
        {"size 8 4\ntick 0x10\n", "line 2: not a number in range for: tick"},
        {"size 8 4\ntick 16ms\n", "line 2: not a number in range for: tick"},
        {"size 8 4\ntick +16\n", "line 2: not a number in range for: tick"},
        {"size 8 4\ntick -1\n", "line 2: not a number in range for: tick"},
        {"size 8 4\ntick 4294967296\n", "line 2: not a number in range for: tick"},
        {"size 8 4\npointer 2147483648 0\n", "line 2: not a number in range for: pointer"},
        {"size 8 4\nkey 256\n", "line 2: not a number in range for: key"},
        {"size 8 4\nframes 1000001 16\n", "line 2: not a number in range for: frames"},
        {"size 8 4\nframes - 16\n", "line 2: not a number in range for: frames"},
        {"size 0 4\n", "line 1: not a number in range for: size"},
        {"size 8 4\nsize 8 4\n", "line 2: size again"},
        {"show\n", "line 1: the script must start with size"},
        {"size 8 4\nfly 3\n", "line 2: not a command: fly"},
        {"size 8 4\nFrames 1 16\n", "line 2: not a command: Frames"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunScript(c.script);
        EXPECT_EQ(outcome.failed, c.error[0] != '\0') << c.script;
        EXPECT_EQ(outcome.error, c.error) << c.script;
    }
}

// Each frame and each show is a picture; a frame runs with the clock moved
// on by the step first, and the script stops at the frame that asks to quit.
TEST(SessionScripts, ShowAPictureAtEveryFrameAndStopAtTheQuit) {
    EXPECT_EQ(RunScript("size 8 4\nshow\nframes 3 16\nframes 0 16\nshow\n").shown, 5);
    EXPECT_EQ(RunScript("size 8 4\ntick 4294967290\nframes 2 5\n").shown, 2);
    EXPECT_EQ(GetTickCount(), 4u);  // wrapped: 4294967290 + 10
    const Outcome escaped = RunScript("size 8 4\nframes 2 16\nkey 27\nframes 5 16\nshow\n");
    EXPECT_FALSE(escaped.failed);
    EXPECT_EQ(escaped.shown, 2);
    EXPECT_NE(WebQuitRequests(), 0);
}

// The browser tests' scripts run here as they do in the page.
TEST(SessionScripts, TheBrowserTestsScriptsRunToTheirEnd) {
    for (const char* name : {"free-flight", "held-pull", "homing-cancel"}) {
        std::ifstream file(std::string(VANTREL_WEB_SESSIONS) + "/" + name + ".txt");
        ASSERT_TRUE(file) << name;
        std::stringstream text;
        text << file.rdbuf();
        const Outcome outcome = RunScript(text.str());
        EXPECT_FALSE(outcome.failed) << name << ": " << outcome.error;
        EXPECT_GT(outcome.shown, 100) << name;
    }
}

}  // namespace
