// IndexList: the out-of-line parts of the small index list.
#include "model/face.h"

#include <algorithm>
#include <new>

namespace {
// Moves an index list between its inline slots and a malloc block. size_ alone tells the two
// apart, so the block must be in place before size_ passes four, and a list that gives its block
// away must have size_ set to 0.
constexpr uint32_t kHeapStart = 16;
}

IndexList::IndexList(std::initializer_list<int32_t> values) {
    for (int32_t v : values) push_back(v);
}

IndexList::IndexList(const IndexList& other) { copyFrom(other); }

IndexList::IndexList(IndexList&& other) noexcept : size_(other.size_) {
    std::memcpy(slots_, other.slots_, sizeof slots_);
    other.size_ = 0;
}

IndexList& IndexList::operator=(const IndexList& other) {
    if (this != &other) {
        release();
        // Makes the list empty and inline, so that if copyFrom throws, the destructor does not
        // free the old block again.
        size_ = 0;
        copyFrom(other);
    }
    return *this;
}

IndexList& IndexList::operator=(IndexList&& other) noexcept {
    if (this != &other) {
        release();
        size_ = other.size_;
        std::memcpy(slots_, other.slots_, sizeof slots_);
        other.size_ = 0;
    }
    return *this;
}

void IndexList::copyFrom(const IndexList& other) {
    if (!other.onHeap()) {
        std::memcpy(slots_, other.slots_, sizeof slots_);
        size_ = other.size_;
        return;
    }
    auto* p = static_cast<int32_t*>(std::malloc(other.size_ * sizeof(int32_t)));
    if (!p) throw std::bad_alloc();
    std::memcpy(p, other.heapPointer(), other.size_ * sizeof(int32_t));
    // The copy's capacity is exactly its size, so its next push_back reallocates.
    setHeap(p, other.size_);
    size_ = other.size_;
}

void IndexList::pushToHeap(int32_t value) {
    int32_t* p;
    if (!onHeap()) {
        p = static_cast<int32_t*>(std::malloc(kHeapStart * sizeof(int32_t)));
        if (!p) throw std::bad_alloc();
        // Must come before setHeap, which overwrites slots with the pointer and capacity.
        std::memcpy(p, slots_, size_ * sizeof(int32_t));
        setHeap(p, kHeapStart);
    } else if (size_ == static_cast<uint32_t>(slots_[2])) {
        const uint32_t capacity = size_ * 2;
        p = static_cast<int32_t*>(std::realloc(heapPointer(), capacity * sizeof(int32_t)));
        // A failed realloc keeps the old block, so the list is still whole when this throws.
        if (!p) throw std::bad_alloc();
        setHeap(p, capacity);
    }
    heapPointer()[size_++] = value;
}

bool operator==(const IndexList& a, const IndexList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
