// Starts and stops the X server and the Wine prefix that one run of the
// end-to-end tests shares:
//   e2e_session start DIR [WIDTHxHEIGHT]   (640x480 unless told)
//   e2e_session stop DIR
#include <cstdio>
#include <cstring>
#include <string>

#include "session.h"

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "start") == 0) {
        int width = 640, height = 480;
        if (argc >= 4 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2) {
            std::fprintf(stderr, "e2e_session: bad screen size '%s'\n", argv[3]);
            return 2;
        }
        std::string error;
        const std::optional<Session> session = StartSession(argv[2], width, height, error);
        if (!session) {
            std::fprintf(stderr, "e2e_session: %s\n", error.c_str());
            return 1;
        }
        std::printf("X server %s (%dx%d), Wine prefix %s\n", session->display.c_str(), width,
                    height, session->wine.prefix.c_str());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "stop") == 0) {
        StopSession(argv[2]);
        return 0;
    }
    std::fprintf(stderr, "usage: e2e_session start DIR [WIDTHxHEIGHT] | stop DIR\n");
    return 2;
}
