// The first pass of a fitting: the box around the model's positions, measured part by part by
// the workers.
#pragma once

#include "fit/fit_failure.h"
#include "fit/fit_memory.h"
#include "fit/fit_parts.h"
#include "fit/fit_placement.h"

namespace fit {

// Adds to `bounds` the box around the positions of every part, measured by the workers of
// `memory` (this thread and threads of their own), each taking the next part not yet taken: a
// thread that could not be started leaves its parts to the others. The workers allocate
// nothing. Returns false with `failure` set when a read fails; throws std::bad_alloc, once every
// worker ended, when memory ran out.
bool measure(const Parts& parts, WorkerMemory& memory, Bounds& bounds, Failure& failure);

}  // namespace fit
