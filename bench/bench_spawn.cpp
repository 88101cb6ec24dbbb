// Child processes for the benchmark, with what they print collected through a pipe.
#include "bench_spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Runs a program in a forked child, gathers its output through a pipe and judges how it ended;
// helpers choose cores and read figures from /proc. In the child, execChild sets core,
// environment, directory and descriptors, then replaces the process and never returns. In the
// parent, spawn drains the pipe with collect before reap fetches the exit status, both against one
// deadline. The pipe is close-on-exec and only the copy made by dup2 survives; a quiet child
// therefore closes it at exec, and reap does the waiting.
[[noreturn]] void execChild(const Spawn& s, int outFd) {
    pinToCpu(s.cpu);
    for (const auto& [key, value] : s.env) ::setenv(key.c_str(), value.c_str(), 1);
    if (!s.workDir.empty() && ::chdir(s.workDir.c_str()) != 0) ::_exit(126);
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(s.quiet ? devnull : outFd, 1);
    ::dup2(devnull, 2);
    std::vector<char*> argv;
    for (const std::string& a : s.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Reads the child's output until it closes it or the deadline passes; false when time ran out.
bool collect(int fd, double deadline, std::string& out) {
    pollfd p{fd, POLLIN, 0};
    char chunk[4096];
    for (;;) {
        // Under one millisecond rounds down to 0 and counts as expired.
        const int left = static_cast<int>((deadline - nowSeconds()) * 1000);
        if (left <= 0 || ::poll(&p, 1, left) <= 0) return false;
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // End of file arrives only when every write end is closed, which is why spawn closes its
        // own copy right after the fork.
        if (got <= 0) return true;
        out.append(chunk, static_cast<size_t>(got));
    }
}

// Waits for the child to end until the deadline; false, with the child still running, when
// the time ran out.
bool reap(pid_t pid, double deadline, int& status) {
    constexpr useconds_t kPollMicroseconds = 10000;
    for (;;) {
        // WNOHANG returns at once while the child runs. Asking before looking at the clock gives a
        // child one last check even if collect used up the time.
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        if (nowSeconds() >= deadline) return false;
        ::usleep(kPollMicroseconds);
    }
}

}  // namespace

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double nowSeconds() { return static_cast<double>(nowNs()) * 1e-9; }

SpawnResult spawn(const Spawn& s) {
    SpawnResult r;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return r;
    // Taken before the fork, so that process creation is part of any time measured from it.
    r.startNs = nowNs();
    const pid_t pid = ::fork();
    if (pid == 0) execChild(s, fds[1]);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return r;
    }
    const bool sampled = s.sampleAfterSeconds > 0;
    const double deadline = nowSeconds() + (sampled ? s.sampleAfterSeconds : s.timeoutSeconds);
    int status = 0;
    // If collect times out, reap is skipped. Either way a child that has not ended is still
    // unwaited, so its pid cannot be reused before the sample and the kill below.
    const bool ended = collect(fds[0], deadline, r.out) && reap(pid, deadline, status);
    ::close(fds[0]);
    if (!ended) {
        // Has to come before the kill, while the process still has its memory figures.
        if (sampled) r.sampledHwm = peakResidentBytes(std::to_string(pid));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    // A sampled child succeeds by still running at the deadline; one that ended early, even with
    // exit code 0, counts as failed.
    r.ok = sampled ? !ended : ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

void pinToCpu(int cpu) {
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    // Pid 0 means the caller. The mask survives exec, so pinning in execChild also holds for the
    // program it starts.
    sched_setaffinity(0, sizeof set, &set);
}

int allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
}

int pickCpu(int wanted) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    // Searches upwards from `wanted`, then starts over at 0. With cores 2 and 3 allowed, wanted 3
    // gives 3 and wanted 5 gives 2.
    for (int c = std::max(wanted, 0); c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) return c;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) return c;
    return -1;
}

namespace {

// Idle ticks of each core, from /proc/stat ("cpuN user nice system idle iowait ...").
std::vector<long long> idleTicks() {
    std::vector<long long> idle;
    FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return idle;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        int cpu = -1;
        long long user = 0, nice = 0, system = 0, ticks = 0;
        const int fields =
            std::sscanf(line, "cpu%d %lld %lld %lld %lld", &cpu, &user, &nice, &system, &ticks);
        if (fields != 5) continue;
        if (cpu >= static_cast<int>(idle.size())) idle.resize(static_cast<size_t>(cpu) + 1, -1);
        idle[static_cast<size_t>(cpu)] = ticks;
    }
    std::fclose(f);
    return idle;
}

}  // namespace

int idlestCpu() {
    constexpr useconds_t kSampleMicroseconds = 100000;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    const std::vector<long long> before = idleTicks();
    ::usleep(kSampleMicroseconds);
    const std::vector<long long> after = idleTicks();
    // The answer if no core yields a usable pair of samples.
    int best = pickCpu(0);
    long long bestIdle = -1;
    for (size_t c = 0; c < after.size() && c < before.size(); ++c) {
        const long long idle = after[c] - before[c];
        // Idle counts only grow in meaning as differences: gains of 3 and 9 ticks pick the second
        // core. Entries of -1 had no sample and are passed over, and a tie keeps the lower core
        // number.
        if (CPU_ISSET(c, &set) && before[c] >= 0 && idle > bestIdle) {
            bestIdle = idle;
            best = static_cast<int>(c);
        }
    }
    return best;
}

Values parseValues(const std::string& text) {
    Values values;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        const size_t eq = word.find('=');
        // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". Words without '=' are
        // dropped, and a repeated key keeps its last value.
        if (eq != std::string::npos) values[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return values;
}

double number(const Values& v, const std::string& key) {
    const auto it = v.find(key);
    // Text that is not a number comes back as 0 from atof, so only a missing key gives -1 by
    // itself.
    return it == v.end() ? -1 : std::atof(it->second.c_str());
}

long long peakResidentBytes(const std::string& pid) {
    const std::string path = "/proc/" + pid + "/status";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    char line[256];
    long long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atoll(line + 6);
    std::fclose(f);
    // The kernel reports kB in units of 1024 bytes: 1234 kB becomes 1263616. -1 remains when no
    // VmHWM line was found.
    return kb < 0 ? -1 : kb * 1024;
}
