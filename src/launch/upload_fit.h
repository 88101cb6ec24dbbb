// The fitting of a model as the program uploads it: the library preloaded by the launcher wraps
// glBufferData, as GLEW looks it up through glXGetProcAddressARB, and writes the first upload
// (the triangles' positions) placed to fit the view, and for a Z-up model the second (their
// normals) turned, into the buffers instead of the program's arrays, which stay unchanged. The
// box is found from the uploaded positions, on every core.
//
// What is drawn is what the program draws on obj_fit's copy of the model, but for two things the
// upload cannot tell. The box is that of the triangles' corners, where obj_fit measures every
// `v` line: the two differ for a model with positions that no face uses (or faces whose indices
// lie out of range, which the program leaves out), which then sits a little differently. And
// a corner without a normal of its own has the program's default normal (0, 0, 1), which
// obj_fit's copy, having no `vn` line to turn, leaves as it is: for a Z-up model whose every
// corner has that normal (one without normals) the normals are left alone too, but in a model
// where only some corners lack a normal those are turned with the others, to (0, 1, 0). A
// corner with a coordinate that is not finite is left out of the box and uploaded unchanged,
// as obj_fit copies such a line.
//
// Calls that pass to the driver unchanged: one with no data or no bytes, one whose size is not
// whole triples of floats, every call after the second, the second for a Y-up model or one without normals, and both
// when the box is empty (no finite corner). The placed floats go into the buffer's own mapping
// (glMapBufferRange, invalidating it), written on every core; when the driver cannot map it
// they go into a placed copy that is uploaded instead, and when not even that copy can be
// held, the upload passes unchanged. A mapping refused with a GL error leaves that error for the
// program to find, as an upload that does not fit does.
#pragma once

#include "fit/fit_placement.h"

namespace launch {

// From now on, the program's first two glBufferData uploads are fitted for `up`. Called once,
// before the program looks up its GL functions (from the library's constructor); without it,
// glXGetProcAddressARB only forwards.
void fitUploads(fit::UpAxis up);

}  // namespace launch

// Exported in place of the GL library's own: forwards to the next glXGetProcAddressARB and, once
// fitUploads was called, answers "glBufferData" with the fitting wrapper of the real function.
extern "C" __attribute__((visibility("default"))) void (*glXGetProcAddressARB(
    const unsigned char* name))();
