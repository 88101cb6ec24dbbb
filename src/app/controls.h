// What a key, a mouse button or a drag does to the interaction state. Needs no GL context.
//
// These functions change the globals of app/interaction_state.h and say what the caller must
// do next (print, preview the sky, redraw, quit); the GLUT callbacks in app/input.h carry
// that out.
#pragma once

#include <cstddef>

// GLUT's numbers, repeated so that this file needs no GLUT header.
constexpr int kLeftButton = 0;
constexpr int kRightButton = 2;
constexpr int kButtonDown = 0;

struct KeyOutcome {
    bool quit = false;              // ESC: end the process with exit code 0
    bool shaderSelected = false;    // print "Активирован шейдер: " and the current name
    bool wireframeToggled = false;  // print "Wireframe: ВКЛ" or "Wireframe: ВЫКЛ"
    bool previewSky = false;        // call printSkyColor
    bool redraw = false;            // post a redraw
};

// One character key. Digits 1 to 5 select shaderPrograms positions 0 to 4 when that many
// programs built; w/W toggle wireframe; p/P preview the sky; h/H, e/E, i/I step the sky
// parameters down/up within their bounds. Other keys do nothing.
KeyOutcome applyKey(unsigned char key, size_t programCount);

// A button press or release: records the button state and the pointer position.
void applyMouseButton(int button, int state, int x, int y);

// A drag to (x, y): rotates with the left button held, else zooms with the right one.
// Returns true when the state changed and a redraw is due.
bool applyMouseMotion(int x, int y);
