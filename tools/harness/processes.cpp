/*
 * Starts programs with fork and execve, and tracks each through the Child record that StartProcess
 * returns. HasExited polls without blocking and stores the exit code; WaitForExit repeats it until
 * a deadline, and EndChild kills what is left. Once a child is collected its exited flag is set,
 * and later calls answer from the record, because the system may give the process id to another
 * process. RunProcess chains these steps for a program that should end by itself.
 */
#include "processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "waiting.h"

extern char** environ;

namespace {

// An entry without '=' is taken whole as the name.
std::string NameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// Inherited entries whose name appears in extra are left out, so the new program does not see two
// values for one name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string name = NameOf(*entry);
        bool overridden = false;
        for (const std::string& e : extra) overridden = overridden || NameOf(e) == name;
        if (!overridden) merged.emplace_back(*entry);
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The pointers borrow the strings' storage: the strings must outlive them and stay unchanged. The
// closing null is how execve finds the end.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The shell's convention: a child killed by SIGKILL, 9, gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

Child StartProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    // Everything the child needs is prepared before the fork.
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = MergedEnvironment(options.environment);
    std::vector<char*> argPointers = Pointers(args);
    std::vector<char*> environmentPointers = Pointers(environment);
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = open(options.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (input < 0 || output < 0) {
        if (input >= 0) close(input);
        if (output >= 0) close(output);
        return Child{};
    }

    // Another thread may hold the allocator's lock at the fork, so the child makes only
    // async-signal-safe calls until execve.
    const pid_t pid = fork();
    if (pid == 0) {
        if (options.detached) setsid();
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        if (options.descriptor3 >= 0) {
            // Standard streams are already in place, so overwriting descriptor 3 here cannot lose
            // input or output. When the descriptor is 3 already, dup2 would leave its
            // close-on-exec flag set, hence the fcntl.
            if (options.descriptor3 != 3) dup2(options.descriptor3, 3);
            fcntl(3, F_SETFD, 0);
        }
        for (int fd = options.descriptor3 >= 0 ? 4 : 3; fd < 1024; ++fd) close(fd);
        execve(argPointers[0], argPointers.data(), environmentPointers.data());
        // A failed execve therefore shows up as exit code 127, not as a failed start. _exit skips
        // the exit handlers and stream buffers copied from the parent.
        _exit(127);
    }
    close(input);
    close(output);
    Child child;
    child.pid = pid;
    if (pid < 0) child.exited = true;
    return child;
}

void ExecProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    std::vector<std::string> args = argv;
    std::vector<std::string> merged = MergedEnvironment(environment);
    execve(args[0].c_str(), Pointers(args).data(), Pointers(merged).data());
}

bool HasExited(Child& child) {
    if (child.exited) return true;
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs.
    if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
        child.exited = true;
        child.exitCode = ExitCodeOf(status);
    }
    return child.exited;
}

std::optional<int> WaitForExit(Child& child, std::chrono::milliseconds timeout) {
    if (!WaitUntil(timeout, [&] { return HasExited(child); }, std::chrono::milliseconds(10))) {
        return std::nullopt;
    }
    return child.exitCode;
}

void EndChild(Child& child) {
    // The check on pid matters: kill with 0 or -1 would signal a whole group of processes.
    if (child.pid <= 0 || HasExited(child)) return;
    kill(child.pid, SIGKILL);
    int status = 0;
    if (waitpid(child.pid, &status, 0) == child.pid) child.exitCode = ExitCodeOf(status);
    child.exited = true;
}

std::optional<int> RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options,
                              std::chrono::milliseconds timeout) {
    Child child = StartProcess(argv, options);
    // Nothing is returned for a failed start as well as for a timeout.
    if (child.pid <= 0) return std::nullopt;
    std::optional<int> code = WaitForExit(child, timeout);
    if (!code) EndChild(child);
    return code;
}

void CatchSignals(std::initializer_list<int> signals, void (*handler)(int)) {
    for (int signal : signals) {
        struct sigaction action {}, before {};
        action.sa_handler = handler;
        // The old action is only read first, so an ignored signal is never caught, even briefly.
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}
