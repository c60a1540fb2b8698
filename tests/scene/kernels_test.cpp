// Every set of kernels this processor can run must leave the same canvas, the
// same field and the same all-home answer as the reference, after every frame,
// on worlds made to reach the corners of the arithmetic: odd sizes and counts
// that leave a partial group of lanes, many particles on few pixels, values
// next to INT32_MIN and INT32_MAX, and pulls on both sides of the 2^24 limit
// up to which single precision divides exactly. Each set runs under every
// rounding mode, with the exceptions masked and unmasked, as code loaded into
// the process may leave them, and must give the caller's state back.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <csetjmp>
#include <csignal>
#endif
#endif

#include "reference_kernels.h"
#include "kernel_suite.h"

namespace {

// The public steps, which run whichever set was chosen at start-up.
const SceneKernels kPublicSteps = {"public", FadeCanvas, StepAttraction, StepHoming};

// A floating-point control word (MXCSR) the kernels may be called under,
// named as a test's name may be.
struct FloatState {
    std::string name;
    unsigned int controlWord;
};

#if defined(__SSE__)
std::vector<FloatState> FloatStates() {
    const FloatState roundings[] = {{"RoundingToNearest", _MM_ROUND_NEAREST},
                                    {"RoundingDown", _MM_ROUND_DOWN},
                                    {"RoundingUp", _MM_ROUND_UP},
                                    {"RoundingTowardZero", _MM_ROUND_TOWARD_ZERO}};
    std::vector<FloatState> states;
    for (const FloatState& r : roundings) {
        states.push_back(FloatState{r.name, r.controlWord | _MM_MASK_MASK});
    }
    for (const FloatState& r : roundings) {
        states.push_back(FloatState{r.name + "_EveryExceptionUnmasked", r.controlWord});
    }
    return states;
}

// The control word a step left behind must be the one it was called under.
::testing::AssertionResult GaveTheStateBack(const FloatState& state, unsigned int after) {
    if (after == state.controlWord) return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << "left the control word at 0x" << std::hex << after << " instead of 0x" << state.controlWord;
    return ::testing::AssertionFailure() << text.str();
}

#if defined(_WIN32)
// An unmasked exception is a structured exception on Windows. The handler
// notes it, masks every exception in the trapped thread's state and lets the
// instruction run again, so the step finishes and the test can report it.
volatile LONG gTrapped = 0;

LONG CALLBACK NoteTrapAndMask(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    const bool floating = (code >= STATUS_FLOAT_DENORMAL_OPERAND && code <= STATUS_FLOAT_UNDERFLOW) ||
                          code == STATUS_FLOAT_MULTIPLE_FAULTS || code == STATUS_FLOAT_MULTIPLE_TRAPS;
    if (!floating) return EXCEPTION_CONTINUE_SEARCH;
    gTrapped = 1;
    exception->ContextRecord->MxCsr |= _MM_MASK_MASK;
    exception->ContextRecord->FltSave.MxCsr |= _MM_MASK_MASK;
    return EXCEPTION_CONTINUE_EXECUTION;
}

template <typename Body>
::testing::AssertionResult RunUnder(const FloatState& state, Body body) {
    PVOID handler = AddVectoredExceptionHandler(1, NoteTrapAndMask);
    gTrapped = 0;
    const unsigned int own = _mm_getcsr();
    _mm_setcsr(state.controlWord);
    body();
    const unsigned int after = _mm_getcsr();
    _mm_setcsr(own);
    RemoveVectoredExceptionHandler(handler);
    if (gTrapped != 0) return ::testing::AssertionFailure() << "trapped (floating-point exception)";
    return GaveTheStateBack(state, after);
}
#else
sigjmp_buf gTrapReturn;

void ReturnFromTrap(int) {
    siglongjmp(gTrapReturn, 1);
}

// Runs body with the control word set to state; an unmasked exception raises
// SIGFPE, which is caught here. The test's own state and handler are put back
// whatever happens.
template <typename Body>
::testing::AssertionResult RunUnder(const FloatState& state, Body body) {
    struct sigaction trap = {};
    trap.sa_handler = ReturnFromTrap;
    sigemptyset(&trap.sa_mask);
    struct sigaction previous;
    sigaction(SIGFPE, &trap, &previous);
    const unsigned int own = _mm_getcsr();
    if (sigsetjmp(gTrapReturn, 1) != 0) {
        _mm_setcsr(own);
        sigaction(SIGFPE, &previous, nullptr);
        return ::testing::AssertionFailure() << "trapped (SIGFPE)";
    }
    _mm_setcsr(state.controlWord);
    body();
    const unsigned int after = _mm_getcsr();
    _mm_setcsr(own);
    sigaction(SIGFPE, &previous, nullptr);
    return GaveTheStateBack(state, after);
}
#endif
#else
std::vector<FloatState> FloatStates() {
    return {FloatState{"TheStateAsItIs", 0}};
}

template <typename Body>
::testing::AssertionResult RunUnder(const FloatState&, Body body) {
    body();
    return ::testing::AssertionSuccess();
}
#endif

// A set of kernels and the state its steps run under.
struct Subject {
    const SceneKernels* kernels;
    FloatState state;
};

// The set and the state, as the last part of a test's name.
std::string SubjectName(const ::testing::TestParamInfo<Subject>& info) {
    return std::string(info.param.kernels->name) + "_" + info.param.state.name;
}

void PrintTo(const Subject& s, std::ostream* out) {
    *out << s.kernels->name << " under " << s.state.name;
}

// Every set under test, under every state.
std::vector<Subject> Subjects() {
    const KernelList list = TestedKernels();
    std::vector<const SceneKernels*> sets(list.sets, list.sets + list.count);
    sets.push_back(&kPublicSteps);
    std::vector<Subject> subjects;
    for (const SceneKernels* kernels : sets) {
        for (const FloatState& state : FloatStates()) subjects.push_back(Subject{kernels, state});
    }
    return subjects;
}

// The steps of kUnderState run those of the current subject under its state,
// and fail the test when one traps or does not give the state back; the first
// such step of a subject is reported.
Subject gSubject;
bool gSubjectFailed = false;

void Check(const ::testing::AssertionResult& ran, const char* step) {
    if (!ran && !gSubjectFailed) ADD_FAILURE() << "the " << step << " " << ran.message();
    gSubjectFailed = gSubjectFailed || !ran;
}

void FadeUnderState(const Canvas& canvas) {
    Check(RunUnder(gSubject.state, [&] { gSubject.kernels->fadeCanvas(canvas); }), "fade");
}

void AttractUnderState(const ParticleField& field, const Canvas& canvas, int32_t attractorX,
                       int32_t attractorY, bool held) {
    Check(RunUnder(gSubject.state,
                   [&] { gSubject.kernels->stepAttraction(field, canvas, attractorX, attractorY, held); }),
          "attraction");
}

bool HomeUnderState(const ParticleField& field, const Canvas& canvas) {
    bool allHome = false;
    Check(RunUnder(gSubject.state, [&] { allHome = gSubject.kernels->stepHoming(field, canvas); }), "homing");
    return allHome;
}

const SceneKernels kUnderState = {"under state", FadeUnderState, AttractUnderState, HomeUnderState};

const SceneKernels* UnderState(const Subject& subject) {
    gSubject = subject;
    gSubjectFailed = false;
    return &kUnderState;
}

// The same world twice, fenced: one copy stepped by the reference, one by the
// kernels under test.
struct Twin {
    FencedWorld expected;
    FencedWorld actual;

