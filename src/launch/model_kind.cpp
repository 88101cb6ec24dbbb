// Telling what a model file is from its first bytes, by magic numbers and first words.
#include "launch/model_kind.h"

#include <cstdint>

namespace launch {

namespace {

// The formats named for the user, after "это не OBJ, а ".
constexpr const char* kBinaryStl = "двоичный STL";
constexpr const char* kAsciiStl = "текстовый STL";
constexpr const char* kPly = "PLY";
constexpr const char* kGlb = "glTF (двоичный GLB)";
constexpr const char* kGltfJson = "glTF (JSON)";
constexpr const char* kNulBytes = "двоичные данные (нулевой байт в первых 4 КиБ)";

constexpr std::string_view kGzipMagic("\x1f\x8b", 2);
constexpr std::string_view kXzMagic("\xfd" "7zXZ\0", 6);
constexpr std::string_view kZstdMagic("\x28\xb5\x2f\xfd", 4);
// A skippable frame, which may open a zstd file (pzstd writes one before each frame): its
// first byte is one of 0x50 to 0x5f, the other three are fixed.
constexpr std::string_view kZstdSkippableTail("\x2a\x4d\x18", 3);
constexpr unsigned char kZstdSkippableFirst = 0x50;
constexpr unsigned char kZstdSkippableVariants = 16;
constexpr std::string_view kGlbMagic("glTF", 4);
constexpr std::string_view kByteOrderMark("\xef\xbb\xbf", 3);

// A binary STL: an 80-byte header, a little-endian triangle count, 50 bytes per triangle.
constexpr size_t kStlHeaderBytes = 80;
constexpr size_t kStlCountBytes = 4;
constexpr uint64_t kStlTriangleBytes = 50;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isZstd(std::string_view head) {
    if (startsWith(head, kZstdMagic)) return true;
    if (head.empty()) return false;
    const auto first = static_cast<unsigned char>(head[0]);
    return first - kZstdSkippableFirst < kZstdSkippableVariants &&
           startsWith(head.substr(1), kZstdSkippableTail);
}

// The blanks a text may open with before its first word, line ends included.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The text from its first word on: past a byte-order mark and the blanks after it.
std::string_view firstWord(std::string_view head) {
    if (startsWith(head, kByteOrderMark)) head.remove_prefix(kByteOrderMark.size());
    size_t start = 0;
    while (start < head.size() && isBlank(head[start])) ++start;
    return head.substr(start);
}

bool isPly(std::string_view word) {
    return startsWith(word, "ply\n") || startsWith(word, "ply\r\n");
}

// "solid" in any case as a whole word: followed by a blank, a NUL byte or nothing at all.
bool isSolid(std::string_view word) {
    constexpr std::string_view kSolid = "solid";
    if (word.size() < kSolid.size()) return false;
    for (size_t i = 0; i < kSolid.size(); ++i) {
        const char c = word[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kSolid[i]) return false;
    }
    return word.size() == kSolid.size() || isBlank(word[kSolid.size()]) ||
           word[kSolid.size()] == '\0';
}

bool hasBinaryStlSize(std::string_view head, long long size) {
    if (size < 0 || head.size() < kStlHeaderBytes + kStlCountBytes) return false;
    uint64_t count = 0;
    for (size_t i = kStlCountBytes; i-- > 0;)
        count = count << 8 | static_cast<unsigned char>(head[kStlHeaderBytes + i]);
    return uint64_t(size) == kStlHeaderBytes + kStlCountBytes + kStlTriangleBytes * count;
}

ModelKind packed(Packing packing) {
    ModelKind kind;
    kind.packing = packing;
    return kind;
}

ModelKind foreign(const char* name) {
    ModelKind kind;
    kind.foreign = name;
    return kind;
}

}  // namespace

ModelKind kindOf(std::string_view head, long long size) {
    head = head.substr(0, kSniffBytes);
    if (startsWith(head, kGzipMagic)) return packed(Packing::gzip);
    if (startsWith(head, kXzMagic)) return packed(Packing::xz);
    if (isZstd(head)) return packed(Packing::zstd);
    if (startsWith(head, kGlbMagic)) return foreign(kGlb);
    const std::string_view word = firstWord(head);
    if (isPly(word)) return foreign(kPly);
    const bool hasNul = head.find('\0') != std::string_view::npos;
    if (hasBinaryStlSize(head, size)) return foreign(kBinaryStl);
    // Many binary STL files open with "solid" as well, so only a NUL byte tells them apart
    // when the size is not known.
    if (isSolid(word)) return foreign(hasNul ? kBinaryStl : kAsciiStl);
    if (startsWith(word, "{")) return foreign(kGltfJson);
    if (hasNul) return foreign(kNulBytes);
    return {};
}

const char* packingName(Packing packing) {
    switch (packing) {
        case Packing::gzip: return "gzip";
        case Packing::xz: return "xz";
        case Packing::zstd: return "zstd";
        case Packing::none: break;
    }
    return "";
}

}  // namespace launch
