// first_frame_probe: an LD_PRELOAD library that ends the viewer right after its first frame.
//
// It stands in for glutSwapBuffers. On the first call it lets the real swap run, waits for GL
// to finish, then writes to the file named by OBJ_BENCH_PROBE_OUT:
//   done_ns=<CLOCK_MONOTONIC, ns>  since_start_ns=<ns since the probe was loaded>
//   window_ns= glew_ns= loaded_ns= display_ns=  (when the window exists, GLEW has started,
//     the model is loaded and uploaded, the first display callback begins; 0 if not seen)
//   hwm=<VmHWM, bytes>  rss=<VmRSS, bytes>  threads=<threads of the process then>
// and ends the process with _exit(0), so no destructor or GL release skews the figures. The
// monotonic clock is shared by all processes, so the caller, who noted the time before it
// started the viewer, gets the whole start-up: exec, GL start-up, shaders, load, first frame.
// The stage marks come from wrapping glutCreateWindow, glewInit, glutDisplayFunc (which the
// viewer calls right after the load) and the display callback itself.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long long loadedNs = 0;
long long windowNs = 0, glewNs = 0, modelNs = 0, displayNs = 0;

__attribute__((constructor)) void noteLoad() { loadedNs = nowNs(); }

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void (*realDisplay)() = nullptr;

void timedDisplay() {
    if (displayNs == 0) displayNs = nowNs();
    realDisplay();
}

// The number of a field of /proc/self/status ("Threads:   3"); -1 when it cannot be read.
long long statusNumber(const char* status, const char* field) {
    const char* p = std::strstr(status, field);
    if (!p) return -1;
    return std::atoll(p + std::strlen(field));
}

// A "VmHWM:   1234 kB" field, in bytes; -1 when it cannot be read.
long long statusBytes(const char* status, const char* field) {
    const long long kb = statusNumber(status, field);
    return kb < 0 ? -1 : kb * 1024;
}

}  // namespace

extern "C" int glutCreateWindow(const char* title) {
    static auto real = next<int (*)(const char*)>("glutCreateWindow");
    const int window = real(title);
    windowNs = nowNs();
    return window;
}

extern "C" unsigned int glewInit(void) {
    static auto real = next<unsigned int (*)()>("glewInit");
    const unsigned int result = real();
    glewNs = nowNs();
    return result;
}

extern "C" void glutDisplayFunc(void (*callback)()) {
    static auto real = next<void (*)(void (*)())>("glutDisplayFunc");
    modelNs = nowNs();
    realDisplay = callback;
    real(callback ? timedDisplay : nullptr);
}

extern "C" void glutSwapBuffers(void) {
    static auto realSwap = next<void (*)()>("glutSwapBuffers");
    if (realSwap) realSwap();
    static auto finish = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "glFinish"));
    if (finish) finish();
    const long long done = nowNs();

    char status[8192] = {};
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t got = ::read(fd, status, sizeof status - 1);
        if (got > 0) status[got] = '\0';
        ::close(fd);
    }
    const char* outPath = std::getenv("OBJ_BENCH_PROBE_OUT");
    if (outPath) {
        if (FILE* out = std::fopen(outPath, "w")) {
            std::fprintf(out,
                         "done_ns=%lld since_start_ns=%lld window_ns=%lld glew_ns=%lld "
                         "loaded_ns=%lld display_ns=%lld hwm=%lld rss=%lld threads=%lld\n",
                         done, done - loadedNs, windowNs, glewNs, modelNs, displayNs,
                         statusBytes(status, "VmHWM:"), statusBytes(status, "VmRSS:"),
                         statusNumber(status, "Threads:"));
            std::fclose(out);
        }
    }
    _exit(0);
}
