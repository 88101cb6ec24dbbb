// manual_lists: writes the lists of programs, shader files and controls that the launcher's
// --help and the man page show, from the shader catalogue and the key table, so that a program
// or a key added there reaches both with no edit of theirs. Run by the build, never installed.
//
//   manual_lists OUTPUT FILE...
//
// FILE... is the build's own list of shader files (VIEWER_SHADER_FILES, from
// shaders/programs.txt); when it is not the catalogue's files in their order of first use,
// nothing is written and the exit code is 1, so that the build never installs other files than
// init opens. OUTPUT is a CMake script of set() commands, one for each list, that
// cmake/ConfigureLists.cmake reads before it configures the launcher and the man page.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/controls.h"
#include "shader/shader_table.h"

namespace {

// The launcher's --help writes the controls in two columns, the keys padded to this width.
constexpr size_t kLauncherKeyColumn = 21;

// "five": the man page writes small counts as words.
std::string englishCount(size_t n) {
    static const char* const kWords[] = {"zero",  "one",   "two",  "three", "four",
                                         "five",  "six",   "seven", "eight", "nine",
                                         "ten",   "eleven", "twelve"};
    return n < std::size(kWords) ? kWords[n] : std::to_string(n);
}

// "семь файлов": the launcher's --help counts the shader files in words, with the noun's form
// that Russian gives the number.
std::string russianFileCount(size_t n) {
    static const char* const kWords[] = {"ноль",  "один", "два",    "три",    "четыре", "пять",
                                         "шесть", "семь", "восемь", "девять", "десять"};
    const std::string number = n < std::size(kWords) ? kWords[n] : std::to_string(n);
    const size_t lastTwo = n % 100, last = n % 10;
    if (lastTwo >= 11 && lastTwo <= 14) return number + " файлов";
    if (last == 1) return number + " файл";
    if (last >= 2 && last <= 4) return number + " файла";
    return number + " файлов";
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    for (const std::string& x : list)
        if (x == item) return true;
    return false;
}

// Every file the catalogue names, once, in the order of first use.
std::vector<std::string> catalogueFiles() {
    std::vector<std::string> files;
    for (const ShaderPair& entry : kShaderCatalogue)
        for (const char* file : {entry.vertexPath, entry.fragmentPath})
            if (!contains(files, file)) files.push_back(file);
    return files;
}

// "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

// The width of UTF-8 text in characters, which is what the terminal pads by.
size_t characters(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string launcherText(const std::vector<ManualLine>& lines) {
    std::string text;
    for (const ManualLine& line : lines) {
        const size_t width = characters(line.keys);
        const size_t pad = width < kLauncherKeyColumn ? kLauncherKeyColumn - width : 1;
        text += (text.empty() ? "  " : "\n  ") + line.keys + std::string(pad, ' ') + line.text;
    }
    return text;
}

std::string manText(const std::vector<ManualLine>& lines) {
    std::string text;
    for (const ManualLine& line : lines)
        text += (text.empty() ? ".TP 21\n" : "\n.TP\n") + line.keys + "\n" + line.text;
    return text;
}

// The fragments one vertex file is paired with: ".IR toon_fragment.glsl \" (2, Toon),\"", the
// last one ended by `end`.
std::string manFragmentsOf(const std::string& vertex, const std::string& end) {
    std::vector<std::string> fragments;
    for (size_t i = 0; i < kShaderCount; ++i) {
        const ShaderPair& entry = kShaderCatalogue[i];
        if (entry.vertexPath != vertex) continue;
        fragments.push_back(std::string(entry.fragmentPath) + " \" (" + std::to_string(i + 1) + ", " +
                            plainName(entry) + ")");
    }
    std::string text;
    for (size_t i = 0; i < fragments.size(); ++i) {
        const size_t left = fragments.size() - i - 1;
        text += "\n.IR " + fragments[i] + (left == 0 ? end : left == 1 ? " and" : ",") + "\"";
    }
    return text;
}

// Each vertex file with the fragment files it is paired with and the programs they make.
std::string manShaderPairs() {
    std::vector<std::string> vertices;
    for (const ShaderPair& entry : kShaderCatalogue)
        if (!contains(vertices, entry.vertexPath)) vertices.push_back(entry.vertexPath);
    std::string text;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const bool last = i + 1 == vertices.size();
        if (last && i > 0) text += "\nand";
        text += (text.empty() ? ".I " : "\n.I ") + vertices[i] + "\nwith";
        text += manFragmentsOf(vertices[i], last ? "." : ",");
    }
    return text;
}

// "(vertex_shader.glsl, ..., sky.frag);", a file name a line.
std::string manFileList(const std::vector<std::string>& files) {
    std::string text;
    for (size_t i = 0; i < files.size(); ++i) {
        text += i == 0 ? ".RI ( " : "\n.IR ";
        text += files[i] + (i + 1 == files.size() ? " );" : " ,");
    }
    return text;
}

void set(std::ostream& out, const char* name, const std::string& value) {
    out << "set(" << name << " [==[" << value << "]==])\n";
}

void writeLists(std::ostream& out, const std::vector<std::string>& files) {
    std::vector<std::string> names;
    for (const ShaderPair& entry : kShaderCatalogue) names.push_back(plainName(entry));
    set(out, "VIEWER_PROGRAM_COUNT", englishCount(kShaderCount));
    set(out, "VIEWER_PROGRAM_NAMES", listed(names));
    set(out, "VIEWER_LAST_KEY", std::to_string(kShaderCount));
    set(out, "VIEWER_SHADER_FILE_COUNT", englishCount(files.size()));
    set(out, "LAUNCHER_SHADER_FILE_COUNT", russianFileCount(files.size()));
    set(out, "LAUNCHER_CONTROLS", launcherText(launcherControls()));
    set(out, "MAN_CONTROLS", manText(manControls()));
    set(out, "MAN_SHADER_PAIRS", manShaderPairs());
    set(out, "MAN_SHADER_FILES", manFileList(files));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: manual_lists OUTPUT FILE..." << std::endl;
        return 2;
    }
    const std::vector<std::string> files = catalogueFiles();
    if (std::vector<std::string>(argv + 2, argv + argc) != files) {
        std::cerr << "manual_lists: the build's shader files are not those of the catalogue "
                     "(src/shader/shader_table.h), which both take from shaders/programs.txt"
                  << std::endl;
        return 1;
    }
    std::ofstream out(argv[1]);
    writeLists(out, files);
    out.close();
    if (!out) {
        std::cerr << "manual_lists: cannot write " << argv[1] << std::endl;
        return 1;
    }
    return 0;
}
