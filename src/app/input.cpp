// The GLUT input callbacks: each turns its arguments into a state change and carries out
// what that change asks for.
#include "app/input.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdlib>
#include <iostream>

#include "app/controls.h"
#include "app/interaction_state.h"
#include "render/sky_color.h"
#include "shader/shader_catalogue.h"

void mouse(int button, int state, int x, int y) { applyMouseButton(button, state, x, y); }

void mouseMotion(int x, int y) {
    if (applyMouseMotion(x, y)) glutPostRedisplay();
}

void keyboard(unsigned char key, int /*x*/, int /*y*/) {
    const KeyOutcome out = applyKey(key, shaderPrograms.size());
    if (out.quit) std::exit(0);
    if (out.shaderSelected) std::cout << "Активирован шейдер: " << shaderNames[currentShader] << std::endl;
    if (out.wireframeToggled) std::cout << "Wireframe: " << (showWireframe ? "ВКЛ" : "ВЫКЛ") << std::endl;
    if (out.previewSky) printSkyColor();
    if (out.redraw) glutPostRedisplay();
}
