// The measurements without GL that run inside a child process of the benchmark. Each prints
// one line of key=value pairs on standard output and returns the exit code.
#pragma once

#include <string>

// The bytes' own cost: read() in 1 MiB blocks and memchr for line feeds, on one thread.
//   read=<s> lines=<n>
int childRead(const std::string& path);

// A first write to every page of a fresh mapping of `bytes`, shared out among one thread per
// core this process may use.   touch=<s> threads=<n>
int childTouch(long long bytes);

// tinyobjloader's LoadObj with triangulation.   tinyobj=<s> triangles=<n> hwm=<bytes>
int childTinyobj(const std::string& path);
