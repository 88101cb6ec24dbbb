// An in-process GL context for tests: a private X server, one GLUT window and GLEW, plus
// capture of what the code under test writes to std::cout and std::cerr.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>

#include "support/x_server.h"

// One per process: GLUT can be initialised only once, and every ctest case is its own process.
class GlContext {
public:
    // Starts the X server, points DISPLAY at it and makes an 800 x 600 double-buffered,
    // depth-buffered RGB window whose context stays current. ok() tells whether it worked.
    GlContext();
    // Tears GLUT down before the X server goes, so that nothing talks to a dead display at exit.
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    XServer x_;
    int window_ = 0;
    bool ok_ = false;
    std::string error_;
};

// Redirects one standard stream into a string for as long as it lives. Swapping the stream
// buffer catches only what goes through the C++ stream, not what the GL driver prints itself.
class StreamCapture {
public:
    explicit StreamCapture(std::ostream& stream);
    ~StreamCapture();
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    std::string text() const { return sink_.str(); }

private:
    std::ostream& stream_;
    std::ostringstream sink_;
    std::streambuf* saved_;
};

// GL's whole info log of a shader or program object, however long.
std::string shaderInfoLog(GLuint shader);
std::string programInfoLog(GLuint program);

// Makes the process's one GlContext before the first test and tears it down after the last.
// Register it once per test program:
//   testing::Environment* const kGl = testing::AddGlobalTestEnvironment(new GlEnvironment);
class GlEnvironment : public testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
    // The context, or nullptr outside the environment's lifetime.
    static GlContext* context();
};

// Fails the current test unless the process has a working GL context.
#define ASSERT_GL_CONTEXT()                                                                    \
    do {                                                                                       \
        ASSERT_NE(GlEnvironment::context(), nullptr);                                          \
        ASSERT_TRUE(GlEnvironment::context()->ok()) << GlEnvironment::context()->error();      \
    } while (0)
