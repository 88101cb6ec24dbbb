// Child processes for tests: fork, exec, pipes and a poll loop.
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll() takes a negative timeout as no limit at all.
Milliseconds remaining(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? left : Milliseconds(0);
}

// Resetting the caller's descriptor to -1 makes a second call harmless and marks the stream as
// closed for the other methods.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

// If a pipe cannot be made, pid_ stays -1 and started() is false. O_CLOEXEC drops the original
// pipe ends at exec, while the dup2() copies on 0, 1 and 2 survive it.
ChildProcess::ChildProcess(const ProcessOptions& options) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return;
    // The pointers refer to the strings in options.args, and execvp() needs the closing null.
    std::vector<char*> argv;
    for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // A failed set-up step ends the child with 126, a failed exec with 127. _exit() keeps the
        // child from running the test's exit handlers or flushing its copied stdio buffers.
        if (!options.workDir.empty() && ::chdir(options.workDir.c_str()) != 0) ::_exit(126);
        for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
        for (const auto& [resource, value] : options.limits) {
            const rlimit limit{value, value};
            if (::setrlimit(resource, &limit) != 0) ::_exit(126);
        }
        // Comes after the dup2() calls, so that closing 1 takes away the pipe just placed there.
        for (const int fd : options.closedFds) ::close(fd);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The child's ends had to be closed in the parent first: while it held a write end itself,
    // reading the output would never reach end of file.
    stdinFd_ = in[1];
    stdoutFd_ = out[0];
    stderrFd_ = err[0];
    ::signal(SIGPIPE, SIG_IGN);
    if (options.stdinText) {
        writeStdin(*options.stdinText);
        closeStdin();
    }
}

ChildProcess::~ChildProcess() {
    // Without an exit code the child has not been reaped, so pid_ still belongs to it. The
    // blocking reap after SIGKILL leaves no zombie behind.
    if (pid_ > 0 && !exitCode_) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
    closeFd(stdinFd_);
    closeFd(stdoutFd_);
    closeFd(stderrFd_);
}

void ChildProcess::writeStdin(const std::string& text) {
    size_t done = 0;
    while (stdinFd_ >= 0 && done < text.size()) {
        const ssize_t n = ::write(stdinFd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A child that no longer reads gives EPIPE here, since the constructor ignores SIGPIPE;
        // the rest of the text is dropped.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

void ChildProcess::closeStdin() { closeFd(stdinFd_); }

// Does one poll and at most one read per stream, so callers loop. Both streams are drained
// together, so that a child filling one pipe is not stuck while the test waits on the other.
void ChildProcess::pump(Milliseconds timeout) {
    pollfd fds[2] = {{stdoutFd_, POLLIN, 0}, {stderrFd_, POLLIN, 0}};
    if (stdoutFd_ < 0 && stderrFd_ < 0) return;
    if (::poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return;
    char buffer[65536];
    int* fdsOwned[2] = {&stdoutFd_, &stderrFd_};
    std::string* sinks[2] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
        // POLLHUP can come without POLLIN once the writers are gone; the read then returns 0 and
        // the stream is closed. A stream closed earlier has fd -1, which poll() ignores.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) sinks[i]->append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) closeFd(*fdsOwned[i]);
    }
}

bool ChildProcess::reap(bool block) {
    // waitpid() reports a child's end only once, so the result is kept and later calls answer from
    // it.
    if (exitCode_) return true;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r != pid_) return false;
    // A child ended by SIGKILL, signal 9, gives 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

bool ChildProcess::waitForStdout(const std::string& needle, Milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Searches everything collected since the start, so text that an earlier call read also
        // matches, even with a zero timeout.
        if (out_.find(needle) != std::string::npos) return true;
        if (Clock::now() >= deadline || (stdoutFd_ < 0 && stderrFd_ < 0)) return false;
        pump(std::min(remaining(deadline), Milliseconds(50)));
    }
}

std::optional<int> ChildProcess::wait(Milliseconds timeout) {
    if (pid_ <= 0) return std::nullopt;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Output is read before each check for the end, as a child blocked on a full pipe could
        // not exit.
        pump(std::min(remaining(deadline), Milliseconds(20)));
        if (reap(false)) break;
        // The child is left running here, so the caller may wait again or kill it.
        if (Clock::now() >= deadline) return std::nullopt;
    }
    // Collect what is still in the pipes; a descendant could hold them open, so bounded.
    const auto drainDeadline = Clock::now() + Milliseconds(2000);
    while ((stdoutFd_ >= 0 || stderrFd_ >= 0) && Clock::now() < drainDeadline)
        pump(Milliseconds(50));
    return exitCode_;
}

void ChildProcess::kill(int signal) {
    // Once the child is reaped its number may pass to another process, so no signal is sent then.
    if (pid_ > 0 && !exitCode_) ::kill(pid_, signal);
}

CommandResult runCommand(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env,
                         Milliseconds timeout) {
    ProcessOptions options;
    options.args = args;
    options.env = env;
    // Empty text rather than none: the command meets end of file at once instead of waiting for
    // input.
    options.stdinText = "";
    ChildProcess child(options);
    CommandResult result;
    // After a timeout this is nullopt, and the destructor of child kills the command on return.
    result.exitCode = child.wait(timeout);
    result.out = child.out();
    result.err = child.err();
    return result;
}

size_t procStatusKiB(const std::string& pid, const std::string& field) {
    std::ifstream status("/proc/" + pid + "/status");
    // The colon makes the whole field name match. From "VmSize:   1234 kB" stoul() skips the
    // blanks and stops at the unit, giving 1234.
    const std::string key = field + ":";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0) return std::stoul(line.substr(key.size()));
    return 0;
}

std::vector<std::string> openFiles(int pid) {
    std::vector<std::string> files;
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        // A descriptor closed since the folder was listed has no link to read any more and is left
        // out.
        if (!error) files.push_back(target);
    }
    return files;
}

std::vector<std::string> openFilesIn(int pid, const std::string& folder) {
    std::vector<std::string> files;
    // With folder "/tmp/a", "/tmp/a/x" is kept; "/tmp/ab/x" fails the prefix with its slash, and
    // "/tmp/a/b/x" has a further slash.
    for (const std::string& file : openFiles(pid))
        if (file.rfind(folder + "/", 0) == 0 && file.find('/', folder.size() + 1) == std::string::npos)
            files.push_back(file);
    return files;
}

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}
