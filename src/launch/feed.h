// The feeding of a model to the program through a pipe, by a thread of the library the launcher
// preloads into it (handover.h's Feed). The thread ends with the program: no process is left
// behind it, and none waits to be reaped.
#pragma once

#include "launch/handover.h"

namespace launch {

// Starts the thread that writes the feed's text into its pipe and closes the pipe when the
// whole text is written. It prints one line on standard error and ends the program when the
// source fails: with exit code 1 past the limit or when the text is not OBJ, by SIGTERM when
// the source cannot be read or unpacked (so the program never reads the end of a partial
// model). When the program closes its end of the pipe first, the feed just stops. Takes every
// signal away from the thread, so that they reach the program as before (and a closed pipe
// is an error of a write, not a SIGPIPE). The thread reads the memory file of the head from
// its start and closes it, and closes the source and the pipe when it is done.
void startFeed(const Feed& feed);

}  // namespace launch
