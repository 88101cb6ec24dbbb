// The temporary file of obj_fit removed by the signals that end it.
#include "fit/fit_cleanup.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fit {

namespace {

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

char guardedName[PATH_MAX];
volatile sig_atomic_t guarding = 0;

extern "C" void removeTempAndEnd(int signal) {
    if (guarding) ::unlink(guardedName);
    // The signal is blocked while its handler runs: raised again with the default action, it
    // ends the process as soon as the handler returns, with the status a shell expects.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

sigset_t cleanedSignals() {
    sigset_t set;
    ::sigemptyset(&set);
    for (int s : kCleanedSignals) ::sigaddset(&set, s);
    return set;
}

// Holds the cleaned signals on this thread for its lifetime; errno is left as it was.
class HeldSignals {
public:
    HeldSignals() {
        const sigset_t set = cleanedSignals();
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~HeldSignals() {
        const int saved = errno;
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        errno = saved;
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t old_;
};

}  // namespace

void installSignalCleanup() {
    struct sigaction action {};
    action.sa_handler = removeTempAndEnd;
    action.sa_mask = cleanedSignals();  // one handler at a time
    for (int s : kCleanedSignals) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
}

int createGuardedTemp(std::string& pattern, int flags) {
    if (pattern.size() >= sizeof guardedName) {
        errno = ENAMETOOLONG;
        return -1;
    }
    HeldSignals held;
    std::memcpy(guardedName, pattern.c_str(), pattern.size() + 1);
    const int fd = ::mkostemp(guardedName, flags);
    if (fd < 0) return -1;
    guarding = 1;
    pattern = guardedName;
    return fd;
}

int unlinkGuardedTemp() {
    HeldSignals held;
    const int result = ::unlink(guardedName);
    guarding = 0;
    return result;
}

int renameGuardedTemp(const std::string& to) {
    HeldSignals held;
    const int result = ::rename(guardedName, to.c_str());
    guarding = 0;
    return result;
}

}  // namespace fit
