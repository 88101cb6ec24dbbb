// Reading the launcher's command line: its own options (before the model), the model, and the
// GLUT options it passes on to the program. Needs no GL context and does no input or output.
//
//   obj_viewer_shader [--no-fit] [--fit] [--up y|z] [--shaders DIR] [--output FILE.png
//                     [--size N]] [--keys KEYS] [--turn X,Y] [--] [MODEL|-] [GLUT ...]
//   obj_viewer_shader --copy-shaders DIR
//   obj_viewer_shader -h|--help|--version
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace launch {

// The command's name, in front of each of its own lines.
extern const char* const kCommandName;  // "obj_viewer_shader"
// The line that follows a mistake on the command line and starts --help, without its line end.
extern const char* const kUsageLine;

// The exit code of a mistake on the command line.
constexpr int kMistakeStatus = 2;

enum class Action {
    run,          // start the program on the model (or ask for one)
    help,         // -h, --help
    version,      // --version
    copyShaders,  // --copy-shaders DIR
    mistake,      // a mistake on the command line: `mistake` says what
};

struct LaunchOptions {
    Action action = Action::run;
    bool fit = true;                  // --no-fit clears it; --fit is the default kept
    char up = 'y';                    // --up: 'y' or 'z'
    std::string shaderDir;            // --shaders; empty: the installed shader folder
    std::string copyTo;               // --copy-shaders
    std::optional<std::string> model; // none: the launcher asks for one
    std::vector<std::string> glutArgs;  // in their order, each value after its option
    // A prepared start (launch/handover.h), each in the form picture_request.h reads.
    std::optional<std::string> output;  // --output: the picture's file, as typed
    std::optional<std::string> keys;    // --keys: each one the key table binds
    std::optional<std::string> turn;    // --turn "X,Y", as typed
    std::optional<int> size;            // --size, only with --output
    std::string mistake;              // for Action::mistake, without the command's name
};

// Reads the arguments that follow the command's name, left to right as the old script did: the
// launcher's own options only before the model ("параметр '…' ставится перед моделью"), "--"
// making the next argument the model, -h/--help and --version ending the reading at once, GLUT's
// -display and -geometry taking the next argument as their value wherever they stand. An empty
// value after --shaders or --copy-shaders is a mistake, as a missing one is; --copy-shaders must
// be the only option. --keys, --turn and --size take the forms of picture_request.h; a key
// that the program's key table binds to nothing is a mistake, as --size without --output is.
// The last of a repeated option counts. The first mistake found ends the reading.
LaunchOptions readOptions(const std::vector<std::string>& args);

// Whether the options ask for a prepared start: keys, a turn or a picture.
bool preparesTheStart(const LaunchOptions& options);

}  // namespace launch
