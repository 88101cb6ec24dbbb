// The prepared start: the GLUT wrappers and what they do once the first frame is shown.
#include "launch/picture_session.h"

#include <GL/gl.h>
#include <dlfcn.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The wrappers must keep GLUT's own names and be seen by the dynamic loader, while the rest
// of the library stays hidden.
#pragma GCC visibility push(default)
#include <GL/freeglut.h>
#pragma GCC visibility pop

#include "launch/png_file.h"
#include "launch/rgb_image.h"

namespace launch {

namespace {

// The program turns the model by half a degree for each pixel the pointer moves.
constexpr double kDegreesPerPixel = 0.5;
constexpr int kWriteFailedExit = 1;

using DisplayCallback = void (*)();
using KeyboardCallback = void (*)(unsigned char, int, int);
using MouseCallback = void (*)(int, int, int, int);
using MotionCallback = void (*)(int, int);

struct ProgramCallbacks {
    DisplayCallback display = nullptr;
    KeyboardCallback keyboard = nullptr;
    MouseCallback mouse = nullptr;
    MotionCallback motion = nullptr;
};
ProgramCallbacks program;

// none: no prepared start. firstFrame: waiting for it to be swapped. applying: the keys and
// the turn are due. picture: the next swap is the picture's frame. done: all was applied and
// the program runs on.
enum class Stage { none, firstFrame, applying, picture, done };
Stage stage = Stage::none;

// Made on first use: the library's constructor sets it before this file's own objects would
// have been initialised.
PreparedStart& prepared() {
    static PreparedStart start;
    return start;
}

template <typename Function>
Function glutOwn(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct Point {
    int x = 0, y = 0;
};

Point windowCentre() {
    return {glutGet(GLUT_WINDOW_WIDTH) / 2, glutGet(GLUT_WINDOW_HEIGHT) / 2};
}

void pressKeys(Point at) {
    if (!program.keyboard) return;
    for (char key : prepared().keys) program.keyboard(static_cast<unsigned char>(key), at.x, at.y);
}

int pixelsFor(double degrees) { return static_cast<int>(std::lround(degrees / kDegreesPerPixel)); }

// One press, one move and one release of the left button, as a quick drag gives them.
void drag(Point from) {
    const Point to{from.x + pixelsFor(prepared().turn.aboutVertical),
                   from.y + pixelsFor(prepared().turn.aboutHorizontal)};
    if ((to.x == from.x && to.y == from.y) || !program.mouse || !program.motion) return;
    program.mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, from.x, from.y);
    program.motion(to.x, to.y);
    program.mouse(GLUT_LEFT_BUTTON, GLUT_UP, to.x, to.y);
}

void applyPreparedStart(int) {
    const Point centre = windowCentre();
    pressKeys(centre);
    drag(centre);
    if (!prepared().picture || !program.display) {
        stage = Stage::done;
        return;
    }
    stage = Stage::picture;
    program.display();
}

// The back buffer as the window shows it once swapped: GL's bottom row first turned over.
RgbImage backBuffer() {
    const int width = glutGet(GLUT_WINDOW_WIDTH), height = glutGet(GLUT_WINDOW_HEIGHT);
    const size_t bytes = static_cast<size_t>(width) * 3 * height;
    RgbImage image{width, height, std::vector<unsigned char>(bytes)};
    std::vector<unsigned char> upsideDown(bytes);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, upsideDown.data());
    for (int row = 0; row < image.height; ++row)
        std::memcpy(&image.rgb[row * image.rowBytes()],
                    &upsideDown[(image.height - 1 - row) * image.rowBytes()], image.rowBytes());
    return image;
}

[[noreturn]] void writePictureAndEnd() {
    RgbImage image = backBuffer();
    if (prepared().largerSide)
        image = scaled(image, scaledSize(image.width, image.height, *prepared().largerSide));
    // A file size limit then fails the write, which is told, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    int error = 0;
    if (!writePng(*prepared().picture, image, error)) {
        std::fprintf(stderr, "%s\n",
                     pictureFailureLine(*prepared().picture, std::strerror(error)).c_str());
        std::exit(kWriteFailedExit);
    }
    std::exit(0);
}

}  // namespace

void prepareStart(const PreparedStart& start) {
    prepared() = start;
    stage = Stage::firstFrame;
}

}  // namespace launch

using launch::program;

extern "C" {

void glutDisplayFunc(void (*callback)()) {
    static const auto own = launch::glutOwn<void (*)(void (*)())>("glutDisplayFunc");
    program.display = callback;
    own(callback);
}

void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
    static const auto own =
        launch::glutOwn<void (*)(void (*)(unsigned char, int, int))>("glutKeyboardFunc");
    program.keyboard = callback;
    own(callback);
}

void glutMouseFunc(void (*callback)(int, int, int, int)) {
    static const auto own = launch::glutOwn<void (*)(void (*)(int, int, int, int))>("glutMouseFunc");
    program.mouse = callback;
    own(callback);
}

void glutMotionFunc(void (*callback)(int, int)) {
    static const auto own = launch::glutOwn<void (*)(void (*)(int, int))>("glutMotionFunc");
    program.motion = callback;
    own(callback);
}

void glutSwapBuffers() {
    static const auto own = launch::glutOwn<void (*)()>("glutSwapBuffers");
    if (launch::stage == launch::Stage::picture) launch::writePictureAndEnd();
    own();
    if (launch::stage != launch::Stage::firstFrame) return;
    launch::stage = launch::Stage::applying;
    glutTimerFunc(0, launch::applyPreparedStart, 0);
}

}  // extern "C"
