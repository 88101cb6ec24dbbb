// What a key, a mouse button or a drag does to the interaction state, the line a key prints
// and the help text that lists the keys. Needs no GL context.
//
// These functions change the globals of app/interaction_state.h and say what the caller must
// do next (print, preview the sky, redraw, quit); the GLUT callbacks in app/input.h carry
// that out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// GLUT's numbers, repeated so that this file needs no GLUT header; app/input.cpp checks them
// against GLUT's own.
constexpr int kLeftButton = 0;
constexpr int kRightButton = 2;
constexpr int kButtonDown = 0;

struct KeyOutcome {
    bool quit = false;              // ESC: end the process with exit code 0
    bool shaderSelected = false;    // print the line of keyLine: the program now current
    bool wireframeToggled = false;  // print the line of keyLine: wireframe on or off
    bool previewSky = false;        // call printSkyColor
    bool redraw = false;            // post a redraw
};

// One character key, as the key table in controls.cpp binds it. The digits from 1, one for each
// entry of kShaderCatalogue (shader/shader_table.h), select shaderPrograms positions from 0
// when that many programs built (position 4 also previews the sky); w/W toggle wireframe; p/P
// preview the sky; h/H, e/E, i/I step the sky parameters down/up within their bounds; ESC
// quits. Any other key, 0 and a digit past the programs that built among them, changes nothing
// and returns an outcome that asks for nothing.
KeyOutcome applyKey(unsigned char key, size_t programCount);

// The line a key's outcome prints on standard output, without its line end: "Активирован
// шейдер: " and the current program's name from `shaderNames`, or "Wireframe: " and "ВКЛ" or
// "ВЫКЛ"; empty when the outcome prints no line of its own.
std::string keyLine(const KeyOutcome& outcome, const std::vector<std::string>& shaderNames);

// Prints the help text on standard output, each line ended by std::endl: the mouse buttons,
// then the keys in the order of the key table, under their headings.
void printHelp();

// One line of the controls in a manual: the keys (or the mouse button) and what they do.
struct ManualLine {
    std::string keys;
    std::string text;
};

// The controls as the launcher's --help lists them, in Russian, in the order of the key table:
// the mouse buttons, the digits with the catalogue's short names ("1 2 3 4 5", "шейдер Phong,
// Toon, ..."), then the other keys. The build writes them into the launcher.
std::vector<ManualLine> launcherControls();

// The controls as the man page lists them, in the same order: `keys` is a roff line (".BR w \",
// \" W") or plain text, `text` the English description. The build writes them into the page.
std::vector<ManualLine> manControls();

// A button press or release: records whether the button is now held, and the pointer
// position it needs later. The left button stores x and y, the right button only y (it zooms
// by vertical movement); any other button changes nothing.
void applyMouseButton(int button, int state, int x, int y);

// A drag to (x, y): rotates with the left button held, else zooms with the right one.
// Returns true when the state changed and a redraw is due.
bool applyMouseMotion(int x, int y);
