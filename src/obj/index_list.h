// IndexList: the small list of 32-bit indices that a face keeps for each kind of corner part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// A growable list of 32-bit indices that keeps up to four entries inside itself.
//
// Nearly every face of a real model is a triangle or a quad, so its lists fit inline and
// reading a face allocates nothing. The type is 16 bytes with 4-byte alignment, so a Face is
// 48 bytes: for a model of millions of faces, the face list is one of the largest things the
// viewer keeps. There is no room for a separate size, so the last slot holds either the fourth
// entry or a tag: one of five values at the very bottom of the 32-bit range, which says how many
// entries the first slots hold (0 to 3) or that the list lives on the heap. A fourth entry that
// happens to equal a tag value sends the list to the heap instead. On the heap, slots 0 and 1
// hold the pointer (kept with memcpy, so no 8-byte alignment is needed) and slot 2 the size; the
// capacity follows from the size, since the heap block grows by doubling from 16 entries.
//
// A list that must move to the heap or grow there, and a copy of a list on the heap, throw
// std::bad_alloc when memory runs out (the load turns that into a failed load); the list is
// then as it was. Everything else allocates nothing and cannot fail.
class IndexList {
public:
    static constexpr uint32_t kInlineCapacity = 4;

    IndexList() = default;
    IndexList(std::initializer_list<int32_t> values);
    IndexList(const IndexList& other) { copyFrom(other); }
    IndexList(IndexList&& other) noexcept {
        std::memcpy(slots_, other.slots_, sizeof slots_);
        other.slots_[3] = kEmptyTag;
    }
    IndexList& operator=(const IndexList& other);
    IndexList& operator=(IndexList&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(slots_, other.slots_, sizeof slots_);
            other.slots_[3] = kEmptyTag;
        }
        return *this;
    }
    ~IndexList() { release(); }

    void push_back(int32_t value) {
        const uint32_t tag = tagOf(slots_[3]);
        if (tag < 3) {
            slots_[tag] = value;
            slots_[3] = kEmptyTag + static_cast<int32_t>(tag + 1);
            return;
        }
        if (tag == 3 && tagOf(value) > kHeapTagNumber) {
            slots_[3] = value;
            return;
        }
        pushToHeap(value);
    }
    void clear() {
        release();
        slots_[3] = kEmptyTag;
    }

    size_t size() const {
        const uint32_t tag = tagOf(slots_[3]);
        if (tag < kHeapTagNumber) return tag;
        return tag == kHeapTagNumber ? static_cast<uint32_t>(slots_[2]) : kInlineCapacity;
    }
    bool empty() const { return slots_[3] == kEmptyTag; }
    // Replaces entry i (which must exist) by value.
    void set(size_t i, int32_t value);
    int32_t operator[](size_t i) const { return data()[i]; }
    const int32_t* begin() const { return data(); }
    const int32_t* end() const { return data() + size(); }
    const int32_t* data() const { return onHeap() ? heapPointer() : slots_; }

private:
    // Tag numbers 0-3: that many entries inline; 4: on the heap; any other slot value is the
    // fourth inline entry.
    static constexpr int32_t kEmptyTag = INT32_MIN;
    static constexpr uint32_t kHeapTagNumber = 4;
    static uint32_t tagOf(int32_t slot) {
        return static_cast<uint32_t>(slot) - static_cast<uint32_t>(kEmptyTag);
    }

    bool onHeap() const { return tagOf(slots_[3]) == kHeapTagNumber; }
    int32_t* heapPointer() const {
        int32_t* p;
        std::memcpy(&p, slots_, sizeof p);
        return p;
    }
    void setHeap(int32_t* p, uint32_t size) {
        std::memcpy(slots_, &p, sizeof p);
        slots_[2] = static_cast<int32_t>(size);
        slots_[3] = kEmptyTag + static_cast<int32_t>(kHeapTagNumber);
    }
    void pushToHeap(int32_t value);
    void release() {
        if (onHeap()) std::free(heapPointer());
    }
    void copyFrom(const IndexList& other);

    int32_t slots_[kInlineCapacity] = {0, 0, 0, kEmptyTag};
};

bool operator==(const IndexList& a, const IndexList& b);
