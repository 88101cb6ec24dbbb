// Child processes for tests: run a program with its own working directory, environment and
// standard input, and collect what it prints, waiting for conditions rather than for time.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using Milliseconds = std::chrono::milliseconds;

struct ProcessOptions {
    std::vector<std::string> args;  // args[0] is the program, looked up in PATH without a slash
    std::string workDir;            // empty: the test's own working directory
    std::vector<std::pair<std::string, std::string>> env;  // set on top of the test's environment
    std::optional<std::string> stdinText;  // written to standard input, which is then closed;
                                           // none: standard input stays open until closeStdin()
    std::vector<std::pair<int, rlim_t>> limits;  // setrlimit(resource, value), soft and hard
    std::vector<int> closedFds;  // closed in the child just before exec (1: no standard output)
};

class ChildProcess {
public:
    explicit ChildProcess(const ProcessOptions& options);
    ~ChildProcess();  // kills the process if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    void writeStdin(const std::string& text);
    void closeStdin();

    // Collects output until standard output contains `needle` (true) or the time runs out.
    bool waitForStdout(const std::string& needle, Milliseconds timeout);
    // Collects output until the process ends; returns its exit code, 128 + signal number when a
    // signal ended it, or nullopt when it still runs at the deadline.
    std::optional<int> wait(Milliseconds timeout);
    void kill(int signal);

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    void pump(Milliseconds timeout);  // reads what is available, waiting at most `timeout`
    bool reap(bool block);

    pid_t pid_ = -1;
    int stdinFd_ = -1, stdoutFd_ = -1, stderrFd_ = -1;
    std::string out_, err_;
    std::optional<int> exitCode_;
};

struct CommandResult {
    std::optional<int> exitCode;  // nullopt: killed at the deadline
    std::string out, err;
};

// Runs a command to its end (killed after `timeout`).
CommandResult runCommand(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env = {},
                         Milliseconds timeout = Milliseconds(20000));

// A size field of /proc/<pid>/status ("VmPeak", "VmSize", ...) in KiB; pid "self" is this
// process. 0 when the process or the field is not there.
size_t procStatusKiB(const std::string& pid, const std::string& field);

// What process `pid` has open, as /proc names the files: an unnamed file shows as
// "<folder>/#<inode> (deleted)", a pipe as "pipe:[<inode>]". Empty when the process is not there.
std::vector<std::string> openFiles(int pid);
// Those of them in `folder` (not below it).
std::vector<std::string> openFilesIn(int pid, const std::string& folder);

// The names in `folder`, hidden ones too; none when it cannot be read.
std::set<std::string> namesIn(const std::string& folder);
