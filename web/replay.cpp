// Runs a scripted session natively, as the page's deterministic mode does in
// the browser, and prints the hash of the window's picture after every frame:
// the two lists must be the same.
//
//   web_replay SCRIPT
//
// A script is one command a line; # starts a comment.
//   size W H        the run's size (first, once)
//   attractor X Y   where the attractor starts, a canvas row from the bottom
//   tick T          the clock
//   pointer X Y     the pointer, origin top-left
//   down, up        the left button
//   key K           a key's virtual-key code (27 is Escape)
//   frames N STEP   N frames, the clock STEP ms on before each
//   show            the hash of the window as it stands, with no frame run
// The script ends early when the run asks to quit; the last line is then "quit".
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "frame_controller.h"
#include "web_platform.h"
#include "web_run.h"

namespace {

int Fail(const char* script, int line, const char* why) {
    std::fprintf(stderr, "web_replay: %s:%d: %s\n", script, line, why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: web_replay SCRIPT\n");
        return argc == 2 ? 0 : 2;
    }
    std::FILE* file = std::fopen(argv[1], "r");
    if (file == nullptr) {
        std::fprintf(stderr, "web_replay: cannot read %s\n", argv[1]);
        return 2;
    }
    char text[256];
    int line = 0;
    bool open = false;
    uint32_t tick = 0;
    int status = 0;
    while (status == 0 && WebQuitRequests() == 0 && std::fgets(text, sizeof text, file) != nullptr) {
        ++line;
        if (char* hash = std::strchr(text, '#')) *hash = '\0';
        char command[16] = "";
        long a = 0, b = 0;
        const int fields = std::sscanf(text, "%15s %ld %ld", command, &a, &b);
        if (fields <= 0) continue;
        const bool two = fields == 3, none = fields == 1;
        if (std::strcmp(command, "size") == 0 && two && !open) {
            if (!OpenWebRun(static_cast<int32_t>(a), static_cast<int32_t>(b))) {
                status = Fail(argv[1], line, "no run of that size");
                break;
            }
            LoadDemoPicture();
            StartWebRun(0, 0);
            open = true;
        } else if (!open) {
            status = Fail(argv[1], line, "the script must start with size");
        } else if (std::strcmp(command, "attractor") == 0 && two) {
            scene.attractorX = static_cast<int32_t>(a);
            scene.attractorY = static_cast<int32_t>(b);
        } else if (std::strcmp(command, "tick") == 0 && fields == 2) {
            tick = static_cast<uint32_t>(a);
            SetWebTick(tick);
        } else if (std::strcmp(command, "pointer") == 0 && two) {
            SetWebPointer(static_cast<int32_t>(a), static_cast<int32_t>(b));
        } else if (std::strcmp(command, "down") == 0 && none) {
            OnLeftButtonDown();
        } else if (std::strcmp(command, "up") == 0 && none) {
            OnLeftButtonUp();
        } else if (std::strcmp(command, "key") == 0 && fields == 2) {
            OnKeyDown(static_cast<WPARAM>(a));
        } else if (std::strcmp(command, "frames") == 0 && two) {
            for (long i = 0; i < a && WebQuitRequests() == 0; ++i) {
                tick += static_cast<uint32_t>(b);
                SetWebTick(tick);
                RunFrame(WebWindowDC());
                std::printf("%08" PRIx32 "\n", WebScreenHash());
            }
        } else if (std::strcmp(command, "show") == 0 && none) {
            std::printf("%08" PRIx32 "\n", WebScreenHash());
        } else {
            status = Fail(argv[1], line, "not a command this knows");
        }
    }
    std::fclose(file);
    if (status == 0 && WebQuitRequests() != 0) std::printf("quit\n");
    return status;
}
