// IndexList: the out-of-line parts of the small index list.
#include "obj/index_list.h"

#include <algorithm>
#include <new>

namespace {
constexpr uint32_t kHeapStart = 16;

// The heap block for a list of `size` entries: 16 entries, doubled until it holds them all.
uint32_t heapCapacity(uint32_t size) {
    uint32_t capacity = kHeapStart;
    while (capacity < size) capacity *= 2;
    return capacity;
}

int32_t* allocate(uint32_t capacity) {
    auto* p = static_cast<int32_t*>(std::malloc(size_t(capacity) * sizeof(int32_t)));
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

IndexList::IndexList(std::initializer_list<int32_t> values) {
    for (int32_t v : values) push_back(v);
}

IndexList& IndexList::operator=(const IndexList& other) {
    if (this != &other) {
        release();
        slots_[3] = kEmptyTag;
        copyFrom(other);
    }
    return *this;
}

void IndexList::copyFrom(const IndexList& other) {
    if (!other.onHeap()) {
        std::memcpy(slots_, other.slots_, sizeof slots_);
        return;
    }
    const uint32_t size = static_cast<uint32_t>(other.size());
    int32_t* p = allocate(heapCapacity(size));
    std::memcpy(p, other.heapPointer(), size_t(size) * sizeof(int32_t));
    setHeap(p, size);
}

void IndexList::pushToHeap(int32_t value) {
    const uint32_t size = static_cast<uint32_t>(this->size());
    int32_t* p;
    if (!onHeap()) {
        p = allocate(kHeapStart);
        std::memcpy(p, slots_, size_t(size) * sizeof(int32_t));
    } else {
        p = heapPointer();
        if (size == heapCapacity(size)) {
            p = static_cast<int32_t*>(std::realloc(p, size_t(size) * 2 * sizeof(int32_t)));
            if (!p) throw std::bad_alloc();
        }
    }
    p[size] = value;
    setHeap(p, size + 1);
}

void IndexList::set(size_t i, int32_t value) {
    // A fourth inline entry shares its slot with the tag: a value that reads as a tag sends the
    // list to the heap, as push_back would.
    if (onHeap() || i + 1 < kInlineCapacity || tagOf(value) > kHeapTagNumber) {
        const_cast<int32_t*>(data())[i] = value;
        return;
    }
    const int32_t first[3] = {slots_[0], slots_[1], slots_[2]};
    clear();
    for (int32_t v : first) push_back(v);
    push_back(value);
}

bool operator==(const IndexList& a, const IndexList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
