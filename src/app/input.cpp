// The GLUT input callbacks: each turns its arguments into a state change and carries out
// what that change asks for.
#include "app/input.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/controls.h"
#include "render/sky_color.h"
#include "shader/shader_catalogue.h"

static_assert(kLeftButton == GLUT_LEFT_BUTTON && kRightButton == GLUT_RIGHT_BUTTON &&
                  kButtonDown == GLUT_DOWN,
              "app/controls.h must number the buttons and their state as GLUT does");

void mouse(int button, int state, int x, int y) { applyMouseButton(button, state, x, y); }

void mouseMotion(int x, int y) {
    if (applyMouseMotion(x, y)) glutPostRedisplay();
}

void keyboard(unsigned char key, int /*x*/, int /*y*/) {
    const KeyOutcome out = applyKey(key, shaderPrograms.size());
    if (out.quit) std::exit(0);
    const std::string line = keyLine(out, shaderNames);
    if (!line.empty()) std::cout << line << std::endl;
    if (out.previewSky) printSkyColor();
    if (out.redraw) glutPostRedisplay();
}
