// The shader catalogue as plain text: the programs the viewer builds, in the order the digit
// keys select them, with the names the console and the manuals give them. Needs no GL, so
// that init, the key table, the benchmark and the build's writer of the manuals all read the
// same rows.
//
// CMakeLists.txt reads the file names of these rows with a regular expression, to install and
// copy exactly the files they name: keep each row one braced list of four string literals.
// The build checks what it read against this table and stops when the two differ.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>

// One program of the catalogue.
struct ShaderPair {
    const char* name;          // the display name init prints and shaderNames holds
    const char* helpLine;      // what the help text says of the digit key that selects it
    const char* vertexPath;    // bare file names: init opens them in the working directory
    const char* fragmentPath;
};

// New programs go after Sky: selecting position 4 previews the sky (app/controls.cpp).
inline constexpr ShaderPair kShaderCatalogue[] = {
    {"Phong (освещение)", "Phong (классическое освещение)", "vertex_shader.glsl", "fragment_shader.glsl"},
    {"Toon (мультяшный)", "Toon (мультяшный)", "vertex_shader.glsl", "toon_fragment.glsl"},
    {"Normal (нормали)", "Normal (нормали)", "vertex_shader.glsl", "normal_fragment.glsl"},
    {"Wireframe Style", "Wireframe", "vertex_shader.glsl", "wireframe_fragment.glsl"},
    {"Sky (небо)", "Sky (небо)", "sky_vertex.glsl", "sky.frag"},
};

inline constexpr size_t kShaderCount = std::size(kShaderCatalogue);

// The digits 1 to 9 select the programs; a tenth would have no key.
static_assert(kShaderCount >= 1 && kShaderCount <= 9, "one digit key per program");

// The display name without its Russian gloss in parentheses: "Phong", "Wireframe Style". The
// name the man page gives a program.
inline std::string plainName(const ShaderPair& entry) {
    const std::string name = entry.name;
    const size_t gloss = name.find(" (");
    return gloss == std::string::npos ? name : name.substr(0, gloss);
}

// The display name up to its first blank: "Phong", "Wireframe". The name the launcher's help
// and the benchmark's tables give a program.
inline std::string shortName(const ShaderPair& entry) {
    const std::string name = entry.name;
    return name.substr(0, name.find(' '));
}
