// The OBJ parser's entry points: a text in memory, or a file read in blocks, slices or parts of
// a stream as its kind and size suit.
#include "obj/obj_parser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "load/load_workers.h"
#include "obj/obj_blocks.h"
#include "obj/obj_lines.h"
#include "obj/obj_numbers.h"
#include "obj/obj_slices.h"
#include "obj/obj_stream.h"

namespace {

using obj::byteOrderMarkLength;

// A pipe's buffer of 64 KiB makes its writer and reader take turns every few lines; a larger
// one lets the writer run ahead. Where the system refuses, the pipe works as it is.
constexpr int kPipeBytes = 1 << 20;

void widenPipe(int fd) { ::fcntl(fd, F_SETPIPE_SZ, kPipeBytes); }

// Closes the file however the parse ends, std::bad_alloc included.
struct OpenFile {
    int fd;
    ~OpenFile() { ::close(fd); }
};

}  // namespace

void parseObjText(std::string_view text, ObjListSet& lists) {
    const size_t skip = byteOrderMarkLength(text.data(), text.size());
    LineParser parser(lists);
    const uint64_t after = 0;
    parser.parseText(text.data() + skip, text.data() + text.size(), &after);
    parser.finishLine();
}

ObjReadStatus parseObjFile(const std::string& path, ObjListSet& lists, size_t blockSize) {
    return parseObjFileInSlices(path, lists, 0, blockSize);
}

ObjReadStatus parseObjFileInSlices(const std::string& path, ObjListSet& lists, unsigned slices,
                                   size_t blockSize) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ObjReadStatus::cannotOpen;
    const OpenFile file{fd};
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    const uint64_t size = regular ? static_cast<uint64_t>(status.st_size) : kUnknownSize;
    if (S_ISFIFO(status.st_mode)) widenPipe(fd);
    if (slices == 0) slices = regular ? slicesFor(size) : usableCores();
    const obj::ListSizes before = obj::sizesOf(lists);
    bool ok;
    blockSize = std::max<size_t>(blockSize, 1);
    if (regular && slices > 1) {
        ok = parseSlices(fd, size, lists, slices, blockSize);
    } else if (slices > 1) {
        ok = parseObjStream(fd, lists, slices, blockSize);
    } else {
        LineParser parser(lists);
        ok = parseBlocks({fd, 0, size, true, false}, parser, blockSize);
    }
    if (ok) return ObjReadStatus::ok;
    obj::truncateTo(lists, before);
    return ObjReadStatus::cannotRead;
}
