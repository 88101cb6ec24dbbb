// obj_bench: how fast the viewer reads big OBJ files and starts on them, next to tinyobjloader
// and to this machine's floor, how much memory it keeps, and what each program's frame costs.
//
//   obj_bench [--runs N] [--grid N,N,...] [--kinds tri,quad,pos] [--large] [--data DIR]
//             [--cpu N] [--frame-grid N]
//             [--skip floor,load,tinyobj,program,streams,frames,memory]
//   obj_bench --generate KIND N FILE     writes one input and exits
//
// Inputs are height-field grids of N x N cells (2 N^2 triangles), generated once into the data
// folder: "tri" has v, vt and vn lines and f a/a/a b/b/b c/c/c triangles, "quad" is the same
// grid as quads, "pos" has positions only with f a b c. --large adds the tri grid of 2829 x 2829
// cells (16M triangles, 1.7 GB), written for the run and removed after it. Every figure is
// measured in a fresh child process (a fresh heap, a clean peak-memory counter), with the file
// in the page cache, either pinned to one core (the load then takes its one-thread path and
// llvmpipe draws on one thread) or free on every core; times are the best of N runs, taken in
// turn so that both sides of a ratio come from the same minutes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench_children.h"
#include "bench_inputs.h"
#include "bench_load.h"
#include "bench_spawn.h"
#include "shader/shader_table.h"
#include "support/x_server.h"

#ifndef BENCH_DATA_DIR
#define BENCH_DATA_DIR "bench-data"
#endif
#ifndef VIEWER_BINARY
#define VIEWER_BINARY "obj_viewer_shader"
#endif
#ifndef PROBE_LIBRARY
#define PROBE_LIBRARY "libfirst_frame_probe.so"
#endif
#ifndef TINYOBJ_VERSION
#define TINYOBJ_VERSION "?"
#endif
#ifndef SHADER_DIR
#define SHADER_DIR "shaders"
#endif
#ifndef LAUNCH_LIBRARY
#define LAUNCH_LIBRARY "libobj_viewer_launch.so"
#endif

