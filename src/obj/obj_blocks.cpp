// The OBJ parser's block reader: a descriptor read in blocks into one buffer, each block
// handed to the line dispatch.
#include "obj/obj_blocks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "obj/obj_numbers.h"

using obj::byteOrderMarkLength;
using obj::kByteOrderMarkSize;

bool parseBlocks(const ByteSource& source, LineParser& parser, size_t blockSize) {
    // The size only guides how the lists grow; the reading itself goes to the end of the input,
    // which for pipes and special files is the only size there is, and a file that grows or
    // shrinks meanwhile gives what was read.
    const bool sizeKnown = source.size != kUnknownSize;
    // The first block holds at least the three bytes of a byte-order mark, however small blocks
    // are asked for.
    const size_t capacity = std::max(blockSize, kByteOrderMarkSize);
    std::unique_ptr<char[]> buffer(new char[capacity]);
    uint64_t readSoFar = 0;
    size_t held = 0;
    bool atStart = source.atFileStart;
    for (;;) {
        size_t want = capacity - held;
        if (source.positional)
            want = static_cast<size_t>(std::min<uint64_t>(want, source.size - readSoFar));
        const ssize_t got = want == 0 ? 0
                            : source.positional
                                ? ::pread(source.fd, buffer.get() + held, want,
                                          static_cast<off_t>(source.offset + readSoFar))
                                : ::read(source.fd, buffer.get() + held, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        readSoFar += static_cast<uint64_t>(got);
        held += static_cast<size_t>(got);
        if (atStart && got > 0 && held < kByteOrderMarkSize) continue;
        const char* begin = buffer.get();
        if (atStart) begin += byteOrderMarkLength(begin, held);
        atStart = false;
        const uint64_t unread = source.size > readSoFar ? source.size - readSoFar : 0;
        parser.parseText(begin, buffer.get() + held, sizeKnown ? &unread : nullptr);
        held = 0;
        if (got == 0) {
            parser.finishLine();
            return true;
        }
    }
}
