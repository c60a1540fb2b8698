// The native side of scripts/web --bench: the frames of a session script
// (web_session.txt) at 1280x720 and 1920x1080, run by the controller's own
// RunFrame with the kernels it chooses on this processor, as the page's twin
// runs them. The browser's figures for the same frames come from the page;
// web_page.mjs puts the two side by side.
//
//   web_bench --script web_session.txt [Google Benchmark's options]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "kernels.h"
#include "web_script.h"

namespace {

std::string script;

// The first frame starts the clock, as in the page: the run's opening and its
// picture are not the frames' cost.
void BM_Frames(benchmark::State& state, int32_t width, int32_t height) {
    int frames = 0;
    for (auto _ : state) {
        ScriptRun run;
        run.text = script.data();
        run.length = script.size();
        run.width = width;
        run.height = height;
        if (StepScript(run) != kScriptShows) {
            state.SkipWithError(run.error[0] != '\0' ? run.error : "the script shows nothing");
            return;
        }
        frames = 0;
        ScriptStep step = kScriptShows;
        const auto start = std::chrono::steady_clock::now();
        while ((step = StepScript(run)) == kScriptShows) ++frames;
        const auto end = std::chrono::steady_clock::now();
        if (step == kScriptFailed) {
            state.SkipWithError(run.error);
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["frames"] = frames;
}

bool ReadScript(const char* path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    script = text.str();
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 3 || std::strcmp(argv[1], "--script") != 0) {
        std::fprintf(stderr, "usage: web_bench --script SCRIPT [benchmark options]\n");
        return 2;
    }
    if (!ReadScript(argv[2])) {
        std::fprintf(stderr, "web_bench: cannot read %s\n", argv[2]);
        return 2;
    }
    const struct {
        int32_t width, height;
    } kSizes[] = {{1280, 720}, {1920, 1080}};
    for (const auto& size : kSizes) {
        const std::string name = std::string("frames/") + ActiveKernels().name + "/" +
                                 std::to_string(size.width) + "x" + std::to_string(size.height);
        benchmark::RegisterBenchmark(name.c_str(), BM_Frames, size.width, size.height)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
