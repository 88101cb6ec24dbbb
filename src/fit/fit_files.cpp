// Fitting OBJ files: the input cut into parts of whole lines, measured and then rewritten by
// worker threads whose memory is all taken first, the copy put in place when complete.
#include "fit/fit_files.h"

#include <new>

#include "fit/fit_measure.h"
#include "fit/fit_memory.h"
#include "fit/fit_parts.h"
#include "fit/fit_rewrite.h"
#include "fit/fit_streams.h"
#include "fit/fit_workers.h"

namespace fit {

namespace {

// The fitting, which throws std::bad_alloc when memory runs out: the workers' threads have all
// ended by then, and the output's temporary file goes with `output`.
bool fitOrThrow(const std::string& in, const std::string& out, UpAxis up, Failure& failure,
                size_t partBytes) {
    Input input;
    Parts parts(input);
    Bounds bounds;
    if (!input.open(in, failure) || !parts.cut(partBytes, failure)) return false;
    WorkerMemory memory(workerCount(parts.count()));
    if (!measure(parts, memory, bounds, failure)) return false;
    const Placement placement = placementFor(bounds, up);
    Output output;
    return output.open(out, failure) && rewrite(parts, placement, memory, output, failure) &&
           output.finish(failure);
}

}  // namespace

bool fitFile(const std::string& in, const std::string& out, UpAxis up, Failure& failure,
             size_t partBytes) {
    try {
        return fitOrThrow(in, out, up, failure, partBytes);
    } catch (const std::bad_alloc&) {
        failure = {inputName(in), kOutOfMemory, 0};
        return false;
    }
}

}  // namespace fit
