#include "web_script.h"

#include <cstdio>
#include <cstring>

#include "frame_controller.h"
#include "web_platform.h"
#include "web_run.h"

namespace {

int Fail(const char* program, const char* path, int line, const char* why) {
    std::fprintf(stderr, "%s: %s:%d: %s\n", program, path, line, why);
    return 2;
}

}  // namespace

int RunScript(const ScriptRun& run, const char* program) {
    std::FILE* file = std::fopen(run.path, "r");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot read %s\n", program, run.path);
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
        const bool none = fields == 1, one = fields == 2, two = fields == 3;
        if (std::strcmp(command, "size") == 0 && two && !open) {
            const auto width = run.width > 0 ? run.width : static_cast<int32_t>(a);
            const auto height = run.height > 0 ? run.height : static_cast<int32_t>(b);
            if (!OpenWebRun(width, height)) {
                status = Fail(program, run.path, line, "no run of that size");
                break;
            }
            LoadDemoPicture();
            StartWebRun(0, 0);
            open = true;
        } else if (!open) {
            status = Fail(program, run.path, line, "the script must start with size");
        } else if (std::strcmp(command, "attractor") == 0 && two) {
            scene.attractorX = static_cast<int32_t>(a);
            scene.attractorY = static_cast<int32_t>(b);
        } else if (std::strcmp(command, "tick") == 0 && one) {
            tick = static_cast<uint32_t>(a);
            SetWebTick(tick);
        } else if (std::strcmp(command, "pointer") == 0 && two) {
            SetWebPointer(static_cast<int32_t>(a), static_cast<int32_t>(b));
        } else if (std::strcmp(command, "down") == 0 && none) {
            OnLeftButtonDown();
        } else if (std::strcmp(command, "up") == 0 && none) {
            OnLeftButtonUp();
        } else if (std::strcmp(command, "key") == 0 && one) {
            OnKeyDown(static_cast<WPARAM>(a));
        } else if (std::strcmp(command, "frames") == 0 && two) {
            for (long i = 0; i < a && WebQuitRequests() == 0; ++i) {
                tick += static_cast<uint32_t>(b);
                SetWebTick(tick);
                RunFrame(WebWindowDC());
                if (run.onFrame != nullptr) run.onFrame(run.context);
            }
        } else if (std::strcmp(command, "show") == 0 && none) {
            if (run.onFrame != nullptr) run.onFrame(run.context);
        } else {
            status = Fail(program, run.path, line, "not a command this knows");
        }
    }
    std::fclose(file);
    return status;
}
