// Compressed data for the launcher's tests, made here with the libraries themselves, and the
// descriptors a reader is given: a file, or a pipe written by a thread.
#pragma once

#include <lzma.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>

namespace packing {

inline std::string gzip(const std::string& text) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = unsigned(text.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = unsigned(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string xz(const std::string& text) {
    std::string out(lzma_stream_buffer_bound(text.size()), '\0');
    size_t size = 0;
    lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr,
                            reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                            reinterpret_cast<uint8_t*>(&out[0]), &size, out.size());
    out.resize(size);
    return out;
}

// With a checksum, as the zstd command writes it, so that any damage is found.
inline std::string zstd(const std::string& text) {
    std::string out(ZSTD_compressBound(text.size()), '\0');
    ZSTD_CCtx* z = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(z, ZSTD_c_checksumFlag, 1);
    out.resize(ZSTD_compress2(z, &out[0], out.size(), text.data(), text.size()));
    ZSTD_freeCCtx(z);
    return out;
}

// A zstd frame that holds no text, which a reader is to pass over.
inline std::string zstdSkippable(const std::string& payload) {
    std::string frame("\x50\x2a\x4d\x18", 4);
    for (int shift = 0; shift < 32; shift += 8) frame += char(payload.size() >> shift & 0xff);
    return frame + payload;
}

// A memory file holding `bytes`, read from its start.
inline int fileOf(const std::string& bytes) {
    const int fd = memfd_create("model", 0);
    if (fd < 0) return -1;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) break;
        done += size_t(put);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// A pipe a thread writes `bytes` into, `piece` bytes at a time, then closes; join() it after
// the reading end has been read to its end (or closed).
struct PipeWriter {
    int readFd = -1;
    std::thread writer;

    PipeWriter(const std::string& bytes, size_t piece) {
        // A reader that stops early makes the writer's next write fail, not end the test.
        signal(SIGPIPE, SIG_IGN);
        int fds[2];
        if (pipe(fds) != 0) return;
        readFd = fds[0];
        writer = std::thread([fd = fds[1], bytes, piece] {
            for (size_t done = 0; done < bytes.size();) {
                const ssize_t put =
                    write(fd, bytes.data() + done, std::min(piece, bytes.size() - done));
                if (put <= 0) break;
                done += size_t(put);
            }
            close(fd);
        });
    }
    ~PipeWriter() {
        if (readFd >= 0) close(readFd);
        if (writer.joinable()) writer.join();
    }
};

// An OBJ text of `lines` numbered vertices, each line different, so that a lost or repeated
// piece shows.
inline std::string objText(size_t lines) {
    std::string text;
    for (size_t i = 0; i < lines; ++i)
        text += "v " + std::to_string(i) + " " + std::to_string(i % 977) + " 0.5\n";
    return text;
}

}  // namespace packing
