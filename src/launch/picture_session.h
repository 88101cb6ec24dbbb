// A prepared start: keys pressed and a turn made once the program's first frame is on the
// screen, as if the user had typed and dragged, and then, for a picture, one more frame drawn
// and written to a PNG file instead of shown, which ends the program.
//
// The library stands in for glutDisplayFunc, glutKeyboardFunc, glutMouseFunc and glutMotionFunc
// to learn the program's callbacks (passing each registration on unchanged), and for
// glutSwapBuffers to see the first frame through and to read the picture's frame before it is
// swapped. Until prepareStart is called, each only calls GLUT's own.
#pragma once

#include <optional>
#include <string>

#include "launch/picture_request.h"

namespace launch {

struct PreparedStart {
    std::string keys;                    // parseKeys' form; pressed first
    Turn turn;                           // then the model turned
    std::optional<std::string> picture;  // then the picture written here; none: the program runs on
    std::optional<int> largerSide;       // the picture's larger side in pixels; none: the window's
};

// Once the program's first frame has been swapped, from GLUT's event loop (a timer of no
// delay): presses each key through the program's keyboard callback, with the pointer at the
// window's centre; drags with the left button from the centre by two pixels a degree of the
// turn (rounded to whole pixels) through its mouse and motion callbacks; then, for a picture,
// calls its display callback and, when that frame is swapped, reads the back buffer, scales
// it to `largerSide` if given, writes the PNG and ends the process with exit(0), which
// flushes what the program printed. A picture that cannot be written prints
// pictureFailureLine on standard error and ends it with exit(1).
void prepareStart(const PreparedStart& start);

}  // namespace launch