namespace {

// What the lists, both float arrays and the driver's copy of them need per triangle: the
// memory the floor first-touches.
constexpr long long kTouchBytesPerTriangle = 210;
constexpr int kLargeGrid = 2829;
constexpr int kDefaultFrameGrid = 1414;
constexpr long long kOneLineBytes = 1000000000LL;
constexpr long long kFacesOnlyCount = 20000000LL;
constexpr long long kFaceBytes = 48;  // one Face in the model's face list
constexpr int kZeroSeconds = 10;
constexpr double kMegabyte = 1e6;

struct Options {
    int runs = 3;
    std::vector<int> grids = {707, 1414};
    std::vector<std::string> kinds = {"tri", "quad", "pos"};
    bool large = false;
    int frameGrid = kDefaultFrameGrid;
    std::string dataDir;
    int cpu = -1;  // --cpu: the core of every one-core run; -1: the idlest core at each run
    std::set<std::string> skip;
    std::string display;
    bool wants(const char* part) const { return !skip.count(part); }
    int oneCore() const { return cpu >= 0 ? cpu : idlestCpu(); }
};

// The in-process load of one child: the viewer's loadOBJ with its upload.
struct LoadFigures {
    double report = -1, load = -1, uploaded = -1;
    long long hwm = -1;
};

// The real viewer, from fork: its stages, as the probe saw them.
struct ProgramFigures {
    double window = -1, uploadStart = -1, uploaded = -1, firstFrame = -1, total = -1;
    long long hwm = -1;
    int threads = -1;
};

// How the model reaches the viewer: its path, a pipe from cat (as standard input or a
// process substitution brings it), or its path with the launcher's library fitting its upload,
// as the launcher starts it by default.
enum class Feed { path, pipe, fitted };

// Figures of one input; missing ones are negative. Index 0: one core, 1: every core.
struct Row {
    std::string kind, label, path;
    int grid = 0;
    long long bytes = 0, triangles = 0;
    double read = -1, touch = -1, tinyobj = -1;
    long long tinyHwm = -1;
    int touchThreads = -1;
    LoadFigures load[2];
    ProgramFigures program[2];
    ProgramFigures piped, fitted;  // every core
    double floor() const { return read < 0 || touch < 0 ? -1 : read + touch; }
};

std::string self;  // this program's path, for the children

void keepBest(double& best, double value) {
    if (value >= 0 && (best < 0 || value < best)) best = value;
}

void keepMax(long long& most, long long value) { most = std::max(most, value); }

Values runChild(const Options& o, const std::vector<std::string>& args, int cpu) {
    Spawn s;
    s.args = {self, "--child"};
    s.args.insert(s.args.end(), args.begin(), args.end());
    s.cpu = cpu;
    if (!o.display.empty()) s.env.push_back({"DISPLAY", o.display});
    const SpawnResult r = spawn(s);
    if (!r.ok) {
        std::fprintf(stderr, "  %s %s failed\n", args[0].c_str(), args.back().c_str());
        return {};
    }
    return parseValues(r.out);
}

// The real viewer on `path` with the probe, and what the probe wrote (done_ns is 0 when the
// viewer ended before its first frame); empty when the probe wrote nothing. `keys` are
// pressed after the first frame, two frames each.
// A pipe is fed through bash as a user's shell feeds one; the probe is preloaded into the viewer
// alone, so that cat runs as it is and writes no report of its own.
std::vector<std::string> viewerCommand(const std::string& path, Feed feed) {
    if (feed == Feed::pipe)
        return {"/bin/bash", "-c", "cat -- \"$1\" | LD_PRELOAD=\"$2\" exec \"$0\" /dev/stdin",
                VIEWER_BINARY, path, PROBE_LIBRARY};
    return {VIEWER_BINARY, path};
}

// The fitted start preloads the launcher's library behind the probe, so that the probe's
// glBufferData mark comes before the fitting and its upload mark after it.
constexpr const char* kFittedPreload = PROBE_LIBRARY " " LAUNCH_LIBRARY;

Values runViewer(const Options& o, const std::string& path, int cpu, const std::string& keys,
                 long long& startNs, Feed feed = Feed::path) {
    const std::string outPath = o.dataDir + "/probe-" + std::to_string(::getpid()) + ".txt";
    ::unlink(outPath.c_str());
    Spawn s;
    s.args = viewerCommand(path, feed);
    s.env = {{"DISPLAY", o.display}, {"OBJ_BENCH_PROBE_OUT", outPath}};
    if (feed == Feed::path) s.env.push_back({"LD_PRELOAD", PROBE_LIBRARY});
    if (feed == Feed::fitted) {
        s.env.push_back({"LD_PRELOAD", kFittedPreload});
        s.env.push_back({"OBJ_VIEWER_LAUNCH_FIT", "y"});
    }
    if (!keys.empty()) s.env.push_back({"OBJ_BENCH_PROBE_KEYS", keys});
    s.workDir = SHADER_DIR;
    s.cpu = cpu;
    s.quiet = true;
    const SpawnResult r = spawn(s);
    startNs = r.startNs;
    if (!r.ok) std::fprintf(stderr, "  the viewer on %s failed\n", path.c_str());
    FILE* f = std::fopen(outPath.c_str(), "r");
    if (!f) return {};
    std::string text;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    std::fclose(f);
    ::unlink(outPath.c_str());
    return parseValues(text);
}

ProgramFigures measureProgram(const Options& o, const std::string& path, int cpu,
                              Feed feed = Feed::path) {
    long long startNs = 0;
    const Values v = runViewer(o, path, cpu, "", startNs, feed);
    ProgramFigures p;
    if (number(v, "done_ns") <= 0) return p;
    auto at = [&](const char* key) {
        const double ns = number(v, key);
        return ns <= 0 ? -1.0 : (ns - static_cast<double>(startNs)) * 1e-9;
    };
    p.window = at("window_ns");
    p.uploadStart = at("upload_ns");
    p.uploaded = at("loaded_ns");
    p.total = at("done_ns");
    const double shown = at("display_ns");
    if (shown >= 0 && p.total >= 0) p.firstFrame = p.total - shown;
    p.hwm = static_cast<long long>(number(v, "hwm"));
    p.threads = static_cast<int>(number(v, "threads"));
    return p;
}

void keepBest(LoadFigures& best, const Values& v) {
    keepBest(best.report, number(v, "report"));
    keepBest(best.load, number(v, "load"));
    keepBest(best.uploaded, number(v, "uploaded"));
    keepMax(best.hwm, static_cast<long long>(number(v, "hwm")));
}

void keepBest(ProgramFigures& best, const ProgramFigures& run) {
    keepBest(best.window, run.window);
    keepBest(best.uploadStart, run.uploadStart);
    keepBest(best.uploaded, run.uploaded);
    keepBest(best.firstFrame, run.firstFrame);
    keepBest(best.total, run.total);
    keepMax(best.hwm, run.hwm);
    best.threads = std::max(best.threads, run.threads);
}

// One run of every measurement of a row, each figure kept when it beats the runs before.
void measureOnce(const Options& o, Row& row) {
    const std::string& path = row.path;
    if (o.wants("floor")) {
        keepBest(row.read, number(runChild(o, {"read", path}, o.oneCore()), "read"));
        const Values t = runChild(
            o, {"touch", std::to_string(kTouchBytesPerTriangle * row.triangles)}, -1);
        keepBest(row.touch, number(t, "touch"));
        row.touchThreads = static_cast<int>(number(t, "threads"));
    }
    if (o.wants("tinyobj")) {
        const Values v = runChild(o, {"tinyobj", path}, o.oneCore());
        keepBest(row.tinyobj, number(v, "tinyobj"));
        keepMax(row.tinyHwm, static_cast<long long>(number(v, "hwm")));
    }
    for (int i = 0; i < 2; ++i) {
        const bool pinned = i == 0;
        if (o.wants("load"))
            keepBest(row.load[i], runChild(o, {"load", path}, pinned ? o.oneCore() : -1));
        if (o.wants("program"))
            keepBest(row.program[i], measureProgram(o, path, pinned ? o.oneCore() : -1));
    }
    if (o.wants("streams")) {
        keepBest(row.piped, measureProgram(o, path, -1, Feed::pipe));
        keepBest(row.fitted, measureProgram(o, path, -1, Feed::fitted));
    }
}

std::string gridPath(const Options& o, const std::string& kind, int n) {
    return o.dataDir + "/grid-" + kind + "-" + std::to_string(n) + ".obj";
}

bool ensureFile(const std::string& path, const std::function<bool()>& make) {
    if (fileBytes(path) >= 0) return true;
    std::fprintf(stderr, "generating %s\n", path.c_str());
    if (make()) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

std::string sizeLabel(long long triangles) {
    char b[32];
    const double millions = static_cast<double>(triangles) / 1e6;
    if (millions < 0.1)
        std::snprintf(b, sizeof b, "%.0fk", millions * 1e3);
    else
        std::snprintf(b, sizeof b, millions < 10 ? "%.1fM" : "%.0fM", millions);
    return b;
}

// Generates the input when needed, measures it, and removes it when it was only for this run.
bool measureRow(const Options& o, const std::string& kind, int n, bool temporary, Row& row) {
    row.kind = kind;
    row.grid = n;
    row.path = gridPath(o, kind, n);
    if (!ensureFile(row.path, [&] { return generateGrid(kind, n, row.path); })) return false;
    row.bytes = fileBytes(row.path);
    row.triangles = 2LL * n * n;
    row.label = kind + " " + sizeLabel(row.triangles);
    std::fprintf(stderr, "measuring %s (%s)\n", row.label.c_str(), row.path.c_str());
    runChild(o, {"read", row.path}, -1);  // brings the file into the page cache
    for (int i = 0; i < o.runs; ++i) measureOnce(o, row);
    if (temporary) ::unlink(row.path.c_str());
    return true;
}

// The digit key that selects entry `k` of the shader catalogue, when every program built.
char programKey(size_t k) { return static_cast<char>('1' + k); }

// Every program's key, in catalogue order: "12345".
std::string programKeys() {
    std::string keys;
    for (size_t k = 0; k < kShaderCount; ++k) keys += programKey(k);
    return keys;
}

// Each program's frame on one grid: the first after its key, and the next.
struct FrameFigures {
    std::string label;
    std::vector<double> first = std::vector<double>(kShaderCount, -1);
    std::vector<double> again = std::vector<double>(kShaderCount, -1);
};

FrameFigures measureFrames(const Options& o) {
    FrameFigures f;
    const std::string path = gridPath(o, "tri", o.frameGrid);
    if (!ensureFile(path, [&] { return generateGrid("tri", o.frameGrid, path); })) return f;
    f.label = "tri " + sizeLabel(2LL * o.frameGrid * o.frameGrid);
    std::fprintf(stderr, "measuring the frames on %s\n", path.c_str());
    for (int run = 0; run < o.runs; ++run) {
        long long startNs = 0;
        const Values v = runViewer(o, path, -1, programKeys(), startNs);
        for (size_t k = 0; k < kShaderCount; ++k) {
            const std::string key(1, programKey(k));
            keepBest(f.first[k], number(v, "key_" + key) * 1e-9);
            keepBest(f.again[k], number(v, "again_" + key) * 1e-9);
        }
    }
    return f;
}

// Peak memory of the viewer on inputs it keeps little of, against an empty model.
struct MemoryCase {
    std::string label, target;
    long long hwm = -1;
    double limit = -1;  // extra bytes allowed over the empty model
};

long long viewerPeak(const Options& o, const std::string& path) {
    long long startNs = 0;
    return static_cast<long long>(number(runViewer(o, path, -1, "", startNs), "hwm"));
}

long long zeroPeak(const Options& o) {
    Spawn s;
    s.args = {VIEWER_BINARY, "/dev/zero"};
    s.env = {{"DISPLAY", o.display}};
    s.workDir = SHADER_DIR;
    s.quiet = true;
    s.sampleAfterSeconds = kZeroSeconds;
    const SpawnResult r = spawn(s);
    if (!r.ok) std::fprintf(stderr, "  the viewer on /dev/zero ended before %d s\n", kZeroSeconds);
    return r.sampledHwm;
}

std::vector<MemoryCase> measureMemory(const Options& o) {
    const std::string empty = o.dataDir + "/empty.obj";
    const std::string line = o.dataDir + "/one-line-1g.obj";
    const std::string faces = o.dataDir + "/faces-only-20m.obj";
    std::vector<MemoryCase> cases;
    if (!ensureFile(empty, [&] { return generateFacesOnly(0, empty); }) ||
        !ensureFile(line, [&] { return generateOneLine(kOneLineBytes, line); }) ||
        !ensureFile(faces, [&] { return generateFacesOnly(kFacesOnlyCount, faces); }))
        return cases;
    std::fprintf(stderr, "measuring memory on inputs that draw nothing\n");
    const double faceList = static_cast<double>(kFacesOnlyCount * kFaceBytes);
    cases.push_back({"empty model", "", viewerPeak(o, empty), -1});
    cases.push_back({"1 GB one-line file", "< 64 MB", viewerPeak(o, line), 64 * kMegabyte});
    cases.push_back({"/dev/zero, " + std::to_string(kZeroSeconds) + " s", "< 64 MB", zeroPeak(o),
                     64 * kMegabyte});
    cases.push_back({"20M \"f 1 2 3\", no vertex", "< 1.15 x 960 MB face list",
                     viewerPeak(o, faces), 1.15 * faceList});
    return cases;
}

// Cells of the tables.
std::string fmt(const char* format, double value) {
    char b[48];
    std::snprintf(b, sizeof b, format, value);
    return b;
}
std::string seconds(double s) { return s < 0 ? "-" : fmt("%.3f s", s); }
std::string ratio(double a, double b) { return a < 0 || b <= 0 ? "-" : fmt("%.3f", a / b); }
std::string growth(double a, double b) { return a < 0 || b <= 0 ? "-" : fmt("%.2fx", a / b); }
// Bytes a triangle, or -1 when either figure is unknown.
double perTri(long long bytes, long long triangles) {
    return bytes < 0 || triangles <= 0 ? -1 : static_cast<double>(bytes) / triangles;
}
std::string perTriangle(long long bytes, long long triangles) {
    const double b = perTri(bytes, triangles);
    return b < 0 ? "-" : fmt("%.0f B/tri", b);
}
std::string megabytes(double bytes) { return bytes < 0 ? "-" : fmt("%.0f MB", bytes / kMegabyte); }

using Cells = std::vector<std::string>;

// A Markdown table, padded so that it also reads well in the terminal.
void printTable(const Cells& head, const std::vector<Cells>& rows) {
    std::vector<size_t> width(head.size(), 3);
    auto widen = [&](const Cells& r) {
        for (size_t c = 0; c < r.size() && c < width.size(); ++c)
            width[c] = std::max(width[c], r[c].size());
    };
    widen(head);
    for (const Cells& r : rows) widen(r);
    auto print = [&](const Cells& r) {
        for (size_t c = 0; c < head.size(); ++c) {
            const std::string cell = c < r.size() ? r[c] : std::string();
            std::printf(c == 0 ? "| %-*s " : "| %*s ", static_cast<int>(width[c]), cell.c_str());
        }
        std::printf("|\n");
    };
    print(head);
    Cells rule;
    for (size_t w : width) rule.push_back(std::string(w, '-'));
    print(rule);
    for (const Cells& r : rows) print(r);
}

// One line of a per-file table: a name and a cell for each row.
struct Figure {
    std::string name;
    std::function<std::string(const Row&)> cell;
};

std::vector<Figure> fileFigures() {
    return {
        {"file", [](const Row& r) { return megabytes(static_cast<double>(r.bytes)); }},
        {"read + memchr, 1 thread", [](const Row& r) { return seconds(r.read); }},
        {"first touch of 210 B/tri, every core",
         [](const Row& r) { return seconds(r.touch); }},
        {"floor (the two above)", [](const Row& r) { return seconds(r.floor()); }},
        {"tinyobjloader load", [](const Row& r) { return seconds(r.tinyobj); }},
        {"load: to its report line, 1 thread",
         [](const Row& r) { return seconds(r.load[0].report); }},
        {"load: to its report line, all threads",
         [](const Row& r) { return seconds(r.load[1].report); }},
        {"load (to the first glBufferData), 1 thread",
         [](const Row& r) { return seconds(r.load[0].load); }},
        {"load, all threads", [](const Row& r) { return seconds(r.load[1].load); }},
        {"load / tinyobjloader, 1 thread",
         [](const Row& r) { return ratio(r.load[0].load, r.tinyobj); }},
        {"load / tinyobjloader, all threads",
         [](const Row& r) { return ratio(r.load[1].load, r.tinyobj); }},
        {"load + upload, 1 thread", [](const Row& r) { return seconds(r.load[0].uploaded); }},
        {"load + upload, all threads", [](const Row& r) { return seconds(r.load[1].uploaded); }},
        {"load + upload peak, 1 thread",
         [](const Row& r) { return perTriangle(r.load[0].hwm, r.triangles); }},
        {"load + upload peak, all threads",
         [](const Row& r) { return perTriangle(r.load[1].hwm, r.triangles); }},
        {"tinyobjloader peak", [](const Row& r) { return perTriangle(r.tinyHwm, r.triangles); }},
        {"program: start to uploaded, 1 core",
         [](const Row& r) { return seconds(r.program[0].uploaded); }},
        {"program: start to uploaded, all cores",
         [](const Row& r) { return seconds(r.program[1].uploaded); }},
        {"start to uploaded / floor, 1 core",
         [](const Row& r) { return ratio(r.program[0].uploaded, r.floor()); }},
        {"start to uploaded / floor, all cores",
         [](const Row& r) { return ratio(r.program[1].uploaded, r.floor()); }},
        {"start to uploaded / tinyobjloader, 1 core",
         [](const Row& r) { return ratio(r.program[0].uploaded, r.tinyobj); }},
        {"start to uploaded / tinyobjloader, all cores",
         [](const Row& r) { return ratio(r.program[1].uploaded, r.tinyobj); }},
        {"program: start to the window, all cores",
         [](const Row& r) { return seconds(r.program[1].window); }},
        {"program: start to the first glBufferData, 1 core",
         [](const Row& r) { return seconds(r.program[0].uploadStart); }},
        {"program: start to the first glBufferData, all cores",
         [](const Row& r) { return seconds(r.program[1].uploadStart); }},
        {"program: first frame, 1 core",
         [](const Row& r) { return seconds(r.program[0].firstFrame); }},
        {"program: first frame, all cores",
         [](const Row& r) { return seconds(r.program[1].firstFrame); }},
        {"program: start to first frame, all cores",
         [](const Row& r) { return seconds(r.program[1].total); }},
        {"program, from a pipe (cat |): start to uploaded, all cores",
         [](const Row& r) { return seconds(r.piped.uploaded); }},
        {"program, from a pipe: start to first frame, all cores",
         [](const Row& r) { return seconds(r.piped.total); }},
        {"program, fitted (its upload): start to uploaded, all cores",
         [](const Row& r) { return seconds(r.fitted.uploaded); }},
        {"program, fitted: first frame, all cores",
         [](const Row& r) { return seconds(r.fitted.firstFrame); }},
        {"program, fitted: start to first frame, all cores",
         [](const Row& r) { return seconds(r.fitted.total); }},
        {"from a pipe / from the path, start to first frame",
         [](const Row& r) { return ratio(r.piped.total, r.program[1].total); }},
        {"fitted / from the path, start to uploaded",
         [](const Row& r) { return ratio(r.fitted.uploaded, r.program[1].uploaded); }},
        {"fitted / from the path, start to first frame",
         [](const Row& r) { return ratio(r.fitted.total, r.program[1].total); }},
        {"program peak, 1 core",
         [](const Row& r) { return perTriangle(r.program[0].hwm, r.triangles); }},
        {"program peak, all cores",
         [](const Row& r) { return perTriangle(r.program[1].hwm, r.triangles); }},
    };
}

// Figures whose growth with the file is shown: the value of a row, or negative.
struct Measure {
    std::string name;
    std::function<double(const Row&)> value;
};

std::vector<Measure> grownFigures() {
    return {
        {"read + memchr", [](const Row& r) { return r.read; }},
        {"first touch", [](const Row& r) { return r.touch; }},
        {"floor", [](const Row& r) { return r.floor(); }},
        {"tinyobjloader load", [](const Row& r) { return r.tinyobj; }},
        {"load, 1 thread", [](const Row& r) { return r.load[0].load; }},
        {"load, all threads", [](const Row& r) { return r.load[1].load; }},
        {"load + upload, 1 thread", [](const Row& r) { return r.load[0].uploaded; }},
        {"load + upload, all threads", [](const Row& r) { return r.load[1].uploaded; }},
        {"start to uploaded, 1 core", [](const Row& r) { return r.program[0].uploaded; }},
        {"start to uploaded, all cores", [](const Row& r) { return r.program[1].uploaded; }},
        {"first frame, all cores", [](const Row& r) { return r.program[1].firstFrame; }},
        {"from a pipe to first frame", [](const Row& r) { return r.piped.total; }},
        {"fitted to first frame", [](const Row& r) { return r.fitted.total; }},
        {"load + upload peak B/tri, all threads",
         [](const Row& r) { return perTri(r.load[1].hwm, r.triangles); }},
        {"program peak B/tri, all cores",
         [](const Row& r) { return perTri(r.program[1].hwm, r.triangles); }},
    };
}

void printFileTable(const std::vector<Row>& rows) {
    Cells head = {"figure"};
    for (const Row& r : rows) head.push_back(r.label);
    std::vector<Cells> lines;
    for (const Figure& f : fileFigures()) {
        Cells line = {f.name};
        for (const Row& r : rows) line.push_back(f.cell(r));
        lines.push_back(line);
    }
    printTable(head, lines);
}

// Growth from each kind's second-largest grid to its largest.
void printGrowthTable(const std::vector<Row>& rows) {
    std::vector<std::pair<const Row*, const Row*>> pairs;
    for (const Row& large : rows) {
        const Row* small = nullptr;
        const Row* largest = &large;
        for (const Row& r : rows)
            if (r.kind == large.kind && r.grid > largest->grid) largest = &r;
        if (largest != &large) continue;
        for (const Row& r : rows)
            if (r.kind == large.kind && r.grid < large.grid && (!small || r.grid > small->grid))
                small = &r;
        if (small) pairs.push_back({small, &large});
    }
    if (pairs.empty()) return;
    std::printf("\nGrowth with the file\n\n");
    Cells head = {"figure"};
    for (const auto& [small, large] : pairs)
        head.push_back(small->label + " to " + large->label.substr(large->kind.size() + 1) +
                       fmt(" (x%.2f)", static_cast<double>(large->triangles) /
                                           static_cast<double>(small->triangles)));
    std::vector<Cells> lines;
    for (const Measure& m : grownFigures()) {
        Cells line = {m.name};
        for (const auto& [small, large] : pairs)
            line.push_back(growth(m.value(*large), m.value(*small)));
        lines.push_back(line);
    }
    printTable(head, lines);
}

void printFrameTable(const FrameFigures& f) {
    if (f.label.empty()) return;
    std::printf("\nEach program's frame on %s, all cores (display call to the swap and glFinish "
                "done)\n\n",
                f.label.c_str());
    std::vector<Cells> lines;
    for (size_t k = 0; k < kShaderCount; ++k)
        lines.push_back({std::string(1, programKey(k)) + " " + shortName(kShaderCatalogue[k]),
                         seconds(f.first[k]), seconds(f.again[k])});
    printTable({"key, program", "first frame after the key", "next frame"}, lines);
}

void printMemoryTable(const std::vector<MemoryCase>& cases) {
    if (cases.empty()) return;
    std::printf("\nPeak memory on inputs that draw nothing, against the viewer on an empty model "
                "(all cores)\n\n");
    const long long base = cases.front().hwm;
    std::vector<Cells> lines;
    for (const MemoryCase& c : cases) {
        const bool isBase = &c == &cases.front();
        const double extra = c.hwm < 0 || base < 0 ? -1 : static_cast<double>(c.hwm - base);
        std::string verdict = "-";
        if (!isBase && extra >= 0 && c.limit > 0) verdict = extra < c.limit ? "met" : "not met";
        lines.push_back({c.label, megabytes(static_cast<double>(c.hwm)),
                         isBase ? "" : megabytes(extra), c.target, verdict});
    }
    printTable({"input", "peak", "more than empty", "target", ""}, lines);
}

void printLegend(const std::vector<Row>& rows) {
    int threads = -1, driverOne = -1, driverAll = -1;
    for (const Row& r : rows) {
        threads = std::max(threads, r.touchThreads);
        driverOne = std::max(driverOne, r.program[0].threads);
        driverAll = std::max(driverAll, r.program[1].threads);
    }
    std::printf(
        "\nfloor: read() in 1 MiB blocks with memchr for line feeds on one thread, plus a first\n"
        "write to every page of a fresh mapping of 210 bytes per triangle, shared by %d threads.\n"
        "load: the viewer's loadOBJ in a child with a small window, to its first line on\n"
        "standard output (the load report), to its first glBufferData (parse, fan, flat arrays)\n"
        "and to its return and glFinish (load + upload). program: the real viewer from fork,\n"
        "through an LD_PRELOAD probe; uploaded: its glutDisplayFunc call, right after the\n"
        "upload; first frame: the display call to glutSwapBuffers + glFinish. From a pipe:\n"
        "cat FILE | viewer /dev/stdin, from the fork of its bash; fitted: viewer FILE with the\n"
        "launcher's library fitting its upload (OBJ_VIEWER_LAUNCH_FIT=y), as the installed\n"
        "command starts it by default.\n"
        "1 thread / 1 core: the child pinned to one core (sched_setaffinity); all: free on every\n"
        "core. Viewer threads at the first frame: %d on one core, %d on all (the GL driver's).\n",
        threads, driverOne, driverAll);
}

int usage() {
    std::fprintf(stderr,
                 "usage: obj_bench [--runs N] [--grid N,N] [--kinds tri,quad,pos] [--large]\n"
                 "                 [--data DIR] [--cpu N] [--frame-grid N]\n"
                 "                 [--skip floor,load,tinyobj,program,streams,frames,memory]\n"
                 "       obj_bench --generate tri|quad|pos N FILE\n");
    return 2;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) items.push_back(item);
    return items;
}

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--large") {
            o.large = true;
        } else if (!hasValue) {
            return false;
        } else if (a == "--runs") {
            o.runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--grid") {
            o.grids.clear();
            for (const std::string& g : splitList(argv[++i]))
                o.grids.push_back(std::atoi(g.c_str()));
        } else if (a == "--kinds") {
            o.kinds = splitList(argv[++i]);
        } else if (a == "--data") {
            o.dataDir = argv[++i];
        } else if (a == "--cpu") {
            o.cpu = std::atoi(argv[++i]);
        } else if (a == "--frame-grid") {
            o.frameGrid = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--skip") {
            for (const std::string& s : splitList(argv[++i])) o.skip.insert(s);
        } else {
            return false;
        }
    }
    return true;
}

