// obj_bench: how fast the viewer reads big OBJ files, next to tinyobjloader and to the bare
// cost of reading the bytes, and how much memory the real program needs for them.
//
//   obj_bench [--runs N] [--grid N,N,...] [--kinds tri,quad,pos] [--data DIR] [--cpu N]
//             [--skip floor,load,upload,tinyobj,program,program-all]
//   obj_bench --generate KIND N FILE     writes one input and exits
//
// Inputs are height-field grids of N x N cells (2 N^2 triangles), generated once into the data
// folder: "tri" has v, vt and vn lines and f a/a/a b/b/b c/c/c triangles, "quad" is the same
// grid as quads, "pos" has positions only with f a b c. Every figure is measured in a fresh
// child process (a fresh heap, a clean peak-memory counter), pinned to one core, with the file
// in the page cache; times are the best of N runs.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/face.h"
#include "model/obj_model.h"
#include "model/obj_parser.h"
#include "model/triangulate.h"
#include "model/vec3.h"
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

namespace {

double nowSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// VmHWM of this process in bytes.
long long peakResidentBytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atoll(line + 6);
    std::fclose(f);
    return kb < 0 ? -1 : kb * 1024;
}

long long fileBytes(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// ---------------------------------------------------------------------------------------------
// Inputs

// Buffered writes of formatted lines; the output is large, so no per-line stdio call.
class LineWriter {
public:
    explicit LineWriter(FILE* out) : out_(out) { buffer_.resize(kSize); }
    ~LineWriter() { flush(); }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    template <typename... Args>
    void line(const char* format, Args... args) {
        if (used_ + kMaxLine > buffer_.size()) flush();
        used_ += static_cast<size_t>(
            std::snprintf(buffer_.data() + used_, kMaxLine, format, args...));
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

// A gentle wavy surface over [-1, 1]^2, with its exact normals.
float height(float x, float y) { return 0.05f * std::sin(6.0f * x) * std::cos(5.0f * y); }

bool generate(const std::string& kind, int n, const std::string& path) {
    const std::string temp = path + ".part";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return false;
    {
        LineWriter w(out);
        w.line("# %s grid of %d x %d cells, %lld triangles\n", kind.c_str(), n, n,
               2LL * n * n);
        const bool full = kind != "pos";
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const float x = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n);
                const float y = -1.0f + 2.0f * static_cast<float>(j) / static_cast<float>(n);
                w.line("v %.6f %.6f %.6f\n", x, y, height(x, y));
            }
        if (full) {
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i)
                    w.line("vt %.6f %.6f\n", static_cast<float>(i) / static_cast<float>(n),
                           static_cast<float>(j) / static_cast<float>(n));
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    const float x = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n);
                    const float y = -1.0f + 2.0f * static_cast<float>(j) / static_cast<float>(n);
                    const float dx = 0.3f * std::cos(6.0f * x) * std::cos(5.0f * y);
                    const float dy = -0.25f * std::sin(6.0f * x) * std::sin(5.0f * y);
                    const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
                    w.line("vn %.6f %.6f %.6f\n", -dx / len, -dy / len, 1.0f / len);
                }
        }
        const long long row = n + 1;
        for (long long j = 0; j < n; ++j)
            for (long long i = 0; i < n; ++i) {
                const long long a = j * row + i + 1, b = a + 1, c = a + row + 1, d = a + row;
                if (kind == "pos") {
                    w.line("f %lld %lld %lld\n", a, b, c);
                    w.line("f %lld %lld %lld\n", a, c, d);
                } else if (kind == "tri") {
                    w.line("f %lld/%lld/%lld %lld/%lld/%lld %lld/%lld/%lld\n", a, a, a, b, b, b,
                           c, c, c);
                    w.line("f %lld/%lld/%lld %lld/%lld/%lld %lld/%lld/%lld\n", a, a, a, c, c, c,
                           d, d, d);
                } else {
                    w.line("f %lld/%lld/%lld %lld/%lld/%lld %lld/%lld/%lld %lld/%lld/%lld\n", a,
                           a, a, b, b, b, c, c, c, d, d, d);
                }
            }
    }
    const bool ok = std::fclose(out) == 0;
    return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

