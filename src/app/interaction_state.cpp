// The interaction state with its start values.
#include "app/interaction_state.h"

// Holds the state shared by input callbacks and drawing, constant-initialized, so it is set before
// constructors elsewhere run.
int currentShader = 0;
float rotationX = 0.0f;
float rotationY = 0.0f;
float zoom = kStartZoom;
// A button press stores the pointer before a drag measures from it, so starting at 0 causes no
// jump.
int lastMouseX = 0;
int lastMouseY = 0;
bool mouseLeftDown = false;
bool mouseRightDown = false;
bool showWireframe = false;
float skyHeight = kStartSkyHeight;
float sunElevation = kStartSunElevation;
float sunIntensity = kStartSunIntensity;
