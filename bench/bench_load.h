// The benchmark's child that loads a model through the viewer's own OBJModel, upload included.
#pragma once

#include <string>

// The viewer's own OBJModel::loadOBJ in a small window, as the viewer calls it (DISPLAY must
// name an X server). Times from the call to the load report on standard output, to the first
// glBufferData (parse, fan and flattening done) and to the upload finished (glFinish).
//   report=<s> load=<s> uploaded=<s> triangles=<n> hwm=<bytes>
int childLoad(const std::string& path);
