// What obj_fit leaves behind when a signal ends it: nothing. The temporary file it is writing
// (or spooling, until it is unlinked) is removed by the handler of SIGINT, SIGTERM and SIGHUP,
// which then ends the process by the same signal, as if there were no handler.
//
// The handler only calls unlink on a name kept in a static buffer, which is async-signal-safe.
// The name is put there before the file exists and taken away only once the file is gone or
// renamed into place, both with the three signals held, so there is no moment when a file
// exists that the handler would not remove, nor one when it would remove the finished output.
// One temporary file is guarded at a time; they are made and put away on the thread that
// starts the workers, while no worker runs.
#pragma once

#include <string>

namespace fit {

// Installs the handlers of SIGINT, SIGTERM and SIGHUP (a signal ignored at start stays
// ignored) and ignores SIGXFSZ, so that a file-size limit makes a write fail with EFBIG, a write
// error like any other, instead of ending the process with the file half written.
void installSignalCleanup();

// Creates a file from `pattern` (a path ending in "XXXXXX") with mkostemp(pattern, flags) and
// guards its name, which `pattern` holds on return. Returns the descriptor, or -1 with errno
// set (ENAMETOOLONG when the pattern does not fit the buffer); the name is then not guarded.
int createGuardedTemp(std::string& pattern, int flags);

// Unlinks the guarded file, or renames it to `to`, and guards no name any longer. Return
// rename's or unlink's result, with its errno.
int unlinkGuardedTemp();
int renameGuardedTemp(const std::string& to);

}  // namespace fit
