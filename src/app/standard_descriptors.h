// Standard descriptors that a program was started without.
//
// A closed standard input, output or error would be handed to the next file or connection the
// program opens, and what was meant for the console would go there (or a file would be read as
// standard input). Needs no GL context.
#pragma once

// Opens /dev/null with `openFlags` (O_RDWR, O_RDONLY, ...) on each of descriptors 0, 1 and 2
// that is closed, so that the next open gets a descriptor above them. With O_RDONLY a write to
// a closed standard output or error still fails (EBADF), as it would have, while a read of a
// closed standard input reads nothing. Call it before anything is opened. A descriptor that
// cannot be held (no /dev/null) is left closed.
void holdClosedStandardDescriptors(int openFlags);
