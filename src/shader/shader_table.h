// The shader catalogue as plain text: the programs the viewer builds, in the order the digit
// keys select them, with the names the console and the manuals give them. Needs no GL, so
// that init, the key table, the benchmark and the build's writer of the manuals all read the
// same rows.
//
// Each program's files are a line of shaders/programs.txt, which the build also installs and
// copies from; its names are a row of kShaderNames below, in the same order. The build stops
// while the two differ in number.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

#include "shader/shader_files.h"  // written by the build from shaders/programs.txt

// One program of the catalogue.
struct ShaderPair {
    const char* name;          // the display name init prints and shaderNames holds
    const char* helpLine;      // what the help text says of the digit key that selects it
    const char* vertexPath;    // bare file names: init opens them in the working directory
    const char* fragmentPath;
};

// The names of one program.
struct ShaderNames {
    const char* name;
    const char* helpLine;
};

// New programs go after Sky: selecting position 4 previews the sky (app/controls.cpp).
inline constexpr ShaderNames kShaderNames[] = {
    {"Phong (освещение)", "Phong (классическое освещение)"},
    {"Toon (мультяшный)", "Toon (мультяшный)"},
    {"Normal (нормали)", "Normal (нормали)"},
    {"Wireframe Style", "Wireframe"},
    {"Sky (небо)", "Sky (небо)"},
};

inline constexpr size_t kShaderCount = std::size(kShaderNames);

static_assert(std::size(kShaderFilePairs) == kShaderCount,
              "shaders/programs.txt must have one line for each row of kShaderNames");

namespace shader_table_detail {

template <size_t... I>
constexpr std::array<ShaderPair, kShaderCount> joined(std::index_sequence<I...>) {
    return {{{kShaderNames[I].name, kShaderNames[I].helpLine, kShaderFilePairs[I].vertexPath,
              kShaderFilePairs[I].fragmentPath}...}};
}

}  // namespace shader_table_detail

// Each program's names with its files.
inline constexpr std::array<ShaderPair, kShaderCount> kShaderCatalogue =
    shader_table_detail::joined(std::make_index_sequence<kShaderCount>());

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
