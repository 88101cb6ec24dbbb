// An in-process GL context on a private X server.
#include "gl/gl_context.h"

#include <GL/freeglut.h>

#include <cstdlib>
#include <iostream>
#include <vector>

// Gives the tests one GL context on a private X server, with helpers that capture streams and read
// info logs. The constructor's order matters: the server must run before DISPLAY names it, and
// glewInit needs the window's current context. A failed step leaves ok_ false and its reason in
// error_.
GlContext::GlContext() {
    if (!x_.ok()) {
        error_ = "Xvfb did not start";
        return;
    }
    ::setenv("DISPLAY", x_.display().c_str(), 1);
    char name[] = "gl_test";
    char* argv[] = {name, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(800, 600);
    window_ = glutCreateWindow("gl test");
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    if (result != GLEW_OK) {
        error_ = std::string("glewInit: ") + reinterpret_cast<const char*>(glewGetErrorString(result));
        return;
    }
    ok_ = true;
}

GlContext::~GlContext() {
    // window_ is still 0 when the server did not start, and GLUT was then never initialised.
    if (window_ != 0) {
        glutDestroyWindow(window_);
        glutExit();
    }
}

// sink_ is declared before saved_, so its buffer exists when it is swapped in.
StreamCapture::StreamCapture(std::ostream& stream) : stream_(stream), saved_(stream.rdbuf(sink_.rdbuf())) {}

StreamCapture::~StreamCapture() { stream_.rdbuf(saved_); }

namespace {

// The whole log of a GL object, read with its kind's length query and log call.
template <typename GetLength, typename GetLog>
std::string infoLog(GLuint object, GetLength getLength, GetLog getLog) {
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    // The extra byte keeps the buffer terminated even when the length is 0.
    std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
    getLog(object, length + 1, nullptr, log.data());
    return log.data();
}

}  // namespace

std::string shaderInfoLog(GLuint shader) {
    return infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
}

std::string programInfoLog(GLuint program) {
    return infoLog(program, glGetProgramiv, glGetProgramInfoLog);
}

namespace {

std::unique_ptr<GlContext> sharedContext;

}  // namespace

void GlEnvironment::SetUp() { sharedContext = std::make_unique<GlContext>(); }

void GlEnvironment::TearDown() { sharedContext.reset(); }

GlContext* GlEnvironment::context() { return sharedContext.get(); }
