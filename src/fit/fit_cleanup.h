// What obj_fit leaves behind when a signal ends it: nothing. The temporary file it is writing
// (or spooling, until it is unlinked) is removed by the handler of every signal whose default
// action ends the process and that can be caught: SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM,
// SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSTKFLT, the
// real-time signals, and the faults SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS and
// SIGTRAP. The handler then ends the process by the same signal, as if there were no handler
// (with a core dump where the default action makes one). SIGXFSZ is ignored instead, so that a
// file-size limit makes a write fail, an error like any other (see installSignalCleanup). A
// write to a closed pipe thus ends obj_fit by SIGPIPE, like any filter, unless SIGPIPE was
// ignored at start, when the write fails with EPIPE. SIGKILL cannot be caught: the output has
// no name while it is written (load/file_replacement.h), only for the moment between its naming
// and its renaming into place; where the file system has no unnamed files, SIGKILL can leave
// the temporary file beside OUT.
//
// The handler only calls unlink on a name kept in a static buffer, which is async-signal-safe.
// The name is put there before the file exists and taken away only once the file is gone or
// renamed into place, both with every signal of the handler held on the calling thread, so
// there is no moment when a file exists that the handler would not remove, nor one when it
// would remove the finished output. One temporary file is guarded at a time; they are made and
// put away on the thread that starts the workers, while no worker runs. The workers hold the
// asynchronous signals (all but the faults) for their whole life (SignalsHeld), so a signal sent
// to the process runs the handler on that thread.
#pragma once

#include <signal.h>

#include <string>

namespace fit {

// Installs the handler of the signals above. A signal that is ignored at start stays ignored
// (the caller asked for it: `nohup`, or SIGPIPE ignored so that a closed pipe is a write error),
// and one that already has a handler (a sanitizer's) keeps it. Ignores SIGXFSZ, so that a
// file-size limit makes a write fail with EFBIG instead of ending the process.
void installSignalCleanup();

// Holds the asynchronous signals of the handler on this thread while it lives, and puts the
// thread's signal mask back as it was when it goes; errno is left as it was. Threads started
// meanwhile inherit the mask, and so keep the signals held for their whole life, which is how
// the fitting starts its workers. The faults are not held: one that a thread causes ends the
// process through the handler wherever it happens.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

// Creates a file from `pattern` (a path ending in "XXXXXX") with mkostemp(pattern, flags) and
// guards its name, which `pattern` holds on return. Returns the descriptor, or -1 with errno
// set (ENAMETOOLONG when the pattern does not fit the buffer); the name is then not guarded.
int createGuardedTemp(std::string& pattern, int flags);

// Gives the unnamed file open on `fd` a new name from `pattern` (as createGuardedTemp) and
// guards it. Returns 0, or -1 with errno set; the name is then not guarded.
int nameGuardedTemp(int fd, std::string& pattern);

// Unlinks the guarded file, or renames it to `to`, and guards no name any longer. Return
// rename's or unlink's result, with its errno.
int unlinkGuardedTemp();
int renameGuardedTemp(const std::string& to);

}  // namespace fit
