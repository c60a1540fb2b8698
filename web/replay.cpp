// Runs a scripted session natively (see web_script.h), as the page's
// deterministic mode does in the browser, and prints the hash of the window's
// picture after every frame, one a line, then "quit" if the run asked to: the
// page's list must be the same.
//
//   web_replay SCRIPT
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "web_platform.h"
#include "web_run.h"
#include "web_script.h"

namespace {

void PrintHash(void*) { std::printf("%08" PRIx32 "\n", WebScreenHash()); }

}  // namespace

int main(int argc, char** argv) {
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (argc != 2 || help) {
        std::fprintf(help ? stdout : stderr, "usage: web_replay SCRIPT\n");
        return help ? 0 : 2;
    }
    ScriptRun run;
    run.path = argv[1];
    run.onFrame = PrintHash;
    const int status = RunScript(run, "web_replay");
    if (status == 0 && WebQuitRequests() != 0) std::printf("quit\n");
    return status;
}
