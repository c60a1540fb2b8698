// The Wine procedure for whoever is not C++: CTest's unit tests under Wine and
// scripts/run make, check, use and stop their prefixes through this, as the
// tools do through wine.h, so there is one way of doing each.
//
//   wine_prefix make PREFIX               a fresh prefix, whatever was there removed
//   wine_prefix check PREFIX              exit 0 when make finished PREFIX, 1 when not
//   wine_prefix run PREFIX EXE [ARG...]   EXE under Wine in PREFIX, on $DISPLAY
//   wine_prefix stop PREFIX               ends every Wine process of PREFIX
//
// Wine's own output goes to standard error. make and stop exit 1 when they
// fail, run with the program's exit code; a bad command line exits 2.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "wine.h"

namespace {

int Usage(FILE* out, int status) {
    std::fprintf(out,
                 "usage: wine_prefix make PREFIX | check PREFIX | stop PREFIX\n"
                 "       wine_prefix run PREFIX EXE [ARG...]\n"
                 "\n"
                 "  make   a fresh Wine prefix at PREFIX (whatever is there is removed)\n"
                 "  check  exit 0 when make finished PREFIX, 1 when not\n"
                 "  run    runs the Windows program EXE under Wine in PREFIX, on $DISPLAY,\n"
                 "         and exits with its exit code\n"
                 "  stop   ends the prefix's server and every Wine process of PREFIX\n");
    return status;
}

constexpr char kLog[] = "/dev/stderr";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        return Usage(stdout, 0);
    }
    if (argc < 3) return Usage(stderr, 2);
    const std::string command = argv[1];
    std::error_code ignored;
    // Wine wants the prefix as an absolute path.
    const WinePlace place{std::filesystem::absolute(argv[2], ignored).lexically_normal().string(), ""};
    if (command == "run" && argc >= 4) {
        ExecWineProgram(place, argv[3], std::vector<std::string>(argv + 4, argv + argc));
        std::fprintf(stderr, "wine_prefix: cannot start %s: %s\n", kWine, std::strerror(errno));
        return 127;
    }
    if (argc != 3) return Usage(stderr, 2);
    if (command == "make") {
        if (CreateWinePrefix(place, kLog, std::chrono::seconds(180))) return 0;
        std::fprintf(stderr, "wine_prefix: the Wine prefix %s could not be made\n",
                     place.prefix.c_str());
        return 1;
    }
    if (command == "check") return WinePrefixMade(place) ? 0 : 1;
    if (command == "stop") {
        if (StopWineServer(place, kLog)) return 0;
        std::fprintf(stderr, "wine_prefix: %zu Wine processes of %s still run\n",
                     WineProcessesOf(place.prefix).size(), place.prefix.c_str());
        return 1;
    }
    return Usage(stderr, 2);
}
