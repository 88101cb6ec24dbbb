// The interaction state: what the input callbacks change and each frame reads.
#pragma once

extern int currentShader;     // position in shaderPrograms of the program drawn with
extern float rotationX;       // degrees about the screen's horizontal axis; never wrapped
extern float rotationY;       // degrees about the model's own up axis; never wrapped
extern float zoom;            // camera distance from the origin, at least 1
extern int lastMouseX;        // pointer position of the last press, release or drag, pixels
extern int lastMouseY;
extern bool mouseLeftDown;
extern bool mouseRightDown;
extern bool showWireframe;    // draw triangles as lines
extern float skyHeight;       // sky parameters, sent to every program and previewed
extern float sunElevation;
extern float sunIntensity;
