// The triangle arrays compared with the plain lists the tests write their expected arrays in.
#pragma once

#include <algorithm>
#include <vector>

#include "load/float_array.h"

inline bool operator==(const FloatArray& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
inline bool operator==(const std::vector<float>& a, const FloatArray& b) { return b == a; }
