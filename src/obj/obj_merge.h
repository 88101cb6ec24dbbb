// The merge in file order of the parts of an OBJ input that worker threads parsed on their own:
// the slices of a regular file (obj_slices.h) and the parts of a stream (obj_stream.h).
#pragma once

#include <vector>

#include "obj/obj_lines.h"
#include "obj/obj_lists.h"

// The lists of a part of the input after the first, parsed on its own by a LineParser that
// recorded its relative indices, and where they were resolved.
struct PartLists : ObjListSet {
    std::vector<RelativeIndex> relative;
};

// Appends the later parts to `into`, in order, after the first part (parsed straight into it):
// their relative indices are counted again over all that comes before them, and each part's
// memory is given back as it is appended. `workers` threads share the first writes.
void mergeParts(ObjListSet& into, std::vector<PartLists>& later, unsigned workers);
