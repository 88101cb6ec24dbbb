// The measurements without GL that run inside a child process of the benchmark.
#include "bench_children.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bench_spawn.h"

namespace {

// Each function here does one timed job for a child process, prints its figures as a single line
// and returns 0, or returns 1 and prints nothing when the file, the mapping or the load fails. The
// work is measured with nowSeconds from bench_spawn, and the functions share no state, so any one
// can run alone. What falls inside the timed span differs: childRead counts opening and closing
// the file too, while childTouch and childTinyobj stop the clock before tidying up or counting.
constexpr size_t kReadBlock = size_t(1) << 20;
// The stride of childTouch's writes: one byte is enough to make the kernel supply the whole page.
constexpr size_t kPageBytes = 4096;

}  // namespace

int childRead(const std::string& path) {
    const double t0 = nowSeconds();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    std::unique_ptr<char[]> buffer(new char[kReadBlock]);
    long long lines = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kReadBlock);
        if (got <= 0) break;
        const char* p = buffer.get();
        const char* end = p + got;
        // Stepping past each line feed may leave p equal to end; memchr then searches zero bytes
        // and returns null, which ends the loop. Nothing is carried between blocks, since a line
        // feed is a single byte.
        while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p)))) {
            ++lines;
            ++p;
        }
    }
    ::close(fd);
    std::printf("read=%.6f lines=%lld\n", nowSeconds() - t0, lines);
    return 0;
}

int childTouch(long long bytes) {
    const size_t size = static_cast<size_t>(bytes);
    // allowedCpus returns -1 on failure; the floor of 1 keeps the divisions below valid.
    const int threads = std::max(1, allowedCpus());
    const double t0 = nowSeconds();
    void* mapped =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return 1;
    char* base = static_cast<char*>(mapped);
    // Rounds up so that a partial last page is touched too: 4097 bytes make 2 pages.
    const size_t pages = (size + kPageBytes - 1) / kPageBytes;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Neighbouring shares meet exactly, without gap or overlap: 10 pages over 4 threads give
        // 0-2, 2-5, 5-7 and 7-10, with the upper end excluded.
        const size_t first = pages * t / threads, last = pages * (t + 1) / threads;
        workers.emplace_back([=] {
            for (size_t page = first; page < last; ++page) base[page * kPageBytes] = 1;
        });
    }
    for (std::thread& w : workers) w.join();
    const double t1 = nowSeconds();
    ::munmap(mapped, size);
    std::printf("touch=%.6f threads=%d\n", t1 - t0, threads);
    return 0;
}

int childTinyobj(const std::string& path) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    const double t0 = nowSeconds();
    const bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(),
                                     nullptr, true);
    const double t1 = nowSeconds();
    if (!ok) return 1;
    size_t triangles = 0;
    // The last argument of LoadObj asked for triangulation, so each entry of num_face_vertices
    // stands for one triangle.
    for (const tinyobj::shape_t& s : shapes) triangles += s.mesh.num_face_vertices.size();
    std::printf("tinyobj=%.6f triangles=%zu hwm=%lld\n", t1 - t0, triangles,
                peakResidentBytes());
    return 0;
}
