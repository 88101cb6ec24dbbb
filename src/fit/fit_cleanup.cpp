// The temporary file of obj_fit removed by the signals that end it.
#include "fit/fit_cleanup.h"

#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "load/file_replacement.h"

namespace fit {

namespace {

// Sent to the process (or to a thread by another): held on the workers. Their default action
// ends the process.
constexpr int kAsynchronousSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2,
    SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Mostly caused by the thread that receives them (abort() unblocks SIGABRT itself): a fault
// that is held ends the process at once, without the handler, so the workers never hold these.
// Only the short calls that make and put away the temporary file do, which cause none.
constexpr int kFaultSignals[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP};

char guardedName[PATH_MAX];
// Read by the handler on whichever thread it runs: lock-free, so that reading it there is
// async-signal-safe, and ordered after the name it guards.
std::atomic<bool> guarding{false};
static_assert(ATOMIC_BOOL_LOCK_FREE == 2, "the handler reads `guarding`");

extern "C" void removeTempAndEnd(int signal) {
    if (guarding.load()) ::unlink(guardedName);
    // The signal is blocked while its handler runs: raised again with the default action, it
    // ends the process as soon as the handler returns, with the status a shell expects.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Calls f(signal) for every signal the handler takes, the asynchronous ones when `faults` is
// false, all when it is true.
template <class F>
void forEachCleanedSignal(bool faults, F&& f) {
    for (int s : kAsynchronousSignals) f(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
    if (faults)
        for (int s : kFaultSignals) f(s);
}

sigset_t cleanedSignals(bool faults) {
    sigset_t set;
    ::sigemptyset(&set);
    forEachCleanedSignal(faults, [&](int s) { ::sigaddset(&set, s); });
    return set;
}

// Holds every signal of the handler on this thread while it lives, the faults included: sent
// by kill(), they come at any moment too, and one between the file's creation and its name's
// guarding would leave the file. Put back as it was, errno included.
class EverySignalHeld {
public:
    EverySignalHeld() {
        const sigset_t set = cleanedSignals(true);
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~EverySignalHeld() {
        const int saved = errno;
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        errno = saved;
    }
    EverySignalHeld(const EverySignalHeld&) = delete;
    EverySignalHeld& operator=(const EverySignalHeld&) = delete;

private:
    sigset_t old_;
};

// The "XXXXXX" that ends a name's pattern, filled from this process's id and the attempt, so
// that only a file left by an earlier process of the same id can be in the way.
constexpr size_t kPatternBytes = 6;
constexpr int kNameAttempts = 100;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr uint64_t kLetterCount = sizeof kLetters - 1;

void fillWithLetters(char* letters, int attempt) {
    uint64_t value = uint64_t(::getpid()) * kNameAttempts + uint64_t(attempt);
    for (size_t i = 0; i < kPatternBytes; ++i, value /= kLetterCount)
        letters[i] = kLetters[value % kLetterCount];
}

}  // namespace

void installSignalCleanup() {
    struct sigaction action {};
    action.sa_handler = removeTempAndEnd;
    action.sa_mask = cleanedSignals(true);  // one handler at a time
    forEachCleanedSignal(true, [&](int s) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
        ::sigaction(s, &action, nullptr);
    });
    ::signal(SIGXFSZ, SIG_IGN);
}

SignalsHeld::SignalsHeld() {
    const sigset_t set = cleanedSignals(false);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
}

SignalsHeld::~SignalsHeld() {
    const int saved = errno;
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    errno = saved;
}

int createGuardedTemp(std::string& pattern, int flags) {
    if (pattern.size() >= sizeof guardedName) {
        errno = ENAMETOOLONG;
        return -1;
    }
    EverySignalHeld held;
    std::memcpy(guardedName, pattern.c_str(), pattern.size() + 1);
    const int fd = ::mkostemp(guardedName, flags);
    if (fd < 0) return -1;
    guarding = true;
    pattern = guardedName;
    return fd;
}

int nameGuardedTemp(int fd, std::string& pattern) {
    if (pattern.size() >= sizeof guardedName || pattern.size() < kPatternBytes) {
        errno = pattern.size() < kPatternBytes ? EINVAL : ENAMETOOLONG;
        return -1;
    }
    EverySignalHeld held;
    std::memcpy(guardedName, pattern.c_str(), pattern.size() + 1);
    char* const letters = guardedName + pattern.size() - kPatternBytes;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        fillWithLetters(letters, attempt);
        if (nameUnnamedFile(fd, guardedName) == 0) {
            guarding = true;
            pattern = guardedName;
            return 0;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

int unlinkGuardedTemp() {
    EverySignalHeld held;
    const int result = ::unlink(guardedName);
    guarding = false;
    return result;
}

int renameGuardedTemp(const std::string& to) {
    EverySignalHeld held;
    const int result = ::rename(guardedName, to.c_str());
    guarding = false;
    return result;
}

}  // namespace fit
