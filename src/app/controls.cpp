// Keys, buttons and drags turned into changes of the interaction state.
#include "app/controls.h"

#include "app/interaction_state.h"

namespace {

constexpr unsigned char kEscape = 27;
constexpr float kRotationPerPixel = 0.5f;
constexpr float kZoomPerPixel = 0.05f;
constexpr float kMinZoom = 1.0f;
constexpr float kHeightStep = 500.0f;
constexpr float kElevationStep = 0.05f;
constexpr float kIntensityStep = 0.05f;
constexpr float kMaxIntensity = 1.0f;
constexpr int kSkyProgramPosition = 4;

void atLeast(float& value, float low) {
    if (value < low) value = low;
}

void atMost(float& value, float high) {
    if (value > high) value = high;
}

// Steps a sky parameter; returns false for keys that are not sky keys.
bool stepSky(unsigned char key) {
    switch (key) {
        case 'h': skyHeight -= kHeightStep; atLeast(skyHeight, 0.0f); return true;
        case 'H': skyHeight += kHeightStep; return true;
        case 'e': sunElevation -= kElevationStep; atLeast(sunElevation, 0.0f); return true;
        case 'E': sunElevation += kElevationStep; return true;
        case 'i': sunIntensity -= kIntensityStep; atLeast(sunIntensity, 0.0f); return true;
        case 'I': sunIntensity += kIntensityStep; atMost(sunIntensity, kMaxIntensity); return true;
        default: return false;
    }
}

}  // namespace

KeyOutcome applyKey(unsigned char key, size_t programCount) {
    KeyOutcome out;
    if (key == kEscape) {
        out.quit = true;
    } else if (key >= '1' && key <= '5') {
        const int index = key - '1';
        if (static_cast<size_t>(index) < programCount) {
            currentShader = index;
            out.shaderSelected = true;
            out.previewSky = currentShader == kSkyProgramPosition;
            out.redraw = true;
        }
    } else if (key == 'w' || key == 'W') {
        showWireframe = !showWireframe;
        out.wireframeToggled = true;
        out.redraw = true;
    } else if (key == 'p' || key == 'P') {
        out.previewSky = true;
    } else if (stepSky(key)) {
        out.previewSky = true;
        out.redraw = true;
    }
    return out;
}

void applyMouseButton(int button, int state, int x, int y) {
    if (button == kLeftButton) {
        mouseLeftDown = state == kButtonDown;
        lastMouseX = x;
        lastMouseY = y;
    } else if (button == kRightButton) {
        mouseRightDown = state == kButtonDown;
        lastMouseY = y;
    }
}

bool applyMouseMotion(int x, int y) {
    if (mouseLeftDown) {
        rotationY += static_cast<float>(x - lastMouseX) * kRotationPerPixel;
        rotationX += static_cast<float>(y - lastMouseY) * kRotationPerPixel;
        lastMouseX = x;
        lastMouseY = y;
        return true;
    }
    if (mouseRightDown) {
        zoom += static_cast<float>(y - lastMouseY) * kZoomPerPixel;
        atLeast(zoom, kMinZoom);
        lastMouseY = y;
        return true;
    }
    return false;
}
