// first_frame_probe: an LD_PRELOAD library that times the viewer's start-up and frames and
// ends it once it has drawn what was asked.
//
// It stands in for glutSwapBuffers. On the first call it lets the real swap run and waits for
// GL to finish. When OBJ_BENCH_PROBE_KEYS names keys ("12345"), it then presses each in turn
// through the viewer's own keyboard callback and times two frames of each: the first after
// the key (a program switch builds the driver's code for that program) and one more. Then it
// writes to the file named by OBJ_BENCH_PROBE_OUT:
//   done_ns=<CLOCK_MONOTONIC, ns, the first frame done>  since_start_ns=<ns since the probe
//     was loaded>
//   window_ns= glew_ns= upload_ns= loaded_ns= display_ns=  (when the window exists, GLEW has
//     started, the first glBufferData begins, the viewer registers its display callback right
//     after the load and upload, the first display callback begins; 0 if not seen)
//   hwm=<VmHWM, bytes>  rss=<VmRSS, bytes>  threads=<threads of the process then>
//   key_<k>=<ns> again_<k>=<ns>  (per key: display call to the finished swap, both frames)
// and ends the process with _exit(0), so no destructor or GL release skews the figures. A
// viewer that ends before its first frame (a model that fails to load) leaves the same line
// with done_ns=0, for its peak memory. The
// monotonic clock is shared by all processes, so the caller, who noted the time before it
// started the viewer, gets the whole start-up: exec, GL start-up, shaders, load, first frame.
// The marks come from wrapping glutCreateWindow, glewInit, glutDisplayFunc, the display and
// keyboard callbacks, and glBufferData as GLEW looks it up through glXGetProcAddressARB.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long long loadedNs = 0;
long long windowNs = 0, glewNs = 0, uploadNs = 0, modelNs = 0, displayNs = 0, firstDoneNs = 0;
long long frameStartNs = 0;  // the display call of the frame being drawn

__attribute__((constructor)) void noteLoad() { loadedNs = nowNs(); }

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void (*realDisplay)() = nullptr;
void (*realKeyboard)(unsigned char, int, int) = nullptr;

void timedDisplay() {
    frameStartNs = nowNs();
    if (displayNs == 0) displayNs = frameStartNs;
    realDisplay();
}

using BufferData = void (*)(unsigned int, std::ptrdiff_t, const void*, unsigned int);
BufferData realBufferData = nullptr;

void timedBufferData(unsigned int target, std::ptrdiff_t size, const void* data,
                     unsigned int usage) {
    if (uploadNs == 0) uploadNs = nowNs();
    realBufferData(target, size, data, usage);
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

// The keys still to press and the frames timed so far, as " key_1=... again_1=...".
struct KeyRun {
    std::string keys;
    size_t next = 0;        // the key whose frames come next
    bool again = false;     // the next frame is the second one of that key
    std::string figures;
    bool started = false;
};
KeyRun keyRun;

void writeReport(long long done) {
    char status[8192] = {};
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t got = ::read(fd, status, sizeof status - 1);
        if (got > 0) status[got] = '\0';
        ::close(fd);
    }
    const char* outPath = std::getenv("OBJ_BENCH_PROBE_OUT");
    if (!outPath) return;
    if (FILE* out = std::fopen(outPath, "w")) {
        std::fprintf(out,
                     "done_ns=%lld since_start_ns=%lld window_ns=%lld glew_ns=%lld "
                     "upload_ns=%lld loaded_ns=%lld display_ns=%lld hwm=%lld rss=%lld "
                     "threads=%lld%s\n",
                     done, done > 0 ? done - loadedNs : 0, windowNs, glewNs, uploadNs, modelNs,
                     displayNs,
                     statusBytes(status, "VmHWM:"), statusBytes(status, "VmRSS:"),
                     statusNumber(status, "Threads:"), keyRun.figures.c_str());
        std::fclose(out);
    }
}

// Called after each finished frame but the first: notes its time and asks for the next one.
// False when every key has had its two frames.
bool nextKeyFrame(long long done) {
    static auto postRedisplay = next<void (*)()>("glutPostRedisplay");
    if (keyRun.started) {
        const char key = keyRun.keys[keyRun.next];
        char figure[64];
        std::snprintf(figure, sizeof figure, " %s_%c=%lld", keyRun.again ? "again" : "key", key,
                      done - frameStartNs);
        keyRun.figures += figure;
        if (keyRun.again) ++keyRun.next;
        keyRun.again = !keyRun.again;
    }
    keyRun.started = true;
    if (keyRun.next >= keyRun.keys.size() || !realKeyboard || !postRedisplay) return false;
    if (keyRun.again)
        postRedisplay();
    else
        realKeyboard(static_cast<unsigned char>(keyRun.keys[keyRun.next]), 0, 0);
    return true;
}

__attribute__((destructor)) void reportEarlyEnd() {
    if (firstDoneNs == 0) writeReport(0);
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

extern "C" void (*glXGetProcAddressARB(const unsigned char* name))() {
    static auto real =
        next<void (*(*)(const unsigned char*))()>("glXGetProcAddressARB");
    void (*found)() = real ? real(name) : nullptr;
    if (found && std::strcmp(reinterpret_cast<const char*>(name), "glBufferData") == 0) {
        realBufferData = reinterpret_cast<BufferData>(found);
        return reinterpret_cast<void (*)()>(timedBufferData);
    }
    return found;
}

extern "C" void glutDisplayFunc(void (*callback)()) {
    static auto real = next<void (*)(void (*)())>("glutDisplayFunc");
    modelNs = nowNs();
    realDisplay = callback;
    real(callback ? timedDisplay : nullptr);
}

extern "C" void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
    static auto real = next<void (*)(void (*)(unsigned char, int, int))>("glutKeyboardFunc");
    realKeyboard = callback;
    real(callback);
}

extern "C" void glutSwapBuffers(void) {
    static auto realSwap = next<void (*)()>("glutSwapBuffers");
    if (realSwap) realSwap();
    static auto finish = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "glFinish"));
    if (finish) finish();
    const long long done = nowNs();
    if (firstDoneNs == 0) {
        firstDoneNs = done;
        if (const char* keys = std::getenv("OBJ_BENCH_PROBE_KEYS")) keyRun.keys = keys;
    }
    if (nextKeyFrame(done)) return;
    writeReport(firstDoneNs);
    _exit(0);
}
