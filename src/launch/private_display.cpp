// Starting the private X server of a picture and waiting until it answers.
#include "launch/private_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

namespace launch {

namespace {

constexpr const char* kServer = "Xvfb";
constexpr const char* kServerName = "виртуальный X-сервер Xvfb";
// The descriptor the server writes its display number to, right after its standard ones.
constexpr int kDisplayFd = 3;
// Where the child parks its ends while it sets 0 to 3: above any of them.
constexpr int kParkedFd = 10;
constexpr int kExecFailed = 127;
// How much of the end of the server's log is searched for its reason.
constexpr off_t kLogTail = 4096;
constexpr const char* kFatal = "Fatal server error:";
// How long a server that never answered gets to end by SIGTERM before SIGKILL.
constexpr auto kStopGrace = std::chrono::seconds(1);

PrivateDisplay failed(const std::string& what) { return {"", what}; }

PrivateDisplay failedCall(int error) {
    return failed(std::string("не удаётся запустить ") + kServerName + ": " + std::strerror(error));
}

std::string searchPath() {
    if (const char* path = std::getenv("PATH")) return path;
    std::string path(::confstr(_CS_PATH, nullptr, 0), '\0');
    ::confstr(_CS_PATH, path.data(), path.size());
    path.resize(std::strlen(path.c_str()));
    return path;
}

// The first executable file `name` in a folder of PATH (an empty entry is the working
// directory), as execvp would run it; empty when there is none.
std::string findInPath(const std::string& name) {
    const std::string folders = searchPath();
    for (size_t at = 0; at <= folders.size();) {
        const size_t colon = std::min(folders.find(':', at), folders.size());
        const std::string folder = folders.substr(at, colon - at);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = colon + 1;
    }
    return {};
}

// In the child: the descriptors and signals the server starts with, then the server.
[[noreturn]] void becomeServer(char* const* argv, pid_t parent, int readyFd, int logFd) {
    // The launcher may have ended between the fork and this call, with no signal sent.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) ::_exit(kExecFailed);
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const int ready = ::fcntl(readyFd, F_DUPFD_CLOEXEC, kParkedFd);
    const int log = ::fcntl(logFd, F_DUPFD_CLOEXEC, kParkedFd);
    if (nothing < 0 || ready < 0 || log < 0 || ::dup2(nothing, STDIN_FILENO) < 0 ||
        ::dup2(nothing, STDOUT_FILENO) < 0 || ::dup2(log, STDERR_FILENO) < 0 ||
        ::dup2(ready, kDisplayFd) < 0)
        ::_exit(kExecFailed);
    ::close_range(kDisplayFd + 1, ~0U, 0);
    // A SIGTERM ignored by whoever started the launcher would outlast the parent-death signal.
    ::signal(SIGTERM, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(argv[0], argv);
    ::_exit(kExecFailed);
}

enum class Answer { display, ended, silent };

// Reads the display number the server writes, "N\n", until the deadline.
Answer readDisplayNumber(int fd, std::string& number) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kServerStartSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Answer::silent;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return Answer::silent;
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        // The end of the pipe, or anything but digits, is a server that gave up.
        if (n <= 0 || (c != '\n' && (c < '0' || c > '9'))) return Answer::ended;
        if (c == '\n') return number.empty() ? Answer::ended : Answer::display;
        number += c;
    }
}

// The end of the server's log, its "(EE)" marks taken out, as trimmed lines that are not empty.
std::vector<std::string> logLines(int fd) {
    struct stat st {};
    const off_t size = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    const off_t from = std::max<off_t>(0, size - kLogTail);
    std::string text(static_cast<size_t>(size - from), '\0');
    const ssize_t got = ::pread(fd, text.data(), text.size(), from);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    for (size_t at; (at = text.find("(EE)")) != std::string::npos;) text.replace(at, 4, "\n");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        lines.push_back(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
    }
    return lines;
}

// Why the server ended, in its own words: what follows "Fatal server error:", else its last
// line, else its exit status.
std::string whyItEnded(int logFd, int status) {
    const std::vector<std::string> lines = logLines(logFd);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(kFatal, 0) != 0) continue;
        const std::string rest = lines[i].substr(std::strlen(kFatal));
        if (rest.find_first_not_of(' ') != std::string::npos) return rest.substr(rest.find_first_not_of(' '));
        if (i + 1 < lines.size()) return lines[i + 1];
    }
    if (!lines.empty()) return lines.back();
    if (WIFSIGNALED(status)) return "завершён сигналом " + std::to_string(WTERMSIG(status));
    return "код выхода " + std::to_string(WEXITSTATUS(status));
}

// Reaps the server and returns its wait status: one that is ending by itself gets a second to
// do so, one that never answered SIGTERM first; SIGKILL ends what is left after that.
int endServer(pid_t pid, bool endingByItself) {
    if (!endingByItself) ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

}  // namespace

PrivateDisplay startPrivateDisplay() {
    const std::string program = findInPath(kServer);
    if (program.empty())
        return failed(std::string("нет программы ") + kServer +
                      ": картинку без окна на экране снимает виртуальный X-сервер, установите "
                      "пакет xvfb");
    std::string fd = std::to_string(kDisplayFd), screen = kServerScreen;
    std::string args[] = {program, "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp",
                          "-terminate"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return failedCall(errno);
    const int log = ::memfd_create("Xvfb log", MFD_CLOEXEC);
    const pid_t parent = ::getpid();
    const pid_t pid = log < 0 ? -1 : ::fork();
    if (pid == 0) becomeServer(argv.data(), parent, ends[1], log);
    const int error = errno;
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        if (log >= 0) ::close(log);
        return failedCall(error);
    }
    std::string number;
    const Answer answer = readDisplayNumber(ends[0], number);
    ::close(ends[0]);
    PrivateDisplay display{":" + number, ""};
    if (answer == Answer::silent) {
        endServer(pid, false);
        display = failed(std::string(kServerName) + " не ответил за " +
                         std::to_string(kServerStartSeconds) + " с");
    } else if (answer == Answer::ended) {
        const int status = endServer(pid, true);
        display = failed(std::string(kServerName) + " не запустился: " + whyItEnded(log, status));
    }
    ::close(log);
    return display;
}

}  // namespace launch
