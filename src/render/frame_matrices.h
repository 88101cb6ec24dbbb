// The camera and model matrices of a frame, from the interaction state. Needs no GL context.
#pragma once

#include <glm/glm.hpp>

// The window the viewer opens with, in pixels, and its aspect ratio.
constexpr int kStartWindowWidth = 800;
constexpr int kStartWindowHeight = 600;
constexpr float kStartAspect =
    static_cast<float>(kStartWindowWidth) / static_cast<float>(kStartWindowHeight);

struct FrameMatrices {
    glm::mat4 model;       // R_X(rotationX) * R_Y(rotationY): turns about Y first, then X
    glm::mat4 view;        // translation by (0, 0, -zoom)
    glm::mat4 projection;  // 45 degrees vertical, near 0.1, far 100
};

// Angles in degrees. aspect is the viewport's width / height.
FrameMatrices frameMatrices(float rotationXDegrees, float rotationYDegrees, float zoom,
                            float aspect);

// The aspect ratio to keep after a resize to width x height: the new ratio, or `previous`
// when the height is 0 (a minimised window) so that nothing divides by zero.
float aspectAfterResize(int width, int height, float previous);
