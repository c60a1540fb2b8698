// Running Windows programs under Wine, in a prefix of our own: the one
// procedure every caller uses, from C++ through these functions and from
// CTest and the scripts through the wine_prefix command built on them.
//
// Every Wine process gets the quiet environment of tools/harness/wine.env (no
// debug output, no Mono or Gecko), so a new prefix asks nothing and nobody's
// output is noise. Only the prefix's own server is ever told to stop.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "processes.h"
#include "wine_setup.h"  // kWine, kWineServer, kWineQuietEnvironment

struct WinePlace {
    std::string prefix;   // the prefix directory
    std::string display;  // the X display the programs show on; empty: the inherited one
};

std::vector<std::string> WineEnvironment(const WinePlace& place);

// A fresh prefix: whatever was there before is removed first. Takes some
// seconds. Once it is whole a mark beside it says so, so that a prefix cut
// short while being made is never taken for a made one.
bool CreateWinePrefix(const WinePlace& place, const std::string& logPath,
                      std::chrono::milliseconds timeout);
// True when CreateWinePrefix finished the prefix and nothing has removed it since.
bool WinePrefixMade(const WinePlace& place);
// Keeps the prefix's server, and the desktop process it starts, running
// between programs, so that each program starts as fast as it can.
bool KeepWineServerRunning(const WinePlace& place, const std::string& logPath);
// Ends the prefix's server and every Wine process of that prefix; true once
// none is left.
bool StopWineServer(const WinePlace& place, const std::string& logPath);
// The processes that run in the prefix, known by the WINEPREFIX they were given.
std::vector<pid_t> WineProcessesOf(const std::string& prefix);

// Starts a Windows program; the child is the program's own process, and its
// exit code is the program's.
Child StartWineProgram(const WinePlace& place, const std::string& exePath,
                       const std::vector<std::string>& args, const std::string& logPath);
// Becomes Wine running the program, with this process's id, standard
// streams and signals, so its caller sees the program's exit code; returns
// only when Wine could not be started.
void ExecWineProgram(const WinePlace& place, const std::string& exePath,
                     const std::vector<std::string>& args);

// The path under Wine's drive Z:, which is the Unix root.
std::string WindowsPath(const std::string& unixPath);
