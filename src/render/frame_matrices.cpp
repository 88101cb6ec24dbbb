// The camera and model matrices of a frame.
#include "render/frame_matrices.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr float kFieldOfViewDegrees = 45.0f;
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 100.0f;

}  // namespace

FrameMatrices frameMatrices(float rotationXDegrees, float rotationYDegrees, float zoom,
                            float aspect) {
    FrameMatrices m;
    m.model = glm::rotate(glm::mat4(1.0f), glm::radians(rotationXDegrees), glm::vec3(1, 0, 0));
    // glm::rotate multiplies on the right, so this later call reaches the vertices first. Swapping
    // the two calls would tilt the model about its own turned X axis instead of the screen's.
    m.model = glm::rotate(m.model, glm::radians(rotationYDegrees), glm::vec3(0, 1, 0));
    m.view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -zoom));
    m.projection = glm::perspective(glm::radians(kFieldOfViewDegrees), aspect, kNearPlane, kFarPlane);
    return m;
}

float aspectAfterResize(int width, int height, float previous) {
    if (height <= 0) return previous;
    // Both casts precede the division: 800 / 600 in integers would give 1, not 1.333.
    return static_cast<float>(width) / static_cast<float>(height);
}
