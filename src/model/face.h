// Face: one polygon of an OBJ file, as three lists of 0-based indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// A growable list of 32-bit indices that keeps up to four entries inside itself.
//
// Nearly every face of a real model is a triangle or a quad, so its lists fit inline and
// reading a face allocates nothing. Longer lists move to the heap and grow by doubling.
// The type is 20 bytes with 4-byte alignment; the heap pointer is kept with memcpy so the
// list needs no 8-byte alignment and a Face stays 60 bytes.
class IndexList {
public:
    static constexpr uint32_t kInlineCapacity = 4;

    IndexList() = default;
    IndexList(std::initializer_list<int32_t> values);
    IndexList(const IndexList& other);
    IndexList(IndexList&& other) noexcept;
    IndexList& operator=(const IndexList& other);
    IndexList& operator=(IndexList&& other) noexcept;
    ~IndexList() { release(); }

    void push_back(int32_t value) {
        if (size_ < kInlineCapacity) {
            slots_[size_++] = value;
            return;
        }
        pushToHeap(value);
    }
    void clear() { release(); size_ = 0; }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    int32_t operator[](size_t i) const { return data()[i]; }
    int32_t& operator[](size_t i) { return data()[i]; }
    const int32_t* begin() const { return data(); }
    const int32_t* end() const { return data() + size_; }
    const int32_t* data() const { return onHeap() ? heapPointer() : slots_; }
    int32_t* data() { return onHeap() ? heapPointer() : slots_; }

private:
    // On the heap, slots_[0..1] hold the pointer and slots_[2] the capacity.
    bool onHeap() const { return size_ > kInlineCapacity; }
    int32_t* heapPointer() const {
        int32_t* p;
        std::memcpy(&p, slots_, sizeof p);
        return p;
    }
    void setHeap(int32_t* p, uint32_t capacity) {
        std::memcpy(slots_, &p, sizeof p);
        slots_[2] = static_cast<int32_t>(capacity);
    }
    void pushToHeap(int32_t value);
    void release() {
        if (onHeap()) std::free(heapPointer());
    }
    void copyFrom(const IndexList& other);

    int32_t slots_[kInlineCapacity] = {};
    uint32_t size_ = 0;
};

bool operator==(const IndexList& a, const IndexList& b);

// Each list holds only the indices that the corners actually give, in corner order, so the
// k-th entries of the three lists need not come from the same corner.
struct Face {
    IndexList vertexIndices;
    IndexList texCoordIndices;
    IndexList normalIndices;
};
