// One run of the end-to-end tests or of a tool: a private Xvfb and a Wine
// prefix, started once before the run and stopped once after it. The session's
// directory holds everything: the display's name, the X server's process id,
// the prefix and the logs.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "wine.h"

struct Session {
    std::string dir;
    std::string display;  // ":N"
    pid_t xvfbPid = -1;
    WinePlace wine;
};

// A fresh prefix makes every run alike; a kept one saves the seconds, and the
// hundreds of MB, of making it again: it is made only when an earlier run did
// not finish making it.
enum class PrefixUse { kFresh, kKept };

// Stops whatever an earlier run left in dir, then starts afresh, with logs of
// this run only. On failure error says why, and nothing is left running.
std::optional<Session> StartSession(const std::string& dir, int width, int height,
                                    std::string& error, PrefixUse prefixUse = PrefixUse::kFresh);
// Ends the prefix's Wine processes and the session's X server.
void StopSession(const std::string& dir);
// The session started in dir, or nothing when none is running there.
std::optional<Session> LoadSession(const std::string& dir);
