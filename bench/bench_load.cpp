// The benchmark's child that loads a model through the viewer's own OBJModel, upload included.
#include "bench_load.h"

#include <unistd.h>

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdio>
#include <iostream>
#include <streambuf>

#include "bench_spawn.h"
#include "model/obj_model.h"

namespace {

// Times one OBJModel load in a real GL window through two observers: a stream buffer put in place
// of std::cout's, and a wrapper around GLEW's glBufferData pointer. Both keep only the time of
// their first call, and childLoad turns these marks into seconds since the load began. The window
// and GLEW must be ready before the wrapper goes in, because glewInit fills that pointer.
constexpr int kFloatsPerTriangle = 9;

// Swallows what the viewer's code writes to std::cout and notes when the first byte came.
class FirstWriteClock : public std::streambuf {
public:
    long long firstNs = 0;

protected:
    int_type overflow(int_type c) override {
        note();
        // Returning eof would mean failure and put std::cout in an error state; not_eof reports
        // success for any character.
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        note();
        return n;
    }

private:
    void note() {
        if (firstNs == 0) firstNs = nowNs();
    }
};

PFNGLBUFFERDATAPROC realBufferData = nullptr;
long long firstBufferDataNs = 0;

void GLAPIENTRY timedBufferData(GLenum target, GLsizeiptr size, const void* data,
                                GLenum usage) {
    // Noted before the real call, so the mark excludes the upload itself.
    if (firstBufferDataNs == 0) firstBufferDataNs = nowNs();
    realBufferData(target, size, data, usage);
}

bool openSmallWindow() {
    int argc = 1;
    char name[] = "obj_bench";
    char* argv[] = {name, nullptr};
    constexpr int kWindowSide = 64;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(kWindowSide, kWindowSide);
    glutCreateWindow("obj_bench");
    // Has to be set before glewInit, which reads it when deciding which entry points to load.
    glewExperimental = GL_TRUE;
    return glewInit() == GLEW_OK;
}

double secondsBetween(long long fromNs, long long toNs) {
    // A mark still at 0 was never reached and is reported as -1.
    return toNs <= 0 ? -1 : static_cast<double>(toNs - fromNs) * 1e-9;
}

}  // namespace

int childLoad(const std::string& path) {
    if (!openSmallWindow()) return 1;
    realBufferData = glBufferData;
    glBufferData = timedBufferData;
    FirstWriteClock clock;
    std::streambuf* console = std::cout.rdbuf(&clock);
    OBJModel mesh;
    // Finishes pending GL work so that it is not charged to the load; the second glFinish waits
    // for the upload itself.
    glFinish();
    const long long t0 = nowNs();
    const bool ok = mesh.loadOBJ(path);
    glFinish();
    const long long t1 = nowNs();
    // The old buffer goes back before `clock` is destroyed. The report uses printf, which does not
    // pass through std::cout's buffer.
    std::cout.rdbuf(console);
    if (!ok) return 1;
    std::printf("report=%.6f load=%.6f uploaded=%.6f triangles=%zu hwm=%lld\n",
                secondsBetween(t0, clock.firstNs), secondsBetween(t0, firstBufferDataNs),
                secondsBetween(t0, t1), mesh.vertexData.size() / kFloatsPerTriangle,
                peakResidentBytes());
    // _exit does not flush stdio, so without this the line could be lost when standard output is a
    // pipe.
    std::fflush(stdout);
    _exit(0);  // the figures are out; GLUT's teardown is of no interest
}