    Twin(int32_t width, int32_t height, size_t count)
        : expected(width, height, count), actual(width, height, count) {}
    void CopyExpectedToActual() {
        std::copy(expected.begin(), expected.end(), actual.begin());
        std::copy_n(expected.field.particles, expected.field.count, actual.field.particles);
    }
};

// The same field and canvas, word for word, and nothing written outside them.
::testing::AssertionResult SameWorld(const FencedWorld& expected, const FencedWorld& actual) {
    for (size_t i = 0; i < expected.field.count; ++i) {
        const Particle& e = expected.field.particles[i];
        const Particle& a = actual.field.particles[i];
        if (std::memcmp(&e, &a, sizeof(Particle)) != 0) {
            return ::testing::AssertionFailure()
                   << "particle " << i << " is " << Describe(a) << ", reference " << Describe(e);
        }
    }
    for (size_t i = 0; i < PixelCount(expected.canvas); ++i) {
        if (expected.canvas.pixels[i] != actual.canvas.pixels[i]) {
            return ::testing::AssertionFailure() << "pixel " << i << " is " << actual.canvas.pixels[i]
                                                 << ", reference " << expected.canvas.pixels[i];
        }
    }
    return actual.FencesIntact();
}

// One frame as the frame controller runs it: the fade, then one step.
struct Frame {
    bool homing;
    int32_t attractorX;
    int32_t attractorY;
    bool held;
};

std::string Describe(const Frame& f) {
    std::ostringstream text;
    if (f.homing) {
        text << "homing";
    } else {
        text << (f.held ? "held" : "free") << " attraction to (" << f.attractorX << ", " << f.attractorY
             << ")";
    }
    return text.str();
}

// Runs the frame on both copies; true when the kernels under test agree.
::testing::AssertionResult RunFrame(Twin& twin, const SceneKernels& kernels, const Frame& f) {
    kReferenceKernels.fadeCanvas(twin.expected.canvas);
    kernels.fadeCanvas(twin.actual.canvas);
    if (f.homing) {
        const bool expected = kReferenceKernels.stepHoming(twin.expected.field, twin.expected.canvas);
        const bool actual = kernels.stepHoming(twin.actual.field, twin.actual.canvas);
        if (expected != actual) {
            return ::testing::AssertionFailure() << "all home is " << actual << ", reference " << expected;
        }
    } else {
        kReferenceKernels.stepAttraction(twin.expected.field, twin.expected.canvas, f.attractorX,
                                         f.attractorY, f.held);
        kernels.stepAttraction(twin.actual.field, twin.actual.canvas, f.attractorX, f.attractorY, f.held);
    }
    if (gSubjectFailed) return ::testing::AssertionFailure() << "a step failed under its state";
    return SameWorld(twin.expected, twin.actual);
}

// Single precision divides only while every numerator |10 * offset| is below
// 2^24: an offset of 1677721 gives 16777210, one of 1677722 gives 16777220.
constexpr int32_t kFloatEdge = 1677721;

class Values {
public:
    explicit Values(uint32_t seed) : rng_(seed) {}

