// The interaction state with its start values.
#include "app/interaction_state.h"

int currentShader = 0;
float rotationX = 0.0f;
float rotationY = 0.0f;
float zoom = 5.0f;
int lastMouseX = 0;
int lastMouseY = 0;
bool mouseLeftDown = false;
bool mouseRightDown = false;
bool showWireframe = false;
float skyHeight = 5000.0f;
float sunElevation = 0.5f;
float sunIntensity = 0.8f;
