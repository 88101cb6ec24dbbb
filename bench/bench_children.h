// The measurements that run inside a child process of the benchmark. Each prints one line of
// key=value pairs on standard output and returns the exit code.
#pragma once

#include <string>

// The bytes' own cost: read() in 1 MiB blocks and memchr for line feeds, on one thread.
//   read=<s> lines=<n>
int childRead(const std::string& path);

// A first write to every page of a fresh mapping of `bytes`, shared out among one thread per
// core this process may use.   touch=<s> threads=<n>
int childTouch(long long bytes);

// The viewer's own OBJModel::loadOBJ in a small window, as the viewer calls it (DISPLAY must
// name an X server). Times from the call to the load report on standard output, to the first
// glBufferData (parse, fan and flattening done) and to the upload finished (glFinish).
//   report=<s> load=<s> uploaded=<s> triangles=<n> hwm=<bytes>
int childLoad(const std::string& path);

// tinyobjloader's LoadObj with triangulation.   tinyobj=<s> triangles=<n> hwm=<bytes>
int childTinyobj(const std::string& path);