    uint32_t Below(uint32_t n) { return Next() % n; }
    int32_t Between(int32_t low, int32_t high) {
        return static_cast<int32_t>(static_cast<int64_t>(low) +
                                    static_cast<int64_t>(Below(static_cast<uint32_t>(high - low + 1))));
    }
    int32_t Any() { return static_cast<int32_t>(Next()); }

    // A value next to one of the edges of 32-bit arithmetic.
    int32_t Extreme() {
        static const int32_t edges[] = {INT32_MIN, INT32_MAX, 0x40000000, -0x40000000, 0x20000000, 0};
        const int32_t edge = edges[Below(std::size(edges))];
        return static_cast<int32_t>(static_cast<uint32_t>(edge) + static_cast<uint32_t>(Between(-12, 12)));
    }

    // Offset from the attractor around the float limit, on either side.
    int32_t NearFloatEdge() {
        const int32_t offset = kFloatEdge + Between(-3, 3);
        return Below(2) ? offset : -offset;
    }

    int32_t Velocity() {
        switch (Below(6)) {
            case 0:
                return Extreme();
            case 1:
                return Any();
            case 2:
                return Between(-12, 12);
            default:
                return Between(-400, 400);
        }
    }

private:
    uint32_t Next() { return static_cast<uint32_t>(rng_()); }
    std::mt19937 rng_;
};

struct Shape {
    int32_t width;
    int32_t height;
    size_t count;
};

// Fills a world whose particles sit in few places: on the canvas, on a handful
// of shared pixels, just off the edges, near the edges of the arithmetic, or
// at the float limit from the attractor. A crowded world puts them all on or
// next to the shared pixels, so that whole groups of lanes draw on the same
// few pixels.
void Populate(FencedWorld& w, Values& v, int32_t attractorX, int32_t attractorY, bool crowded) {
    const int32_t width = w.canvas.width;
    const int32_t height = w.canvas.height;
    const int32_t crowdX[3] = {0, width / 2, width - 1};
    const int32_t crowdY[3] = {0, height / 2, height - 1};
    for (size_t i = 0; i < w.field.count; ++i) {
        Particle& p = w.At(i);
        p.homeX = static_cast<int32_t>(i % static_cast<size_t>(width));
        p.homeY = static_cast<int32_t>(i / static_cast<size_t>(width));
        p.color = v.Any();
        if (crowded) {
            p.x = crowdX[v.Below(3)] + v.Between(-1, 1);
            p.y = crowdY[v.Below(3)] + v.Between(-1, 1);
            p.vx = v.Between(-12, 12);
            p.vy = v.Between(-12, 12);
            continue;
        }
        switch (v.Below(7)) {
            case 0:
                p.x = v.Between(0, width - 1);
                p.y = v.Between(0, height - 1);
                break;
            case 1:
                p.x = crowdX[v.Below(3)];
                p.y = crowdY[v.Below(3)];
                break;
            case 2:
                p.x = v.Between(-2, width + 1);
                p.y = v.Between(-2, height + 1);
                break;
            case 3:
                p.x = v.Extreme();
                p.y = v.Below(2) ? v.Extreme() : v.Between(-2, height + 1);
                break;
            case 4:
                p.x = static_cast<int32_t>(static_cast<uint32_t>(attractorX) +
                                           static_cast<uint32_t>(v.NearFloatEdge()));
                p.y = static_cast<int32_t>(static_cast<uint32_t>(attractorY) +
                                           static_cast<uint32_t>(v.Between(-30, 30)));
                if (v.Below(2)) std::swap(p.x, p.y);
                break;
            case 5:
                p.x = v.Any();
                p.y = v.Any();
                break;
            default:
                p.x = p.homeX + v.Between(-40, 40);
                p.y = p.homeY + v.Between(-40, 40);
                break;
        }
        p.vx = v.Velocity();
        p.vy = v.Velocity();
    }
    for (uint32_t& pixel : w) pixel = v.Below(4) ? static_cast<uint32_t>(v.Any()) : 0u;
}

Frame NextFrame(Values& v, const Shape& s, int32_t& attractorX, int32_t& attractorY) {
    if (v.Below(4) == 0) return Frame{true, 0, 0, false};
    switch (v.Below(6)) {
        case 0:
            attractorX = v.Extreme();
            attractorY = v.Extreme();
            break;
        case 1:
            attractorX = v.Any();
            attractorY = v.Any();
            break;
        case 2:
            break;  // stays, as it does under a still pointer
        default:
            attractorX = v.Between(-5, s.width + 4);
            attractorY = v.Between(-5, s.height + 4);
            break;
    }
    return Frame{false, attractorX, attractorY, v.Below(2) == 0};
}

// Each test on one set under one floating-point state, named after both, so
// that a set that fails under one state still shows how the others fare.
class KernelsUnderState : public ::testing::TestWithParam<Subject> {
protected:
    void SetUp() override { kernels = UnderState(GetParam()); }
    const SceneKernels* kernels = nullptr;
};

TEST_P(KernelsUnderState, MatchTheReferenceAfterEveryFrame) {
    Values v(0x5EED0000u);
    for (int worldNumber = 0; worldNumber < 120; ++worldNumber) {
        Shape s{v.Between(1, 37), v.Between(1, 19), 0};
        const size_t pixels = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
        // Mostly the whole canvas; sometimes fewer particles than pixels.
        s.count = v.Below(5) ? pixels : v.Below(static_cast<uint32_t>(pixels) + 1);
        Twin twin(s.width, s.height, s.count);
        int32_t attractorX = v.Between(0, s.width - 1);
        int32_t attractorY = v.Between(0, s.height - 1);
        Populate(twin.expected, v, attractorX, attractorY, worldNumber % 4 == 3);
        twin.CopyExpectedToActual();
        for (int frameNumber = 0; frameNumber < 60; ++frameNumber) {
            const Frame f = NextFrame(v, s, attractorX, attractorY);
            ASSERT_TRUE(RunFrame(twin, *kernels, f))
                << "world " << worldNumber << " (" << s.width << " x " << s.height << ", " << s.count
                << " particles), frame " << frameNumber << ": " << Describe(f);
        }
    }
}

TEST_P(KernelsUnderState, PullsOnBothSidesOfTheFloatLimitMatchTheReference) {
    // Every offset from kFloatEdge - 8 to kFloatEdge + 8 along one axis, with
    // every small offset along the other, in all four directions.
    constexpr int32_t kAlong = 17;
    constexpr int32_t kAcross = 61;
    constexpr int32_t kAx = 5;
    constexpr int32_t kAy = 3;
    for (bool held : {false, true}) {
        Twin twin(kAlong * 4, kAcross * 2, static_cast<size_t>(kAlong * 4 * kAcross * 2));
        size_t i = 0;
        for (int32_t direction = 0; direction < 4; ++direction) {
            for (int32_t a = 0; a < kAlong; ++a) {
                for (int32_t across = -kAcross; across < kAcross; ++across) {
                    const int32_t along = kFloatEdge - 8 + a;
                    const int32_t dx = direction & 1 ? -along : along;
                    const int32_t dy = across;
                    Particle& p = twin.expected.At(i++);
                    p = Particle{0, 0, kAx - dx, kAy - dy, across, -across, static_cast<int32_t>(i)};
                    if (direction & 2) std::swap(p.x, p.y);
                }
            }
        }
        twin.CopyExpectedToActual();
        for (int frameNumber = 0; frameNumber < 3; ++frameNumber) {
            ASSERT_TRUE(RunFrame(twin, *kernels, Frame{false, kAx, kAy, held}))
                << (held ? "held" : "free") << ", frame " << frameNumber;
        }
    }
}

TEST_P(KernelsUnderState, PullsThatFloatingPointCouldGetWrongMatchTheReference) {
    // Just past the limit, float quotients round across a whole number: free,
    // 18874430 / 2097159 is 8.99999 but 9 in single precision; held,
    // 33555210 / 860390 is exactly 39 but 38.99999 from the rounded numerator.
    // Below it, rounding up does the same: 14399990 / 1599999 is 8.99999937,
    // and 9 in single precision rounded up (-9 rounded down, in the mirror
    // images). On the attractor, and held within 3 pixels of it, d is 0: a
    // quotient that is thrown away, but traps where the exception is unmasked.
    struct Case {
        int32_t dx, dy;
        bool held;
    };
    const Case cases[] = {
        {1887443, 209716, false}, {1887452, 209717, false}, {1887470, 209719, false},
        {3355521, 86039, true},   {3355677, 86043, true},   {3355989, 86051, true},
        {1439999, 160000, false}, {0, 0, false},            {0, 0, true},
        {2, 1, true},
    };
    constexpr int32_t kAx = 2;
    constexpr int32_t kAy = 1;
    for (const Case& c : cases) {
        // Each of the eight mirror images, so that every lane and both axes see it.
        Twin twin(4, 3, 8);
        for (size_t i = 0; i < 8; ++i) {
            int32_t dx = i & 1 ? -c.dx : c.dx;
            int32_t dy = i & 2 ? -c.dy : c.dy;
            if (i & 4) std::swap(dx, dy);
            twin.expected.At(i) = Particle{0, 0, kAx - dx, kAy - dy, 0, 0, static_cast<int32_t>(i)};
        }
        twin.CopyExpectedToActual();
        EXPECT_TRUE(RunFrame(twin, *kernels, Frame{false, kAx, kAy, c.held})) << c.dx << ", " << c.dy;
    }
}

TEST_P(KernelsUnderState, ExtremeFieldsMatchTheReference) {
    // Whole fields of the values where every sum and product wraps, stepped by
    // attractors at the same edges, then homed.
    Values v(0xED6E5u);
    for (int worldNumber = 0; worldNumber < 30; ++worldNumber) {
        const int32_t width = v.Between(1, 13);
        const int32_t height = v.Between(1, 9);
        Twin twin(width, height, static_cast<size_t>(width * height));
        for (size_t i = 0; i < twin.expected.field.count; ++i) {
            twin.expected.At(i) = Particle{v.Extreme(), v.Extreme(), v.Extreme(), v.Extreme(),
                                           v.Extreme(), v.Extreme(), v.Any()};
        }
        twin.CopyExpectedToActual();
        for (int frameNumber = 0; frameNumber < 40; ++frameNumber) {
            const Frame f = frameNumber % 3 == 2
                                ? Frame{true, 0, 0, false}
                                : Frame{false, v.Extreme(), v.Extreme(), frameNumber % 2 == 0};
            ASSERT_TRUE(RunFrame(twin, *kernels, f))
                << "world " << worldNumber << ", frame " << frameNumber << ": " << Describe(f);
        }
    }
}

TEST_P(KernelsUnderState, HomingToTheEndMatchesTheReference) {
    // Whole homings, until every particle is home: the all-home answer, the
    // stalled particles snapped home and the settled frames after it.
    const Shape shapes[] = {{1, 1, 1}, {7, 3, 21}, {9, 9, 81}, {33, 5, 165}, {16, 4, 64}, {13, 11, 100}};
    Values v(0x40AEu);
    for (const Shape& s : shapes) {
        Twin twin(s.width, s.height, s.count);
        for (uint32_t& pixel : twin.expected) pixel = static_cast<uint32_t>(v.Any());
        // Built whole, for the canvas, then cut to the count.
        std::vector<Particle> built(PixelCount(twin.expected.canvas));
        ParticleField whole{built.data(), 0};
        BuildField(whole, twin.expected.canvas);
        std::copy_n(built.begin(), s.count, twin.expected.field.particles);
        for (size_t i = 0; i < s.count; ++i) {
            Particle& p = twin.expected.At(i);
            p.x += v.Between(-300, 300);
            p.y += v.Below(3) ? v.Between(-300, 300) : 0;
        }
        twin.CopyExpectedToActual();
        int homeFrames = 0;
        for (int frameNumber = 0; frameNumber < 120; ++frameNumber) {
            kReferenceKernels.fadeCanvas(twin.expected.canvas);
            kernels->fadeCanvas(twin.actual.canvas);
            const bool expected = kReferenceKernels.stepHoming(twin.expected.field, twin.expected.canvas);
            const bool actual = kernels->stepHoming(twin.actual.field, twin.actual.canvas);
            ASSERT_EQ(actual, expected) << s.width << " x " << s.height << ", frame " << frameNumber;
            ASSERT_TRUE(SameWorld(twin.expected, twin.actual))
                << s.width << " x " << s.height << ", frame " << frameNumber;
            homeFrames += expected ? 1 : 0;
        }
        EXPECT_GT(homeFrames, 0) << s.width << " x " << s.height << " never settled";
    }
}

TEST_P(KernelsUnderState, FadeMatchesTheReferenceForEveryByteValue) {
    // 256 pixels hold every byte value in every one of the four byte places;
    // the count is not a multiple of any vector width.
    Twin twin(257, 3, 0);
    for (size_t i = 0; i < PixelCount(twin.expected.canvas); ++i) {
        const uint32_t b = static_cast<uint32_t>(i % 256);
        twin.expected.canvas.pixels[i] =
            b | ((255 - b) << 8) | (((b * 7) & 255) << 16) | (((b + 128) & 255) << 24);
    }
    twin.CopyExpectedToActual();
    for (int fade = 0; fade < 27; ++fade) {
        kReferenceKernels.fadeCanvas(twin.expected.canvas);
        kernels->fadeCanvas(twin.actual.canvas);
        ASSERT_TRUE(SameWorld(twin.expected, twin.actual)) << "fade " << fade;
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, KernelsUnderState, ::testing::ValuesIn(Subjects()), SubjectName);

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Run on an emulated processor of a named model, the test is told which set
// that model must get (VANTREL_EXPECTED_KERNELS); a set it cannot run would
// die of an illegal instruction before it got here.
TEST(SceneKernels, ProcessorWithAvx2RunsTheAvx2Kernels) {
    __builtin_cpu_init();
    const KernelList list = RunnableKernels();
    ASSERT_GE(list.count, 1u);
    EXPECT_STREQ(list.sets[0]->name, "portable");
    if (const char* expected = std::getenv("VANTREL_EXPECTED_KERNELS")) {
        EXPECT_STREQ(ActiveKernels().name, expected);
    }
    if (__builtin_cpu_supports("avx2")) {
        ASSERT_EQ(list.count, 2u);
        EXPECT_STREQ(ActiveKernels().name, "avx2");
    } else {
        EXPECT_EQ(list.count, 1u);
        EXPECT_STREQ(ActiveKernels().name, "portable");
    }
}
#endif

}  // namespace