int runChildCommand(int argc, char** argv) {
    const std::string kind = argv[2];
    if (kind == "read" && argc == 4) return childRead(argv[3]);
    if (kind == "touch" && argc == 4) return childTouch(std::atoll(argv[3]));
    if (kind == "load" && argc == 4) return childLoad(argv[3]);
    if (kind == "tinyobj" && argc == 4) return childTinyobj(argv[3]);
    return 2;
}

void findSelf(const char* argv0) {
    self = argv0;
    char resolved[4096];
    const ssize_t n = ::readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (n > 0) self.assign(resolved, static_cast<size_t>(n));
}

void printHeader(const Options& o) {
    std::printf("cores: %ld online, %d usable by this process; one-core runs pinned to ",
                sysconf(_SC_NPROCESSORS_ONLN), allowedCpus());
    if (o.cpu >= 0)
        std::printf("core %d\n", o.cpu);
    else
        std::printf("the idlest core at each run\n");
    std::printf("best of %d runs, each in a fresh process, file in the page cache\n", o.runs);
    std::printf("peer: tinyobjloader %s (LoadObj with triangulation, float build)\n",
                TINYOBJ_VERSION);
    std::printf("data folder: %s\n", o.dataDir.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    findSelf(argv[0]);
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return runChildCommand(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--generate") == 0)
        return generateGrid(argv[2], std::atoi(argv[3]), argv[4]) ? 0 : 1;

    Options o;
    const char* envData = std::getenv("OBJ_BENCH_DATA");
    o.dataDir = envData ? envData : BENCH_DATA_DIR;
    if (!parseOptions(argc, argv, o)) return usage();
    if (o.cpu >= 0) o.cpu = pickCpu(o.cpu);
    ::mkdir(o.dataDir.c_str(), 0755);
    // The viewer runs in the shader folder, so it needs the inputs by absolute path.
    if (char* absolute = ::realpath(o.dataDir.c_str(), nullptr)) {
        o.dataDir = absolute;
        std::free(absolute);
    }
    printHeader(o);

    constexpr int kScreenWidth = 1024, kScreenHeight = 768;
    XServer x(kScreenWidth, kScreenHeight);
    if (!x.ok()) {
        std::fprintf(stderr, "no Xvfb could be started; the benchmark needs one\n");
        return 1;
    }
    o.display = x.display();

    std::vector<Row> rows;
    for (int n : o.grids)
        for (const std::string& kind : o.kinds) {
            Row row;
            if (!measureRow(o, kind, n, false, row)) return 1;
            rows.push_back(row);
        }
    FrameFigures frames;
    if (o.wants("frames")) frames = measureFrames(o);
    std::vector<MemoryCase> memory;
    if (o.wants("memory")) memory = measureMemory(o);
    if (o.large) {
        Row row;
        if (!measureRow(o, "tri", kLargeGrid, true, row)) return 1;
        rows.push_back(row);
    }

    std::printf("\nPer file (best of %d runs)\n\n", o.runs);
    printFileTable(rows);
    printGrowthTable(rows);
    printFrameTable(frames);
    printMemoryTable(memory);
    printLegend(rows);
    return 0;
}
