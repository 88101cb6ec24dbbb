// Slices of a regular OBJ file, parsed at once by worker threads, then merged in file order.
#include "obj/obj_slices.h"

#include <algorithm>
#include <vector>

#include "load/load_workers.h"
#include "obj/line_starts.h"
#include "obj/obj_blocks.h"
#include "obj/obj_merge.h"

namespace {

// Cuts the file at line starts, parses slice 0 straight into the caller's lists and the later ones
// into their own, then merges once every slice has succeeded.
constexpr uint64_t kSlicedFromBytes = uint64_t(8) << 20;
constexpr uint64_t kMinSliceBytes = uint64_t(4) << 20;

}  // namespace

unsigned slicesFor(uint64_t size) {
    if (size < kSlicedFromBytes) return 1;
    // Rounds down: 23 MiB allows at most 5 slices.
    const uint64_t most = size / kMinSliceBytes;
    return static_cast<unsigned>(std::min<uint64_t>(usableCores(), most));
}

bool parseSlices(int fd, uint64_t size, ObjListSet& lists, unsigned slices, size_t blockSize) {
    // Starts the loop below never reaches stay at size, which leaves those slices empty.
    std::vector<uint64_t> starts(slices + 1, size);
    starts[0] = 0;
    for (unsigned k = 1; k < slices; ++k) {
        // Keeps starts rising past a long line: with 100 bytes, 4 slices and starts[1] at 60, the
        // next search begins at 61, not 50.
        const uint64_t nominal = std::max(size / slices * k, starts[k - 1] + 1);
        if (nominal >= size) break;
        if (!lineStartFrom(fd, nominal, size, starts[k])) return false;
    }
    std::vector<PartLists> later(slices - 1);
    // Not vector<bool>, whose packed bits would make threads race on neighbouring flags.
    std::vector<char> ok(slices, 0);
    runWorkers(slices, [&](unsigned k) {
        const ByteSource source{fd, starts[k], starts[k + 1] - starts[k], k == 0, true};
        if (k == 0) {
            LineParser parser(lists);
            ok[0] = parseBlocks(source, parser, blockSize);
            return;
        }
        PartLists& mine = later[k - 1];
        LineParser parser(mine);
        parser.recordRelativeIndices();
        ok[k] = parseBlocks(source, parser, blockSize);
        mine.relative = parser.takeRelativeIndices();
    });
    // Slice 0 may have appended entries by now; parseObjFileInSlices cuts them off.
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return false;
    mergeParts(lists, later, slices);
    return true;
}
