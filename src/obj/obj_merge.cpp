// The merge of parts parsed on their own into the lists of a one-thread parse.
#include "obj/obj_merge.h"

#include <iterator>

#include "load/load_workers.h"
#include "load/memory_advice.h"

namespace {

// Parts are moved into the merged lists and freed a batch at a time, so that the memory of the
// lists never holds much more than one copy: reserved pages are only taken when written, and
// each batch's range is first written on every core just before its entries arrive. A batch is
// one slice of a big file, or as many of a stream's small parts as make up kMergeBatchBytes:
// first writes spread over the cores pay off only in large runs.
constexpr size_t kMergeBatchBytes = size_t(32) << 20;

void addSizes(obj::ListSizes& to, const obj::ListSizes& more) {
    for (size_t i = 0; i < obj::kListCount; ++i) to[i] += more[i];
}

size_t entryBytes(const PartLists& part) {
    size_t bytes = 0;
    obj::forEachList(part, [&](const auto& list) { bytes += list.size() * sizeof(list[0]); });
    return bytes;
}

void moveBatch(ObjListSet& into, PartLists* parts, size_t count, unsigned workers) {
    obj::ListSizes added{};
    for (size_t k = 0; k < count; ++k) addSizes(added, obj::sizesOf(parts[k]));
    size_t i = 0;
    obj::forEachList(into, [&](auto& list) {
        touchPagesInParallel(list.data() + list.size(), added[i++] * sizeof(list[0]), workers);
    });
    for (size_t k = 0; k < count; ++k) {
        obj::forEachListPair(into, parts[k], [&](auto& list, auto& own) {
            list.insert(list.end(), std::make_move_iterator(own.begin()),
                        std::make_move_iterator(own.end()));
            releaseMemory(own);
        });
    }
}

void appendParts(ObjListSet& into, std::vector<PartLists>& parts, unsigned workers) {
    obj::ListSizes totals = obj::sizesOf(into);
    for (const PartLists& part : parts) addSizes(totals, obj::sizesOf(part));
    size_t i = 0;
    obj::forEachList(into, [&](auto& list) { reserveInHugePages(list, totals[i++]); });
    for (size_t first = 0; first < parts.size();) {
        size_t last = first;
        for (size_t bytes = 0; last < parts.size() && bytes < kMergeBatchBytes; ++last)
            bytes += entryBytes(parts[last]);
        moveBatch(into, parts.data() + first, last - first, workers);
        first = last;
    }
}

// Relative indices of a part were counted from its own first entries; the entries of the
// parts before it come first in the whole file.
void rebaseRelativeIndices(PartLists& part, const size_t before[kCornerParts]) {
    for (const RelativeIndex& r : part.relative) {
        IndexList& list = part.faces[r.face].*kCornerIndices[r.list];
        // Wrapping as the one-thread parse's cast to 32 bits does.
        list.set(r.entry, static_cast<int32_t>(static_cast<uint32_t>(list[r.entry]) +
                                               static_cast<uint32_t>(before[r.list])));
    }
}

}  // namespace

void mergeParts(ObjListSet& into, std::vector<PartLists>& later, unsigned workers) {
    size_t before[kCornerParts];
    for (size_t k = 0; k < kCornerParts; ++k) before[k] = (into.*kCornerLists[k]).size();
    for (PartLists& part : later) {
        rebaseRelativeIndices(part, before);
        for (size_t k = 0; k < kCornerParts; ++k) before[k] += (part.*kCornerLists[k]).size();
        releaseMemory(part.relative);
    }
    appendParts(into, later, workers);
}
