// Frame drawing: uniforms, polygon mode, the model, the buffer swap.
#include "render/frame.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <glm/gtc/type_ptr.hpp>

#include "app/interaction_state.h"
#include "model/obj_model.h"
#include "render/frame_matrices.h"
#include "shader/shader_catalogue.h"

namespace {

const glm::vec3 kLightPos(5.0f, 5.0f, 5.0f);
const glm::vec3 kLightColor(1.0f, 1.0f, 1.0f);
const glm::vec3 kObjectColor(0.8f, 0.8f, 0.8f);

// Shared by the two callbacks: reshape() writes it and display() reads it. The starting ratio, 800
// / 600 = 1.333, serves any frame drawn before the first resize.
float viewportAspect = kStartAspect;

// `program` serves only the lookup; glUniform* writes to the program in use, so glUseProgram must
// come first. A name the program lacks gives location -1, which GL silently ignores.
void setMatrix(GLuint program, const char* name, const glm::mat4& m) {
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(m));
}

void setVector(GLuint program, const char* name, const glm::vec3& v) {
    glUniform3fv(glGetUniformLocation(program, name), 1, glm::value_ptr(v));
}

void setFloat(GLuint program, const char* name, float value) {
    glUniform1f(glGetUniformLocation(program, name), value);
}

}  // namespace

void display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const GLuint program = shaderPrograms[currentShader];
    glUseProgram(program);
    const FrameMatrices m = frameMatrices(rotationX, rotationY, zoom, viewportAspect);
    setMatrix(program, "model", m.model);
    setMatrix(program, "view", m.view);
    setMatrix(program, "projection", m.projection);
    setVector(program, "lightPos", kLightPos);
    // Must match the view matrix, which moves the world by -zoom along z: at zoom 5 the eye is at
    // (0, 0, 5).
    setVector(program, "viewPos", glm::vec3(0.0f, 0.0f, zoom));
    setVector(program, "lightColor", kLightColor);
    setVector(program, "objectColor", kObjectColor);
    setFloat(program, "height", skyHeight);
    setFloat(program, "sunElevation", sunElevation);
    setFloat(program, "sunIntensity", sunIntensity);
    // The polygon mode persists in the context, so both cases are set; otherwise lines would
    // remain after wireframe is switched off.
    glPolygonMode(GL_FRONT_AND_BACK, showWireframe ? GL_LINE : GL_FILL);
    model.render();
    glutSwapBuffers();
}

void reshape(int width, int height) {
    glViewport(0, 0, width, height);
    viewportAspect = aspectAfterResize(width, height, viewportAspect);
}
