// Running Windows programs under Wine, in a prefix of our own.
//
// Every Wine process gets the quiet environment of tools/harness/wine.env (no
// debug output, no Mono or Gecko), so a new prefix asks nothing and nobody's
// output is noise. Only the prefix's own server is ever told to stop.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "processes.h"
#include "wine_setup.h"  // kWine, kWineServer, kWineQuietEnvironment

struct WinePlace {
    std::string prefix;   // the prefix directory
    std::string display;  // the X display the programs show on
};

std::vector<std::string> WineEnvironment(const WinePlace& place);

// A fresh prefix: whatever was there before is removed first. Takes some seconds.
bool CreateWinePrefix(const WinePlace& place, const std::string& logPath,
                      std::chrono::milliseconds timeout);
// Keeps the prefix's server, and the desktop process it starts, running
// between programs, so that each program starts as fast as it can.
bool KeepWineServerRunning(const WinePlace& place, const std::string& logPath);
// Ends the prefix's server and every Wine process of that prefix.
void StopWineServer(const WinePlace& place, const std::string& logPath);

// Starts a Windows program; the child is the program's own process, and its
// exit code is the program's.
Child StartWineProgram(const WinePlace& place, const std::string& exePath,
                       const std::vector<std::string>& args, const std::string& logPath);

// The path under Wine's drive Z:, which is the Unix root.
std::string WindowsPath(const std::string& unixPath);
