// The native side of scripts/web --bench: the frames of a script (bench.txt)
// at 1280x720 and 1920x1080, with each kernel set this processor runs, timed
// from the same start. The browser's figures for the same frames come from
// the page; bench.mjs puts the two side by side.
//
// The controller runs the frames once, with the set it chooses, and what each
// frame did is kept: where the attractor was, whether the button was held,
// the label. Each set then runs those frames (fade, attraction step, the label
// and the copy onto the window, as RunFrame does), and its last picture must
// hash as the controller's did, or the run fails.
//
//   web_bench --script bench.txt [Google Benchmark's options]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame_controller.h"
#include "kernels.h"
#include "web_platform.h"
#include "web_run.h"
#include "web_script.h"

namespace {

struct Frame {
    int32_t attractorX;
    int32_t attractorY;
    bool held;
    uint32_t shownFps;  // 0: no label
};

struct Recording {
    std::vector<Frame> frames;
    std::vector<uint32_t> picture;  // the canvas before the first frame
    uint32_t lastHash = 0;
    bool homed = false;  // a homing frame ran: these frames cannot be replayed here
};

Recording recording;

void KeepFrame(void*) {
    if (scene.homingFrames != 0) recording.homed = true;
    recording.frames.push_back({scene.attractorX, scene.attractorY, scene.buttonHeld, scene.shownFps});
}

bool Record(const char* script, int32_t width, int32_t height) {
    recording = Recording{};
    ScriptRun run;
    run.path = script;
    run.width = width;
    run.height = height;
    run.onFrame = KeepFrame;
    // The picture is taken at the first frame's start: the demo's, as the
    // script's size command loads it.
    if (!OpenWebRun(width, height)) return false;
    LoadDemoPicture();
    recording.picture.assign(canvas.pixels, canvas.pixels + PixelCount(canvas));
    if (RunScript(run, "web_bench") != 0 || recording.homed || recording.frames.empty()) return false;
    recording.lastHash = WebScreenHash();
    return true;
}

void RunFrames(const SceneKernels& kernels) {
    WCHAR text[16];
    for (const Frame& f : recording.frames) {
        kernels.fadeCanvas(canvas);
        kernels.stepAttraction(field, canvas, f.attractorX, f.attractorY, f.held);
        const WCHAR* label = nullptr;
        if (f.shownFps != 0) {
            wsprintfW(text, L"%dFPS", static_cast<int>(f.shownFps));
            label = text;
        }
        PresentFrame(WebWindowDC(), label);
    }
}

void Restore() {
    std::memcpy(canvas.pixels, recording.picture.data(), recording.picture.size() * sizeof(uint32_t));
    StartWebRun(0, 0);
}

void BM_Frames(benchmark::State& state, const SceneKernels* kernels, const char* script,
               int32_t width, int32_t height) {
    if (!Record(script, width, height)) {
        state.SkipWithError("the script did not run, or ran a homing frame");
        return;
    }
    for (auto _ : state) {
        Restore();
        const auto start = std::chrono::steady_clock::now();
        RunFrames(*kernels);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (WebScreenHash() != recording.lastHash) {
            state.SkipWithError("the frames differ from the controller's");
            return;
        }
    }
    state.counters["frames"] = static_cast<double>(recording.frames.size());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 3 || std::strcmp(argv[1], "--script") != 0) {
        std::fprintf(stderr, "usage: web_bench --script SCRIPT [benchmark options]\n");
        return 2;
    }
    static std::string script = argv[2];
    const struct {
        int32_t width, height;
    } kSizes[] = {{1280, 720}, {1920, 1080}};
    const KernelList list = RunnableKernels();
    for (const auto& size : kSizes) {
        for (size_t i = 0; i < list.count; ++i) {
            const std::string name = std::string("frames/") + list.sets[i]->name + "/" +
                                     std::to_string(size.width) + "x" + std::to_string(size.height);
            benchmark::RegisterBenchmark(name.c_str(), BM_Frames, list.sets[i], script.c_str(),
                                         size.width, size.height)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
