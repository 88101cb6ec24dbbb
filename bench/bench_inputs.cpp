// The benchmark's input files, written in large blocks so that even 1.7 GB takes seconds.
#include "bench_inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Buffered writes of formatted lines; the output is large, so no per-line stdio call.
class LineWriter {
public:
    // The buffer gets its full size once and used_ marks the filled part. The FILE stays the
    // caller's to close, after this writer is gone.
    explicit LineWriter(FILE* out) : out_(out) { buffer_.resize(kSize); }
    ~LineWriter() { flush(); }
    // A copy would hold the same pending bytes and its destructor would write them a second time.
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    template <typename... Args>
    void line(const char* format, Args... args) {
        // The length is known only after formatting, so room for a line of kMaxLine bytes is made
        // first. snprintf's closing null is not counted in used_, and the next write overwrites
        // it.
        if (used_ + kMaxLine > buffer_.size()) flush();
        used_ += static_cast<size_t>(
            std::snprintf(buffer_.data() + used_, kMaxLine, format, args...));
    }
    void text(const char* bytes, size_t size) {
        // Flushing before the size test keeps the output in order: a piece larger than the whole
        // buffer goes straight to the file, behind everything queued earlier.
        if (used_ + size > buffer_.size()) flush();
        if (size > buffer_.size()) {
            std::fwrite(bytes, 1, size, out_);
            return;
        }
        std::memcpy(buffer_.data() + used_, bytes, size);
        used_ += size;
    }
    void flush() {
        if (used_) std::fwrite(buffer_.data(), 1, used_, out_);
        used_ = 0;
    }

private:
    static constexpr size_t kSize = size_t(4) << 20;
    static constexpr size_t kMaxLine = 256;
    FILE* out_;
    std::vector<char> buffer_;
    size_t used_ = 0;
};

// Writes through `fill` into path.part, then renames it to path.
bool writeFile(const std::string& path, const std::function<void(LineWriter&)>& fill) {
    const std::string temp = path + ".part";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return false;
    {
        // The inner scope matters: the writer's destructor flushes its last bytes here, before the
        // error check and fclose below.
        LineWriter w(out);
        fill(w);
    }
    const bool ok = std::ferror(out) == 0;
    // fclose stands first in the condition so that the file is closed even after a write error.
    // Its own result counts as well, because stdio may still have bytes to write at that point.
    if (std::fclose(out) != 0 || !ok) {
        std::remove(temp.c_str());
        return false;
    }
    // The temporary file lies in the same directory as the target, so the rename stays within one
    // file system and replaces an existing file in one step.
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

// A gentle wavy surface over [-1, 1]^2, with its exact normals.
float height(float x, float y) { return 0.05f * std::sin(6.0f * x) * std::cos(5.0f * y); }

// Maps 0..n onto -1..1; with n = 4, i = 1 gives -0.5. n must not be 0.
float gridCoordinate(int i, int n) {
    return -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n);
}

// Writes (n + 1)^2 points row by row, i running fastest. The vt and vn loops keep the same order,
// so one index serves all three in writeGridFaces; changing one loop alone would pair points with
// the wrong normals.
void writeGridVertices(LineWriter& w, int n, bool full) {
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = gridCoordinate(i, n), y = gridCoordinate(j, n);
            w.line("v %.6f %.6f %.6f\n", x, y, height(x, y));
        }
    if (!full) return;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            w.line("vt %.6f %.6f\n", static_cast<float>(i) / static_cast<float>(n),
                   static_cast<float>(j) / static_cast<float>(n));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = gridCoordinate(i, n), y = gridCoordinate(j, n);
            // The partial derivatives of height: 0.05 * 6 = 0.3 for x and 0.05 * 5 = 0.25 for y,
            // negative because the cosine is differentiated. The normal is (-dx, -dy, 1) divided
            // by its length.
            const float dx = 0.3f * std::cos(6.0f * x) * std::cos(5.0f * y);
            const float dy = -0.25f * std::sin(6.0f * x) * std::sin(5.0f * y);
            const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
            w.line("vn %.6f %.6f %.6f\n", -dx / len, -dy / len, 1.0f / len);
        }
}

void writeGridFaces(LineWriter& w, const std::string& kind, int n) {
    // A long long, so that the index products below are not computed in int.
    const long long row = n + 1;
    for (long long j = 0; j < n; ++j)
        for (long long i = 0; i < n; ++i) {
            // The cell's corners in counterclockwise order seen from +z, counted from 1 as OBJ
            // requires. With n = 2, row is 3, and the cell i = 1, j = 0 has a = 2, b = 3, c = 6, d
            // = 5.
            const long long a = j * row + i + 1, b = a + 1, c = a + row + 1, d = a + row;
            if (kind == "pos") {
                w.line("f %lld %lld %lld\n", a, b, c);
                // Both triangles share the diagonal a-c and keep the same winding.
                w.line("f %lld %lld %lld\n", a, c, d);
            } else if (kind == "tri") {
                w.line("f %lld/%lld/%lld %lld/%lld/%lld %lld/%lld/%lld\n", a, a, a, b, b, b, c,
                       c, c);
                w.line("f %lld/%lld/%lld %lld/%lld/%lld %lld/%lld/%lld\n", a, a, a, c, c, c, d,
                       d, d);
            } else {
                // Any kind other than "pos" and "tri" ends up here and is written as quads.
                w.line("f %lld/%lld/%lld %lld/%lld/%lld %lld/%lld/%lld %lld/%lld/%lld\n", a, a,
                       a, b, b, b, c, c, c, d, d, d);
            }
        }
}

}  // namespace

bool generateGrid(const std::string& kind, int n, const std::string& path) {
    return writeFile(path, [&](LineWriter& w) {
        // 2LL makes the whole product long long: n = 40000 gives 3200000000, more than an int
        // holds.
        w.line("# %s grid of %d x %d cells, %lld triangles\n", kind.c_str(), n, n, 2LL * n * n);
        writeGridVertices(w, n, kind != "pos");
        writeGridFaces(w, kind, n);
    });
}

bool generateOneLine(long long bytes, const std::string& path) {
    static const char kHead[] = "v 0.5 0.5 0.5";
    static const char kMore[] = " 0.5";
    constexpr size_t kChunkNumbers = 1 << 16;
    // 65536 copies of 4 bytes make a 256 KiB chunk, so the loop below makes few calls even for a
    // huge line.
    std::string chunk;
    for (size_t i = 0; i < kChunkNumbers; ++i) chunk += kMore;
    return writeFile(path, [&](LineWriter& w) {
        // The head takes 13 bytes without its closing null, and is written whole even if `bytes`
        // is smaller. For 20 bytes, 7 are left and the line ends in " 0.5 0.", cut inside a number
        // to hit the exact size.
        long long left = bytes - static_cast<long long>(sizeof kHead - 1);
        w.text(kHead, sizeof kHead - 1);
        while (left > 0) {
            const size_t size = static_cast<size_t>(
                std::min<long long>(left, static_cast<long long>(chunk.size())));
            w.text(chunk.data(), size);
            left -= static_cast<long long>(size);
        }
    });
}

bool generateFacesOnly(long long count, const std::string& path) {
    static const char kFace[] = "f 1 2 3\n";
    return writeFile(path, [&](LineWriter& w) {
        for (long long i = 0; i < count; ++i) w.text(kFace, sizeof kFace - 1);
    });
}

long long fileBytes(const std::string& path) {
    struct stat st{};
    // Any failure of stat gives -1, not just a missing file.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}
