// The memory of a fitting's workers, all of it taken on the calling thread before any of them
// starts, for as many workers as there is room for.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "fit/fit_streams.h"

namespace fit {

// The rewritten text goes to the relay once it holds kChunkBytes. Its buffers are reserved at
// kTextBytes and never outgrow them: a run of lines is rewritten into a buffer only when the
// most that run can become fits (fit_rewrite.cpp), otherwise the buffer goes first.
constexpr size_t kTextBytes = kChunkBytes + kChunkBytes / 2;

// The memory of the fitting's workers, all taken before any of them starts, so that what the
// fitting holds depends on the input and on the room there is, never on how the threads happen
// to run: each worker's read buffer, the text it rewrites into and its relay slot's text, and
// the output's buffer. The texts go round between workers, slots and output, and as none ever
// outgrows kTextBytes, the workers allocate nothing.
class WorkerMemory {
public:
    // Memory for `most` workers, or for as many as there is room for while what the fitting
    // needs besides (the workers' stacks and a little more) stays free. Throws std::bad_alloc
    // when there is not room for one.
    explicit WorkerMemory(unsigned most);

    unsigned workers() const { return static_cast<unsigned>(reads_.size()); }
    char* readBuffer(unsigned w) { return reads_[w].get(); }  // kReadBufferBytes (fit_parts.h)
    std::string& text(unsigned w) { return texts_[w]; }       // reserved at kTextBytes
    std::string& slotText(unsigned w) { return slotTexts_[w]; }  // reserved at kTextBytes
    std::string& outputText() { return outputText_; }          // reserved at kTextBytes

private:
    void addWorker();

    std::vector<std::unique_ptr<char[]>> reads_;
    std::vector<std::string> texts_, slotTexts_;
    std::string outputText_;
};

}  // namespace fit
