// Telling what a model file is from its first bytes: an OBJ text, one of the compressed forms
// the launcher unpacks, or a format the viewer does not read, named for the user. Needs no GL
// context and does no input or output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace launch {

// How much of a model (after any unpacking) is looked at to tell what it is.
constexpr size_t kSniffBytes = 4096;

enum class Packing { none, gzip, xz, zstd };

// What the first bytes say. `packing` is set for a compressed file (whose content is then to be
// looked at in turn); otherwise `foreign` names a format that is not OBJ, in the words the
// launcher prints after "это не OBJ, а ", or is empty for an OBJ text.
struct ModelKind {
    Packing packing = Packing::none;
    std::string foreign;
    bool isObj() const { return packing == Packing::none && foreign.empty(); }
};

// Looks at `head`, the first bytes of a model (at most kSniffBytes of them; fewer only when the
// model is that short). `size` is the whole model's size in bytes when known, or -1 (a stream,
// or the content of a compressed file): a binary STL is told by its size, 84 + 50 n for n
// triangles; without a size, by a NUL byte after a "solid" header. Magic numbers first: gzip,
// xz, zstd (a frame or a skippable one), GLB; then "ply" and "solid" as the first word (after
// a UTF-8 byte-order mark and blanks, "solid" in any case); a JSON object (glTF); any NUL byte
// (binary data); else OBJ.
ModelKind kindOf(std::string_view head, long long size);

// The name of a packing as messages give it ("gzip", "xz", "zstd").
const char* packingName(Packing packing);

}  // namespace launch
