// The benchmark's input files: height-field grids of three kinds and the files that probe how
// much memory the viewer keeps for input it does not draw.
#pragma once

#include <string>

// Writes a grid of n x n cells (2 n^2 triangles) as "tri" (v, vt, vn lines and
// f a/a/a b/b/b c/c/c triangles), "quad" (the same grid as quads) or "pos" (positions only,
// f a b c). Writes FILE.part and renames it, so a broken run leaves no half file behind.
bool generateGrid(const std::string& kind, int n, const std::string& path);

// One line of `bytes` bytes and no line feed: a position followed by more numbers than any
// vertex has.
bool generateOneLine(long long bytes, const std::string& path);

// `count` lines "f 1 2 3" and no vertex: faces that all point at nothing.
bool generateFacesOnly(long long count, const std::string& path);

// The size of a file in bytes, -1 when it does not exist.
long long fileBytes(const std::string& path);
