/*
 * Plays a session script against the page's run, one picture per call. StepScript cuts the next
 * line from the text, and RunLine splits it, looks it up in kCommands, checks its numbers and
 * calls the functions the page's own events reach. The place in the script is kept in ScriptRun,
 * but the run it drives is the module's one global run, which the size command replaces.
 */
#include "web_script.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "frame_controller.h"
#include "web_platform.h"
#include "web_run.h"

namespace {

// One line's words: the command and up to two numbers, with room to see one
// more and refuse it.
struct Words {
    const char* start[4];
    size_t length[4];
    int count;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words point into the line and are not zero-terminated, so each start needs its length. A #
// ends a word even with no blank before it: "key 27#x" gives "key" and "27".
Words Split(const char* line, size_t length) {
    Words words = {};
    size_t i = 0;
    while (i < length && words.count < 4) {
        while (i < length && IsBlank(line[i])) ++i;
        if (i == length || line[i] == '#') break;
        const size_t from = i;
        while (i < length && !IsBlank(line[i]) && line[i] != '#') ++i;
        words.start[words.count] = line + from;
        words.length[words.count] = i - from;
        ++words.count;
    }
    return words;
}

// Needs at least one word, which RunLine makes sure of. Comparing lengths first keeps memcmp
// inside the word.
bool Is(const Words& words, const char* command) {
    const size_t length = std::strlen(command);
    return words.length[0] == length && std::memcmp(words.start[0], command, length) == 0;
}

// A decimal integer from least to most inclusive; nothing else is one (no
// sign but a leading -, no spaces, no other base).
bool Number(const char* text, size_t length, int64_t least, int64_t most, int64_t& value) {
    const std::from_chars_result read = std::from_chars(text, text + length, value);
    // from_chars stops at the first character that doesn't fit, so "12x" is refused by the pointer
    // check and an overflow by ec.
    return read.ec == std::errc() && read.ptr == text + length && value >= least && value <= most;
}

// Returns false so that a caller can fail in one statement; a message too long for run.error is
// cut short.
bool Fail(ScriptRun& run, const char* why, const Words* words = nullptr) {
    if (words != nullptr && words->count > 0) {
        std::snprintf(run.error, sizeof run.error, "line %d: %s: %.*s", run.line, why,
                      static_cast<int>(words->length[0]), words->start[0]);
    } else {
        std::snprintf(run.error, sizeof run.error, "line %d: %s", run.line, why);
    }
    return false;
}

struct Command {
    const char* name;
    int numbers;
    int64_t least, most;  // of each number
};

constexpr int64_t kInt32Min = -2147483648LL, kInt32Max = 2147483647LL, kUint32Max = 4294967295LL;
// size must stay first, as RunLine knows it by its address, and no command may take more than the
// two numbers RunLine has room for.
constexpr Command kCommands[] = {
    {"size", 2, 1, 65535},
    {"attractor", 2, kInt32Min, kInt32Max},
    {"tick", 1, 0, kUint32Max},
    {"pointer", 2, kInt32Min, kInt32Max},
    {"down", 0, 0, 0},
    {"up", 0, 0, 0},
    {"key", 1, 0, 255},
    {"frames", 2, 0, kUint32Max},  // the count's own limit is checked below
    {"show", 0, 0, 0},
};
constexpr int64_t kMostFrames = 1000000;

// Runs one line; true unless it failed. shows is set when it has a picture to
// show at once (a show); a frames command leaves its frames to StepScript.
bool RunLine(ScriptRun& run, const char* line, size_t length, bool& shows) {
    const Words words = Split(line, length);
    if (words.count == 0) return true;
    const Command* command = nullptr;
    for (const Command& c : kCommands) {
        if (Is(words, c.name)) command = &c;
    }
    if (command == nullptr) return Fail(run, "not a command", &words);
    if (words.count != command->numbers + 1) return Fail(run, "the wrong count of numbers for", &words);
    int64_t a = 0, b = 0;
    int64_t* values[2] = {&a, &b};
    for (int i = 0; i < command->numbers; ++i) {
        if (!Number(words.start[i + 1], words.length[i + 1], command->least, command->most, *values[i])) {
            return Fail(run, "not a number in range for", &words);
        }
    }
    const bool sizing = command == &kCommands[0];
    // Equal means wrong either way: size with a run open, or another command with none.
    if (sizing == run.open) return Fail(run, run.open ? "size again" : "the script must start with size");
    if (sizing) {
        const auto width = run.width > 0 ? run.width : static_cast<int32_t>(a);
        const auto height = run.height > 0 ? run.height : static_cast<int32_t>(b);
        if (!OpenWebRun(width, height)) return Fail(run, "no run of that size");
        // Tick 0 gives the attractor the same random numbers in every script.
        StartWebRun(WebPicture::kDemo, 0);
        run.open = true;
    } else if (Is(words, "attractor")) {
        scene.attractorX = static_cast<int32_t>(a);
        scene.attractorY = static_cast<int32_t>(b);
    } else if (Is(words, "tick")) {
        // Only kept here: the next button, key or frame call hands it to the clock.
        run.tick = static_cast<uint32_t>(a);
    } else if (Is(words, "pointer")) {
        SetWebPointer(static_cast<int32_t>(a), static_cast<int32_t>(b));
    } else if (Is(words, "down")) {
        OnWebButtonDown(run.tick);
    } else if (Is(words, "up")) {
        OnWebButtonUp(run.tick);
    } else if (Is(words, "key")) {
        OnWebKeyDown(static_cast<uint32_t>(a), run.tick);
    } else if (Is(words, "frames")) {
        if (a > kMostFrames) return Fail(run, "not a number in range for", &words);
        // With a count of 0, StepScript goes straight on to the next line.
        run.framesLeft = static_cast<uint32_t>(a);
        run.frameStep = static_cast<uint32_t>(b);
    } else {
        shows = true;  // show
    }
    return true;
}

}  // namespace

ScriptStep StepScript(ScriptRun& run) {
    for (;;) {
        // Tested before the remaining frames, so a quit drops them, though the frame that asked
        // for it has been shown.
        if (run.open && WebQuitRequests() != 0) return kScriptEnded;  // this run's quit, not an earlier one's
        if (run.framesLeft > 0) {
            --run.framesLeft;
            // After tick 100, "frames 3 16" runs at 116, 132 and 148, one frame a call.
            run.tick += run.frameStep;
            RunWebFrame(run.tick);
            return kScriptShows;
        }
        if (run.next >= run.length) return kScriptEnded;
        const char* line = run.text + run.next;
        const void* end = std::memchr(line, '\n', run.length - run.next);
        const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - line)
                                             : run.length - run.next;
        // Steps over the newline; a last line without one leaves next at length + 1, hence the >=
        // above.
        run.next += length + 1;
        ++run.line;
        bool shows = false;
        if (!RunLine(run, line, length, shows)) return kScriptFailed;
        if (shows) return kScriptShows;
    }
}
