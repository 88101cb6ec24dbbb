// The lists an OBJ parse fills, and the one table of them that all code treating them alike
// reads. Needs no GL context.
#pragma once

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "obj/face.h"
#include "obj/vec3.h"

// The lists held by value under their names, with faces of any type: the model (OBJModel), a
// part of a file parsed on its own, a test's expectations, and the fuzz target's second reading
// of the text with faces of its own. Each list starts empty by its own initializer, so that a
// holder written out in braces before a list was added needs no change.
template <typename FaceType>
struct ObjListHolder {
    std::vector<Vec3> vertices = {};   // positions from v lines, in file order
    std::vector<Vec3> normals = {};    // normals from vn lines, in file order
    std::vector<Vec3> texCoords = {};  // (u, v, 0) from vt lines; parsed, never drawn
    std::vector<FaceType> faces = {};  // faces from f lines, in file order

    // Every list above, once: the table that obj::forEachList, obj::forEachListPair,
    // obj::kListCount and obj::listIndex read, so that a list added to it is sized, merged,
    // restored after a failed read, released and compared (by the tests and the fuzz target)
    // with no other edit. The build stops while a list above is not in it.
    static constexpr auto kLists =
        std::make_tuple(&ObjListHolder::vertices, &ObjListHolder::normals,
                        &ObjListHolder::texCoords, &ObjListHolder::faces);

    // The holder itself, as the lists to parse into.
    ObjListHolder& lists() { return *this; }
};

// The lists a parse appends to, with the parser's own faces. A parse never clears them first.
using ObjListSet = ObjListHolder<Face>;

namespace obj {

// How many lists the table has, for arrays of one entry a list in the table's order.
inline constexpr size_t kListCount = std::tuple_size_v<decltype(ObjListSet::kLists)>;

// The size of each list, in the table's order.
using ListSizes = std::array<size_t, kListCount>;

namespace detail {

template <typename A, typename B>
constexpr bool sameMember(A a, B b) {
    if constexpr (std::is_same_v<A, B>) return a == b;
    else return false;
}

// The place of `member` in ObjListSet's table; kListCount when it is not there.
template <typename Member, size_t... I>
constexpr size_t placeOf(Member member, std::index_sequence<I...>) {
    size_t place = kListCount;
    ((place = place == kListCount && sameMember(std::get<I>(ObjListSet::kLists), member) ? I : place),
     ...);
    return place;
}

template <typename Class, typename List>
constexpr size_t bytesOfMember(List Class::*) {
    return sizeof(List);
}

// True when each entry of the table names another list and together they fill the holder,
// which holds nothing else: a list declared above but left out of the table fails this.
template <size_t... I>
constexpr bool tableHoldsEveryList(std::index_sequence<I...> places) {
    const bool distinct = ((placeOf(std::get<I>(ObjListSet::kLists), places) == I) && ...);
    const size_t bytes = (bytesOfMember(std::get<I>(ObjListSet::kLists)) + ...);
    return distinct && bytes == sizeof(ObjListSet);
}

template <typename A, typename B, typename F, size_t... I>
void forEachPairAt(A& a, B& b, F& f, std::index_sequence<I...>) {
    (f(a.*std::get<I>(std::decay_t<A>::kLists), b.*std::get<I>(std::decay_t<B>::kLists)), ...);
}

}  // namespace detail

static_assert(detail::tableHoldsEveryList(std::make_index_sequence<kListCount>()),
              "ObjListHolder::kLists must name every list of ObjListHolder, each once");

// The place of a list in the table, known when compiling: listIndex<&ObjListSet::normals>().
template <auto List>
constexpr size_t listIndex() {
    constexpr size_t place = detail::placeOf(List, std::make_index_sequence<kListCount>());
    static_assert(place < kListCount, "not a list of ObjListHolder::kLists");
    return place;
}

// Calls f on each list of `holder` (any ObjListHolder, or a class built on one), in the
// table's order.
template <typename Holder, typename F>
void forEachList(Holder& holder, F&& f) {
    std::apply([&](auto... list) { (f(holder.*list), ...); }, std::decay_t<Holder>::kLists);
}

// Calls f on each list of `a` with the list of the same place in `b`; the two may hold faces
// of different types (a test's expectations, the fuzz target's second reading), so that code
// comparing lists compares every one of them.
template <typename A, typename B, typename F>
void forEachListPair(A& a, B& b, F&& f) {
    detail::forEachPairAt(a, b, f, std::make_index_sequence<kListCount>());
}

template <typename Holder>
ListSizes sizesOf(const Holder& holder) {
    ListSizes sizes{};
    size_t i = 0;
    forEachList(holder, [&](const auto& list) { sizes[i++] = list.size(); });
    return sizes;
}

// Cuts each list back to `sizes`, which are at most its size: what a failed read leaves.
template <typename Holder>
void truncateTo(Holder& holder, const ListSizes& sizes) {
    size_t i = 0;
    forEachList(holder, [&](auto& list) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(sizes[i++]), list.end());
    });
}

}  // namespace obj

// Empties a list and gives its memory back, which clear() and assigning {} do not.
template <typename List>
void releaseMemory(List& list) {
    List().swap(list);
}
