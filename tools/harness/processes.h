// Starting, watching and ending the processes a test or a session starts.
//
// Every process is started with its standard input on /dev/null and its
// output appended to a log file, so that nothing it leaves running holds the
// pipes of whoever started the test. Only processes started here are ever
// signalled, and only by their own id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

struct Child {
    pid_t pid = -1;
    bool exited = false;
    int exitCode = -1;  // the exit status, or 128 + the signal that ended it
};

struct ProcessOptions {
    std::vector<std::string> environment;  // NAME=value entries that override the inherited ones
    std::string logPath;                   // standard output and error are appended here
    // A detached child gets a session of its own, so it outlives its starter
    // and no terminal signal reaches it.
    bool detached = false;
    int descriptor3 = -1;  // when set, handed to the child as its descriptor 3
};

// argv[0] is the program's path.
Child StartProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

// Becomes the program, with the environment entries added as StartProcess
// adds them, keeping this process's id and streams; returns only when the
// program could not be started.
void ExecProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

// True once the child has ended; collects its exit code then.
bool HasExited(Child& child);

// Waits up to timeout for the child to end; its exit code, or nothing.
std::optional<int> WaitForExit(Child& child, std::chrono::milliseconds timeout);

// Kills the child if it is still running, and collects it.
void EndChild(Child& child);

// Hands each of the signals to handler, but for one the caller ignores
// (nohup's SIGHUP), which stays ignored.
void CatchSignals(std::initializer_list<int> signals, void (*handler)(int));

// Runs a program to its end and gives its exit code, or nothing if it did not
// end within timeout (it is killed then).
std::optional<int> RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options,
                              std::chrono::milliseconds timeout);
