// FloatArray: the list type of the flat triangle arrays, which a resize leaves unwritten.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

// std::allocator, except that an element made without a value is left as the memory holds it.
// The triangle arrays are hundreds of megabytes, sized once and then filled; a resize that wrote
// zeros first would touch every fresh page on one thread before the real writing, which is
// spread over several, touches it again.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    using std::allocator<T>::allocator;
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using FloatArray = std::vector<float, DefaultInitAllocator<float>>;
