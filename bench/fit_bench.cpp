// fit_bench: how long obj_fit's fitting of a big OBJ file takes next to the viewer's own load
// of it (parse, fan triangulation and flattening, as obj_bench's "load").
//
//   fit_bench FILE [--runs N] [--cpu N]
//
// A 4M-triangle input: obj_bench --generate tri 1415 FILE. Each figure is measured in a fresh
// child process pinned to one core, the file read once first so that it is in the page cache;
// the two kinds of run take turns, and the best of N runs of each is kept. The fitted copy goes
// to /dev/null, so the figure is the fitting's own cost (two reads of the file and the rewrite).
// The peak resident memory of each kind of run is printed too: for a file of one enormous line
// (a comment or a `v` line of 100 MB) it shows that the fitting does not hold the line.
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
#include "obj/obj_parser.h"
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

// One run in a fresh child: its time in seconds (-1 when the work failed) and peak memory.
struct Run {
    double seconds = -1;
    long long peakBytes = -1;
};

// Runs `work` in a fresh child pinned to `cpu`.
Run runInChild(bool (*work)(const std::string&), const std::string& path, int cpu) {
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        pinToCpu(cpu);
        const double t0 = nowSeconds();
        Run run;
        run.seconds = work(path) ? nowSeconds() - t0 : -1;
        run.peakBytes = peakResidentBytes();
        if (::write(channel[1], &run, sizeof run) != sizeof run) _exit(1);
        _exit(0);
    }
    ::close(channel[1]);
    Run run;
    if (pid < 0 || ::read(channel[0], &run, sizeof run) != sizeof run) run = Run();
    ::close(channel[0]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return run;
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
    Run bestLoad, bestFit;
    const auto keepBest = [](Run& best, const Run& r) {
        if (r.seconds >= 0 && (best.seconds < 0 || r.seconds < best.seconds)) best.seconds = r.seconds;
        best.peakBytes = std::max(best.peakBytes, r.peakBytes);
    };
    for (int run = 0; run < runs; ++run) {
        keepBest(bestLoad, runInChild(load, path, cpu));
        keepBest(bestFit, runInChild(fitToNowhere, path, cpu));
    }
    if (bestLoad.seconds < 0 || bestFit.seconds < 0) {
        std::fprintf(stderr, "fit_bench: '%s' could not be loaded or fitted\n", path.c_str());
        return 1;
    }
    constexpr double kMiB = 1 << 20;
    std::printf("%s, best of %d runs, each in a fresh process%s\n", path.c_str(), runs,
                cpu >= 0 ? (" pinned to core " + std::to_string(cpu)).c_str() : "");
    std::printf("viewer's load (parse, fan, flatten)  %.3f s, peak %.1f MiB\n", bestLoad.seconds,
                bestLoad.peakBytes / kMiB);
    std::printf("obj_fit (measure and rewrite)        %.3f s, peak %.1f MiB\n", bestFit.seconds,
                bestFit.peakBytes / kMiB);
    std::printf("fit / load                           %.2f\n", bestFit.seconds / bestLoad.seconds);
    return 0;
}