// ---------------------------------------------------------------------------------------------
// Child measurements: each prints one line of key=value pairs on standard output.

int childFloor(const std::string& path) {
    const double t0 = nowSeconds();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    const size_t block = kObjReadBlockSize;
    std::unique_ptr<char[]> buffer(new char[block]);
    long long lines = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), block);
        if (got <= 0) break;
        const char* p = buffer.get();
        const char* end = p + got;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p)))) {
            ++lines;
            ++p;
        }
    }
    ::close(fd);
    const double t1 = nowSeconds();
    std::printf("floor=%.6f lines=%lld\n", t1 - t0, lines);
    return 0;
}

// Our model, loaded as the viewer loads it, with the upload left for later.
struct Loaded {
    OBJModel model;
    double parseSeconds = 0, loadSeconds = 0;
    bool ok = false;
};

void loadOurs(const std::string& path, Loaded& m) {
    OBJModel& model = m.model;
    const double t0 = nowSeconds();
    const ObjReadStatus status =
        parseObjFile(path, ObjLists{model.vertices, model.normals, model.texCoords, model.faces});
    const double t1 = nowSeconds();
    triangulateFaces(model.vertices, model.normals, model.faces, model.vertexData,
                     model.normalData);
    const double t2 = nowSeconds();
    m.ok = status == ObjReadStatus::ok;
    m.parseSeconds = t1 - t0;
    m.loadSeconds = t2 - t0;
}

int childLoad(const std::string& path) {
    Loaded m;
    loadOurs(path, m);
    if (!m.ok) return 1;
    std::printf("parse=%.6f load=%.6f triangles=%zu hwm=%lld\n", m.parseSeconds, m.loadSeconds,
                m.model.vertexData.size() / 9, peakResidentBytes());
    return 0;
}

