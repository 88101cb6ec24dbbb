// The second pass of a fitting: every part rewritten by the workers and written out in order.
#pragma once

#include "fit/fit_failure.h"
#include "fit/fit_memory.h"
#include "fit/fit_parts.h"
#include "fit/fit_placement.h"
#include "fit/fit_streams.h"

namespace fit {

// Writes the fitted copy of every part to `output`, in part order, through its buffer, which
// takes the output text of `memory`. The workers of `memory` rewrite
// the parts (fit_lines.h's Writer) while this thread writes what they hand over (fit_relay.h);
// threads that cannot be started (the system's limit on threads, or no room left for a stack)
// leave their shares to those that could, and with none this thread does it all. The workers
// allocate nothing. Returns false with `failure` set when a read or a write fails; throws
// std::bad_alloc, once every worker ended, when memory ran out. Does not finish `output`.
bool rewrite(const Parts& parts, const Placement& placement, WorkerMemory& memory, Output& output,
             Failure& failure);

}  // namespace fit
