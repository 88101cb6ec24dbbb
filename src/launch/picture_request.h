// Reading what a picture or a prepared start asks of the program: the keys to press, the turn
// and the picture's size, each from the text the launcher hands over (handover.h). Needs no GL
// and does no input or output.
#pragma once

#include <optional>
#include <string>

namespace launch {

// The largest turn either way, about each axis: ten whole turns.
constexpr double kMaxTurnDegrees = 3600;
// The largest side a picture may be scaled to.
constexpr int kMaxPictureSide = 4096;

// Degrees to turn the model by: `aboutVertical` as a drag to the right turns it (the program's
// rotationY), `aboutHorizontal` as a drag downwards does (its rotationX).
struct Turn {
    double aboutVertical = 0;
    double aboutHorizontal = 0;
};

// Keys to press: any number of printable ASCII characters other than the blank, each pressed
// once in order ("2W" selects the second program and turns wireframe on); "" presses none.
// Characters the program binds to nothing are kept, as typing them does nothing either. A
// control character (ESC, which would end the program first), a blank or a byte past ASCII
// gives nullopt.
std::optional<std::string> parseKeys(const std::string& text);

// "X,Y": two decimal numbers, each an optional sign, digits, and an optional point followed by
// digits ("30", "-12.5", "+.5", "0.25"), at most kMaxTurnDegrees in size, joined by one comma
// without blanks. Anything else (an exponent, "inf", a missing number, a third one) gives
// nullopt.
std::optional<Turn> parseTurn(const std::string& text);

// "N": decimal digits only, from 1 to kMaxPictureSide; anything else gives nullopt.
std::optional<int> parsePictureSize(const std::string& text);

// The line told, without its line end, when the handed-over `variable` holds `value`, which is
// not in its form: "obj_viewer_shader: неверное значение <variable>: '<value>'".
std::string badValueLine(const std::string& variable, const std::string& value);

// The line told when the picture `file` cannot be written, `reason` being the system's words
// for the errno: "obj_viewer_shader: '<file>': не удаётся записать картинку: <reason>".
std::string pictureFailureLine(const std::string& file, const std::string& reason);

}  // namespace launch
