// fit_bench: how long obj_fit's fitting of a big OBJ file takes next to the viewer's own load
// of it (parse, fan triangulation and flattening, as obj_bench's "load").
//
//   fit_bench FILE [--runs N] [--cpu N]
//
// A 4M-triangle input: obj_bench --generate tri 1415 FILE. Each figure is measured in a fresh
// child process pinned to one core, the file read once first so that it is in the page cache;
// the two kinds of run take turns, and the best of N runs of each is kept. The fitted copy goes
// to /dev/null, so the figure is the fitting's own cost (two reads of the file and the rewrite).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_spawn.h"
#include "fit/fit_files.h"
#include "model/obj_parser.h"
#include "model/triangulate.h"

namespace {

constexpr int kDefaultRuns = 5;

// The viewer's load without the upload; true when the file could be read.
bool load(const std::string& path) {
    ObjListSet m;
    if (parseObjFile(path, m.lists()) != ObjReadStatus::ok) return false;
    FloatArray vertexData, normalData;
    triangulateFaces(m.vertices, m.normals, m.faces, vertexData, normalData);
    return !vertexData.empty();
}

bool fitToNowhere(const std::string& path) {
    fit::Failure failure;
    const bool ok = fit::fitFile(path, "/dev/null", fit::UpAxis::y, failure);
    if (!ok) std::fprintf(stderr, "%s\n", fit::failureMessage(failure).c_str());
    return ok;
}

// Runs `work` in a fresh child pinned to `cpu` and returns its time in seconds, or -1.
double timeInChild(bool (*work)(const std::string&), const std::string& path, int cpu) {
    int channel[2];
    if (::pipe(channel) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        pinToCpu(cpu);
        const double t0 = nowSeconds();
        double seconds = work(path) ? nowSeconds() - t0 : -1;
        if (::write(channel[1], &seconds, sizeof seconds) != sizeof seconds) _exit(1);
        _exit(0);
    }
    ::close(channel[1]);
    double seconds = -1;
    if (pid < 0 || ::read(channel[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
    ::close(channel[0]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return seconds;
}

void warmPageCache(const std::string& path) {
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::vector<char> block(size_t(1) << 20);
        while (std::fread(block.data(), 1, block.size(), f) > 0) {
        }
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fit_bench FILE [--runs N] [--cpu N]\n"
                             "  (a 4M-triangle FILE: obj_bench --generate tri 1415 FILE)\n");
        return 2;
    }
    const std::string path = argv[1];
    int runs = kDefaultRuns, cpu = -1;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--cpu") == 0) cpu = std::atoi(argv[i + 1]);
    }
    // A core this process may not use would leave the child unpinned: take the next allowed one.
    if (cpu >= 0) cpu = pickCpu(cpu);
    warmPageCache(path);
    double bestLoad = -1, bestFit = -1;
    const auto keepBest = [](double& best, double t) {
        if (t >= 0 && (best < 0 || t < best)) best = t;
    };
    for (int run = 0; run < runs; ++run) {
        keepBest(bestLoad, timeInChild(load, path, cpu));
        keepBest(bestFit, timeInChild(fitToNowhere, path, cpu));
    }
    if (bestLoad < 0 || bestFit < 0) {
        std::fprintf(stderr, "fit_bench: '%s' could not be loaded or fitted\n", path.c_str());
        return 1;
    }
    std::printf("%s, best of %d runs, each in a fresh process%s\n", path.c_str(), runs,
                cpu >= 0 ? (" pinned to core " + std::to_string(cpu)).c_str() : "");
    std::printf("viewer's load (parse, fan, flatten)  %.3f s\n", bestLoad);
    std::printf("obj_fit (measure and rewrite)        %.3f s\n", bestFit);
    std::printf("fit / load                           %.2f\n", bestFit / bestLoad);
    return 0;
}
