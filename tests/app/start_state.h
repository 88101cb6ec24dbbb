// Puts the interaction globals back to the values they hold when the program starts, so that
// every test begins where a user does.
#pragma once

#include "app/interaction_state.h"

inline void restoreStartState() {
    currentShader = 0;
    rotationX = 0.0f;
    rotationY = 0.0f;
    zoom = kStartZoom;
    lastMouseX = 0;
    lastMouseY = 0;
    mouseLeftDown = false;
    mouseRightDown = false;
    showWireframe = false;
    skyHeight = kStartSkyHeight;
    sunElevation = kStartSunElevation;
    sunIntensity = kStartSunIntensity;
}
