// The interaction state: what the input callbacks change and each frame reads, the values it
// holds from program load and the bounds that keys and drags keep it in.
#pragma once

constexpr float kStartZoom = 5.0f;
constexpr float kMinZoom = 1.0f;  // the camera comes no closer; there is no upper limit
constexpr float kStartSkyHeight = 5000.0f;
constexpr float kStartSunElevation = 0.5f;
constexpr float kStartSunIntensity = 0.8f;
constexpr float kMinSkyParameter = 0.0f;  // no sky parameter goes below it
constexpr float kMaxSunIntensity = 1.0f;  // the only sky parameter with an upper limit

// The others start at 0 and false.
extern int currentShader;     // position in shaderPrograms of the program drawn with
extern float rotationX;       // degrees about the screen's horizontal axis; never wrapped
extern float rotationY;       // degrees about the model's own up axis; never wrapped
extern float zoom;            // camera distance from the origin, at least kMinZoom
extern int lastMouseX;        // pointer x of the last left press, release or drag, pixels
extern int lastMouseY;        // pointer y of the last press, release or drag of either button
extern bool mouseLeftDown;    // the left button is held: drags rotate
extern bool mouseRightDown;   // the right button is held: drags zoom, unless the left is held too
extern bool showWireframe;    // draw triangles as lines
extern float skyHeight;       // sky parameters, sent to every program and previewed:
extern float sunElevation;    //   height and elevation at least kMinSkyParameter,
extern float sunIntensity;    //   intensity from kMinSkyParameter to kMaxSunIntensity