int childUpload(const std::string& path) {
    int argc = 1;
    char name[] = "obj_bench";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    glutCreateWindow("obj_bench");
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return 1;
    Loaded m;
    loadOurs(path, m);
    if (!m.ok) return 1;
    // The arrays are made; with the faces set aside (but kept, as the viewer keeps them), the
    // viewer's own setupBuffers has nothing left to triangulate and times the upload alone.
    std::vector<Face> faces;
    faces.swap(m.model.faces);
    glFinish();
    const double t0 = nowSeconds();
    m.model.setupBuffers();
    glFinish();
    const double t1 = nowSeconds();
    std::printf("upload=%.6f renderer=%s\n", t1 - t0,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::fflush(stdout);
    _exit(0);  // the figures are out; GLUT's teardown is of no interest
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
    for (const tinyobj::shape_t& s : shapes) triangles += s.mesh.num_face_vertices.size();
    std::printf("tinyobj=%.6f triangles=%zu hwm=%lld\n", t1 - t0, triangles,
                peakResidentBytes());
    return 0;
}

int runChild(const std::string& kind, const std::string& path) {
    if (kind == "floor") return childFloor(path);
    if (kind == "load") return childLoad(path);
    if (kind == "upload") return childUpload(path);
    if (kind == "tinyobj") return childTinyobj(path);
    return 2;
}

// ---------------------------------------------------------------------------------------------
// The driver

using Values = std::map<std::string, std::string>;

Values parseValues(const std::string& text) {
    Values values;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos) values[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return values;
}

struct Spawn {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string workDir;
    int cpu = -1;         // pinned to this core; -1: any core
    bool quiet = false;   // standard output and error to /dev/null instead of the pipe
    int timeoutSeconds = 600;
};

struct SpawnResult {
    bool ok = false;  // exit code 0
    std::string out;
    long long startNs = 0;
};

SpawnResult spawn(const Spawn& s) {
    SpawnResult r;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return r;
    r.startNs = nowNs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (s.cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(s.cpu, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        for (const auto& [key, value] : s.env) ::setenv(key.c_str(), value.c_str(), 1);
        if (!s.workDir.empty() && ::chdir(s.workDir.c_str()) != 0) ::_exit(126);
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(s.quiet ? devnull : fds[1], 1);
        ::dup2(devnull, 2);
        std::vector<char*> argv;
        for (const std::string& a : s.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return r;
    }
    const double deadline = nowSeconds() + s.timeoutSeconds;
    pollfd p{fds[0], POLLIN, 0};
    char chunk[4096];
    for (;;) {
        const int left = static_cast<int>((deadline - nowSeconds()) * 1000);
        if (left <= 0 || ::poll(&p, 1, left) <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
        if (got <= 0) break;
        r.out.append(chunk, static_cast<size_t>(got));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

struct Options {
    int runs = 3;
    std::vector<int> grids = {707, 1414};
    std::vector<std::string> kinds = {"tri", "quad", "pos"};
    std::string dataDir;
    int cpu = -1;
    std::set<std::string> skip;
};

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) items.push_back(item);
    return items;
}

// The first core this process may run on at or after `wanted`.
int pickCpu(int wanted) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    for (int c = std::max(wanted, 0); c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) return c;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) return c;
    return -1;
}

int allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
}

// The real viewer, best of the runs, with the stages of that run.
struct ProgramRun {
    double total = -1, window = -1, glew = -1, loaded = -1, frame = -1;
    long long hwm = -1;
    int threads = -1;  // threads of the viewer at its first frame: the GL driver's own
};

// Figures of one input; missing ones are negative.
struct Row {
    std::string label;
    long long bytes = 0;
    long long triangles = 0;
    double floor = -1, parse = -1, load = -1, upload = -1, tinyobj = -1;
    ProgramRun program, programAll;
    long long loadHwm = -1, tinyHwm = -1, programHwm = -1;
};

double number(const Values& v, const char* key) {
    const auto it = v.find(key);
    return it == v.end() ? -1 : std::atof(it->second.c_str());
}

void keepBest(double& best, double value) {
    if (value >= 0 && (best < 0 || value < best)) best = value;
}

std::string self;  // this program's path, for the children

// Best of `runs` child runs of one measurement; the values of the best run are returned.
Values measure(const Options& o, const std::string& kind, const std::string& path,
               const char* key, const std::string& display = {}) {
    Values best;
    double bestTime = -1;
    for (int i = 0; i < o.runs; ++i) {
        Spawn s;
        s.args = {self, "--child", kind, path};
        s.cpu = o.cpu;
        if (!display.empty()) s.env.push_back({"DISPLAY", display});
        const SpawnResult r = spawn(s);
        if (!r.ok) {
            std::fprintf(stderr, "  %s on %s failed\n", kind.c_str(), path.c_str());
            return {};
        }
        Values v = parseValues(r.out);
        const double t = number(v, key);
        if (bestTime < 0 || t < bestTime) {
            bestTime = t;
            best = v;
        }
    }
    return best;
}

// The real viewer, from fork to its first frame on screen: to the window, GLEW, shaders with
// the load and upload, and the first display call to the finished swap.
ProgramRun measureProgram(const Options& o, const std::string& path, const std::string& display,
                          int cpu) {
    const std::string outPath = o.dataDir + "/probe-" + std::to_string(::getpid()) + ".txt";
    ProgramRun best;
    for (int i = 0; i < o.runs; ++i) {
        ::unlink(outPath.c_str());
        Spawn s;
        s.args = {VIEWER_BINARY, path};
        s.env = {{"DISPLAY", display},
                 {"LD_PRELOAD", PROBE_LIBRARY},
                 {"OBJ_BENCH_PROBE_OUT", outPath}};
        s.workDir = SHADER_DIR;
        s.cpu = cpu;
        s.quiet = true;
        const SpawnResult r = spawn(s);
        FILE* f = std::fopen(outPath.c_str(), "r");
        if (!r.ok || !f) {
            if (f) std::fclose(f);
            std::fprintf(stderr, "  the viewer on %s showed no frame\n", path.c_str());
            return {};
        }
        char line[1024] = {};
        const bool got = std::fgets(line, sizeof line, f) != nullptr;
        std::fclose(f);
        if (!got) return {};
        const Values v = parseValues(line);
        auto at = [&](const char* key) {
            const double ns = number(v, key);
            return ns <= 0 ? -1.0 : (ns - static_cast<double>(r.startNs)) * 1e-9;
        };
        ProgramRun run;
        run.total = at("done_ns");
        run.window = at("window_ns");
        const double glew = at("glew_ns"), loaded = at("loaded_ns"), shown = at("display_ns");
        if (glew >= 0 && run.window >= 0) run.glew = glew - run.window;
        if (loaded >= 0 && glew >= 0) run.loaded = loaded - glew;
        if (shown >= 0) run.frame = run.total - shown;
        run.hwm = static_cast<long long>(number(v, "hwm"));
        run.threads = static_cast<int>(number(v, "threads"));
        const long long hwm = std::max(best.hwm, run.hwm);
        if (best.total < 0 || run.total < best.total) best = run;
        best.hwm = hwm;
    }
    ::unlink(outPath.c_str());
    return best;
}

std::string fmtSeconds(double s) {
    if (s < 0) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", s);
    return b;
}

std::string fmtRate(long long bytes, double s) {
    if (s <= 0) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.0f", static_cast<double>(bytes) / 1e6 / s);
    return b;
}

std::string fmtRatio(double a, double b) {
    if (a < 0 || b <= 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", a / b);
    return buf;
}

std::string fmtPerTriangle(long long bytes, long long triangles) {
    if (bytes < 0 || triangles <= 0) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.0f", static_cast<double>(bytes) / static_cast<double>(triangles));
    return b;
}

std::string sizeLabel(long long triangles) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2fM", static_cast<double>(triangles) / 1e6);
    return b;
}

void printTable(const std::vector<std::string>& head, const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> width(head.size(), 0);
    for (size_t c = 0; c < head.size(); ++c) width[c] = head[c].size();
    for (const auto& r : rows)
        for (size_t c = 0; c < r.size() && c < width.size(); ++c)
            width[c] = std::max(width[c], r[c].size());
    auto print = [&](const std::vector<std::string>& r) {
        for (size_t c = 0; c < head.size(); ++c) {
            const std::string& cell = c < r.size() ? r[c] : std::string();
            if (c == 0)
                std::printf("%-*s", static_cast<int>(width[c]), cell.c_str());
            else
                std::printf("  %*s", static_cast<int>(width[c]), cell.c_str());
        }
        std::printf("\n");
    };
    print(head);
    for (const auto& r : rows) print(r);
}

int usage() {
    std::fprintf(stderr,
                 "usage: obj_bench [--runs N] [--grid N,N] [--kinds tri,quad,pos] [--data DIR]\n"
                 "                 [--cpu N] [--skip floor,load,upload,tinyobj,program,program-all]\n"
                 "       obj_bench --generate tri|quad|pos N FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    self = argv[0];
    if (self.find('/') == std::string::npos) self = "/proc/self/exe";
    {
        char resolved[4096];
        const ssize_t n = ::readlink("/proc/self/exe", resolved, sizeof resolved - 1);
        if (n > 0) self.assign(resolved, static_cast<size_t>(n));
    }
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) return runChild(argv[2], argv[3]);
    if (argc >= 5 && std::strcmp(argv[1], "--generate") == 0)
        return generate(argv[2], std::atoi(argv[3]), argv[4]) ? 0 : 1;

    Options o;
    const char* envData = std::getenv("OBJ_BENCH_DATA");
    o.dataDir = envData ? envData : BENCH_DATA_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--runs" && hasValue) {
            o.runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--grid" && hasValue) {
            o.grids.clear();
            for (const std::string& g : splitList(argv[++i])) o.grids.push_back(std::atoi(g.c_str()));
        } else if (a == "--kinds" && hasValue) {
            o.kinds = splitList(argv[++i]);
        } else if (a == "--data" && hasValue) {
            o.dataDir = argv[++i];
        } else if (a == "--cpu" && hasValue) {
            o.cpu = std::atoi(argv[++i]);
        } else if (a == "--skip" && hasValue) {
            for (const std::string& s : splitList(argv[++i])) o.skip.insert(s);
        } else {
            return usage();
        }
    }
    o.cpu = pickCpu(o.cpu < 0 ? 0 : o.cpu);
    ::mkdir(o.dataDir.c_str(), 0755);
    // The viewer runs in the shader folder, so it needs the inputs by absolute path.
    if (char* absolute = ::realpath(o.dataDir.c_str(), nullptr)) {
        o.dataDir = absolute;
        std::free(absolute);
    }

    std::printf("cores: %ld online, %d usable by this process; measurements pinned to core %d\n",
                sysconf(_SC_NPROCESSORS_ONLN), allowedCpus(), o.cpu);
    std::printf("best of %d runs, each in a fresh process, file in the page cache\n", o.runs);
    std::printf("peer: tinyobjloader %s (LoadObj with triangulation, float build)\n",
                TINYOBJ_VERSION);
    std::printf("data folder: %s\n", o.dataDir.c_str());

    std::unique_ptr<XServer> x;
    const bool wantGl = !o.skip.count("upload") || !o.skip.count("program") ||
                        !o.skip.count("program-all");
    if (wantGl) {
        if (::access("/usr/bin/Xvfb", X_OK) == 0 || std::system("command -v Xvfb >/dev/null") == 0)
            x = std::make_unique<XServer>(1024, 768);
        if (!x || x->display().empty())
            std::printf("note: no Xvfb could be started; the upload and program columns are "
                        "skipped\n");
        else
            std::printf("private X server on display %s\n", x->display().c_str());
    }
    const std::string display = x ? x->display() : std::string();
    std::fflush(stdout);

    std::vector<Row> rows;
    std::string renderer;
    for (int n : o.grids) {
        for (const std::string& kind : o.kinds) {
            Row row;
            const std::string path =
                o.dataDir + "/grid-" + kind + "-" + std::to_string(n) + ".obj";
            if (fileBytes(path) < 0) {
                std::fprintf(stderr, "generating %s\n", path.c_str());
                if (!generate(kind, n, path)) {
                    std::fprintf(stderr, "cannot write %s\n", path.c_str());
                    return 1;
                }
            }
            row.bytes = fileBytes(path);
            row.triangles = 2LL * n * n;
            row.label = kind + " " + sizeLabel(row.triangles);
            std::fprintf(stderr, "measuring %s (%s)\n", row.label.c_str(), path.c_str());

            Options once = o;
            once.runs = 1;
            measure(once, "floor", path, "floor");  // brings the file into the page cache
            if (!o.skip.count("floor")) row.floor = number(measure(o, "floor", path, "floor"), "floor");
            if (!o.skip.count("load")) {
                // The best parse and the best whole load may come from different runs.
                for (int i = 0; i < o.runs; ++i) {
                    const Values v = measure(once, "load", path, "load");
                    keepBest(row.parse, number(v, "parse"));
                    keepBest(row.load, number(v, "load"));
                    row.loadHwm = std::max(row.loadHwm, static_cast<long long>(number(v, "hwm")));
                    if (v.count("triangles")) row.triangles = std::atoll(v.at("triangles").c_str());
                }
            }
            if (!o.skip.count("upload") && !display.empty()) {
                const Values v = measure(o, "upload", path, "upload", display);
                row.upload = number(v, "upload");
                if (v.count("renderer")) renderer = v.at("renderer");
            }
            if (!o.skip.count("tinyobj")) {
                const Values v = measure(o, "tinyobj", path, "tinyobj");
                row.tinyobj = number(v, "tinyobj");
                row.tinyHwm = static_cast<long long>(number(v, "hwm"));
            }
            if (!o.skip.count("program") && !display.empty()) {
                row.program = measureProgram(o, path, display, o.cpu);
                row.programHwm = row.program.hwm;
            }
            if (!o.skip.count("program-all") && !display.empty())
                row.programAll = measureProgram(o, path, display, -1);
            rows.push_back(row);
        }
    }

    std::printf("\nLoading (seconds, MB/s of the file; ratios are to tinyobjloader's load)\n");
    std::vector<std::vector<std::string>> t1;
    for (const Row& r : rows)
        t1.push_back({r.label, std::to_string(r.bytes / 1000000), fmtSeconds(r.floor),
                      fmtRate(r.bytes, r.floor), fmtSeconds(r.parse), fmtRate(r.bytes, r.parse),
                      fmtSeconds(r.load), fmtRate(r.bytes, r.load), fmtSeconds(r.upload),
                      fmtSeconds(r.tinyobj), fmtRate(r.bytes, r.tinyobj),
                      fmtRatio(r.parse, r.tinyobj), fmtRatio(r.load, r.tinyobj),
                      fmtPerTriangle(r.loadHwm, r.triangles),
                      fmtPerTriangle(r.tinyHwm, r.triangles)});
    printTable({"file", "MB", "floor s", "MB/s", "parse s", "MB/s", "load s", "MB/s", "upload s",
                "tinyobj s", "MB/s", "parse/tiny", "load/tiny", "load B/tri", "tiny B/tri"},
               t1);

    std::printf("\nThe real program: process start to the first frame on screen, and its peak "
                "RSS\n");
    std::vector<std::vector<std::string>> t2;
    for (const Row& r : rows)
        t2.push_back({r.label, fmtSeconds(r.program.total), fmtRatio(r.program.total, r.tinyobj),
                      fmtPerTriangle(r.programHwm, r.triangles), fmtSeconds(r.program.window),
                      fmtSeconds(r.program.glew), fmtSeconds(r.program.loaded),
                      fmtSeconds(r.program.frame), fmtSeconds(r.programAll.total),
                      fmtRatio(r.programAll.total, r.tinyobj), fmtSeconds(r.programAll.frame),
                      fmtPerTriangle(r.programAll.hwm, r.triangles)});
    printTable({"file", "1 core s", "/tinyobj", "peak B/tri", "window s", "glew s",
                "shaders+load+upload s", "frame s", "all cores s", "/tinyobj", "frame s",
                "peak B/tri"},
               t2);
    for (const Row& r : rows) {
        if (r.program.threads < 0 && r.programAll.threads < 0) continue;
        std::printf("viewer threads at the first frame: %d on one core, %d on all cores (the "
                    "GL driver's; the viewer itself has one)\n",
                    r.program.threads, r.programAll.threads);
        break;
    }

    if (o.grids.size() >= 2) {
        std::printf("\nGrowth from the smallest to the largest size (triangles x%.2f)\n",
                    static_cast<double>(o.grids.back()) * o.grids.back() /
                        (static_cast<double>(o.grids.front()) * o.grids.front()));
        std::vector<std::vector<std::string>> t3;
        const size_t k = o.kinds.size();
        for (size_t i = 0; i < k; ++i) {
            const Row& small = rows[i];
            const Row& large = rows[rows.size() - k + i];
            t3.push_back({o.kinds[i], fmtRatio(large.load, small.load),
                          fmtRatio(large.program.total, small.program.total),
                          fmtRatio(large.tinyobj, small.tinyobj)});
        }
        printTable({"kind", "load", "program 1 core", "tinyobj"}, t3);
    }
    std::printf("\nfloor: read() in %zu KiB blocks and memchr for line feeds. load: parse, fan "
                "triangulation and\nflattening. upload: the viewer's setupBuffers (glBufferData of both "
                "arrays) and glFinish.\nprogram: fork to the first glutSwapBuffers + glFinish of the "
                "real viewer, pinned to one core\n(llvmpipe then finds one CPU and rasterises on "
                "the viewer's thread) or free on all cores\n(llvmpipe starts a thread per core); "
                "window: fork to the window, glew: GLEW start-up, then\nthe shader builds with "
                "the load and upload, frame: the first display call to the swap done.\n",
                kObjReadBlockSize / 1024);
    if (!renderer.empty()) std::printf("GL renderer: %s\n", renderer.c_str());
    return 0;
}
