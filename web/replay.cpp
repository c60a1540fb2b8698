// The page's native twin: runs a session script (see web_script.h) as the
// page's browser tests run it in the wasm module, and prints the hash of the
// window's picture at every picture shown, one a line, then "quit" if the run
// asked to: the page's list must be the same.
//
//   web_replay SCRIPT
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "web_platform.h"
#include "web_run.h"
#include "web_script.h"

namespace {

bool ReadWhole(const char* path, std::string& text) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    const bool read = std::ferror(file) == 0;
    std::fclose(file);
    return read;
}

}  // namespace

int main(int argc, char** argv) {
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (argc != 2 || help) {
        std::fprintf(help ? stdout : stderr, "usage: web_replay SCRIPT\n");
        return help ? 0 : 2;
    }
    std::string text;
    if (!ReadWhole(argv[1], text)) {
        std::fprintf(stderr, "web_replay: cannot read %s\n", argv[1]);
        return 2;
    }
    ScriptRun run;
    run.text = text.data();
    run.length = text.size();
    ScriptStep step = kScriptShows;
    while ((step = StepScript(run)) == kScriptShows) std::printf("%08" PRIx32 "\n", WindowPictureHash());
    if (step == kScriptFailed) {
        std::fprintf(stderr, "web_replay: %s: %s\n", argv[1], run.error);
        return 2;
    }
    if (WebQuitRequests() != 0) std::printf("quit\n");
    return 0;
}
