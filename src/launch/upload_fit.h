// The fitting of a model as the program uploads it: the library preloaded by the launcher wraps
// glBufferData, as GLEW looks it up through glXGetProcAddressARB, and writes the first upload
// (the triangles' positions) placed to fit the view, and for a Z-up model the second (their
// normals) turned, into the buffers instead of the program's arrays, which stay unchanged. The
// box is found from the uploaded positions, on every core.
#pragma once

#include "fit/fit_placement.h"

namespace launch {

// From now on, the program's first two glBufferData uploads are fitted for `up`.
void fitUploads(fit::UpAxis up);

}  // namespace launch
