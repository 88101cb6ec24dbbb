// Slices of a regular OBJ file, parsed at once by worker threads and merged in file order.
#include "obj/obj_slices.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "load/load_workers.h"
#include "load/memory_advice.h"
#include "obj/line_starts.h"
#include "obj/obj_blocks.h"

namespace {

constexpr uint64_t kSlicedFromBytes = uint64_t(8) << 20;
constexpr uint64_t kMinSliceBytes = uint64_t(4) << 20;

// Parts are moved into the merged lists and freed a batch at a time, so that the memory of the
// lists never holds much more than one copy: reserved pages are only taken when written, and
// each batch's range is first written on every core just before its entries arrive. A batch is
// one slice of a big file, or as many of a stream's small parts as make up kMergeBatchBytes:
// first writes spread over the cores pay off only in large runs.
constexpr size_t kMergeBatchBytes = size_t(32) << 20;
constexpr size_t kListCount = ObjLists::kCount;
using ListSizes = std::array<size_t, kListCount>;

ListSizes sizesOf(const ObjLists& lists) {
    ListSizes sizes{};
    size_t i = 0;
    lists.forEach([&](const auto& list) { sizes[i++] = list.size(); });
    return sizes;
}

void addSizes(ListSizes& to, const ListSizes& more) {
    for (size_t i = 0; i < kListCount; ++i) to[i] += more[i];
}

size_t entryBytes(SliceLists& part) {
    size_t bytes = 0;
    part.lists().forEach([&](const auto& list) { bytes += list.size() * sizeof(list[0]); });
    return bytes;
}

void moveBatch(const ObjLists& into, SliceLists* parts, size_t count, unsigned workers) {
    ListSizes added{};
    for (size_t k = 0; k < count; ++k) addSizes(added, sizesOf(parts[k].lists()));
    size_t i = 0;
    into.forEach([&](auto& list) {
        touchPagesInParallel(list.data() + list.size(), added[i++] * sizeof(list[0]), workers);
    });
    for (size_t k = 0; k < count; ++k) {
        ObjLists::forEachPair(into, parts[k].lists(), [&](auto& list, auto& own) {
            list.insert(list.end(), std::make_move_iterator(own.begin()),
                        std::make_move_iterator(own.end()));
            releaseMemory(own);
        });
    }
}

void appendSlices(const ObjLists& into, std::vector<SliceLists>& slices, unsigned workers) {
    ListSizes totals = sizesOf(into);
    for (SliceLists& slice : slices) addSizes(totals, sizesOf(slice.lists()));
    size_t i = 0;
    into.forEach([&](auto& list) { reserveInHugePages(list, totals[i++]); });
    for (size_t first = 0; first < slices.size();) {
        size_t last = first;
        for (size_t bytes = 0; last < slices.size() && bytes < kMergeBatchBytes; ++last)
            bytes += entryBytes(slices[last]);
        moveBatch(into, slices.data() + first, last - first, workers);
        first = last;
    }
}

// Relative indices of a slice were counted from its own first entries; the entries of the
// slices before it come first in the whole file.
void rebaseRelativeIndices(SliceLists& slice, const size_t before[3]) {
    for (const RelativeIndex& r : slice.relative) {
        Face& face = slice.faces[r.face];
        IndexList* const lists[3] = {&face.vertexIndices, &face.texCoordIndices,
                                     &face.normalIndices};
        IndexList& list = *lists[r.list];
        // Wrapping as the one-thread parse's cast to 32 bits does.
        list.set(r.entry, static_cast<int32_t>(static_cast<uint32_t>(list[r.entry]) +
                                               static_cast<uint32_t>(before[r.list])));
    }
}

}  // namespace

unsigned slicesFor(uint64_t size) {
    if (size < kSlicedFromBytes) return 1;
    const uint64_t most = size / kMinSliceBytes;
    return static_cast<unsigned>(std::min<uint64_t>(usableCores(), most));
}

bool parseSlices(int fd, uint64_t size, ObjLists lists, unsigned slices, size_t blockSize) {
    std::vector<uint64_t> starts(slices + 1, size);
    starts[0] = 0;
    for (unsigned k = 1; k < slices; ++k) {
        const uint64_t nominal = std::max(size / slices * k, starts[k - 1] + 1);
        if (nominal >= size) break;
        if (!lineStartFrom(fd, nominal, size, starts[k])) return false;
    }
    std::vector<SliceLists> later(slices - 1);
    std::vector<char> ok(slices, 0);
    runWorkers(slices, [&](unsigned k) {
        const ByteSource source{fd, starts[k], starts[k + 1] - starts[k], k == 0, true};
        if (k == 0) {
            LineParser parser(lists);
            ok[0] = parseBlocks(source, parser, blockSize);
            return;
        }
        SliceLists& mine = later[k - 1];
        LineParser parser(mine.lists());
        parser.recordRelativeIndices();
        ok[k] = parseBlocks(source, parser, blockSize);
        mine.relative = parser.takeRelativeIndices();
    });
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return false;
    mergeSlices(lists, later, slices);
    return true;
}

void mergeSlices(const ObjLists& into, std::vector<SliceLists>& later, unsigned workers) {
    size_t before[3] = {into.vertices.size(), into.texCoords.size(), into.normals.size()};
    for (SliceLists& slice : later) {
        rebaseRelativeIndices(slice, before);
        before[0] += slice.vertices.size();
        before[1] += slice.texCoords.size();
        before[2] += slice.normals.size();
        releaseMemory(slice.relative);
    }
    appendSlices(into, later, workers);
}
