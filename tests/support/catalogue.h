// The shader catalogue as the tests expect it, in one table, and the console text init prints
// about it. A program the viewer gains is one row here; every expectation below follows. The
// table is the tests' own, not src/shader/shader_table.h, so that a row changed there by mistake
// fails a test. Tests name the count, the digit keys and the shader files only through here.
#pragma once

#include <algorithm>
#include <iterator>
#include <cstddef>
#include <string>
#include <vector>

// Plain text, so that the table is ready before any test's own globals are built from it.
struct CatalogueEntry {
    const char* name;          // the display name init prints and shaderNames holds
    const char* vertexFile;    // bare file names: init opens them in the working directory
    const char* fragmentFile;
    const char* helpLine;      // what the help text says of the digit key that selects it
};

inline constexpr CatalogueEntry kCatalogue[] = {
    {"Phong (освещение)", "vertex_shader.glsl", "fragment_shader.glsl", "Phong (классическое освещение)"},
    {"Toon (мультяшный)", "vertex_shader.glsl", "toon_fragment.glsl", "Toon (мультяшный)"},
    {"Normal (нормали)", "vertex_shader.glsl", "normal_fragment.glsl", "Normal (нормали)"},
    {"Wireframe Style", "vertex_shader.glsl", "wireframe_fragment.glsl", "Wireframe"},
    {"Sky (небо)", "sky_vertex.glsl", "sky.frag", "Sky (небо)"},
};

inline constexpr size_t kProgramCount = std::size(kCatalogue);

// The entries and files the tests single out, by their place in the table.
inline constexpr size_t kSkyEntry = 4;  // selecting the program at this position previews the sky
inline constexpr const char* kSharedVertexFile = kCatalogue[0].vertexFile;  // all but Sky's
inline constexpr const char* kPhongFragmentFile = kCatalogue[0].fragmentFile;
inline constexpr const char* kToonFragmentFile = kCatalogue[1].fragmentFile;
inline constexpr const char* kSkyFragmentFile = kCatalogue[kSkyEntry].fragmentFile;

// The digit key that selects the program at `position` (from 0) among those that built.
inline constexpr unsigned char digitKey(size_t position) {
    return static_cast<unsigned char>('1' + position);
}

inline constexpr const char* kOpenFailed = "Не удалось открыть файл шейдера: ";
inline constexpr const char* kNoneBuilt = "Не удалось загрузить ни один шейдер!\n";

inline bool contains(const std::vector<std::string>& files, const std::string& file) {
    return std::find(files.begin(), files.end(), file) != files.end();
}

// The display names of the entries whose two files both build, in catalogue order: every
// entry but those that name one of `failing` (missing, empty or broken files).
inline std::vector<std::string> programsWithout(const std::vector<std::string>& failing) {
    std::vector<std::string> names;
    for (const CatalogueEntry& e : kCatalogue)
        if (!contains(failing, e.vertexFile) && !contains(failing, e.fragmentFile)) names.push_back(e.name);
    return names;
}

inline std::vector<std::string> allPrograms() { return programsWithout({}); }

// Every file the entries name, once, in the order of first use: what the build's list of
// shader files must hold. Safe in the tests' own globals, unlike that list.
inline std::vector<std::string> catalogueFiles() {
    std::vector<std::string> files;
    for (const CatalogueEntry& e : kCatalogue)
        for (const char* file : {e.vertexFile, e.fragmentFile})
            if (!contains(files, file)) files.push_back(file);
    return files;
}

// What init prints on standard error when the `missing` files cannot be opened: one line for
// each stage of each entry that names one, since every entry loads both of its files.
inline std::string openFailures(const std::vector<std::string>& missing) {
    std::string err;
    for (const CatalogueEntry& e : kCatalogue)
        for (const char* file : {e.vertexFile, e.fragmentFile})
            if (contains(missing, file)) err += std::string(kOpenFailed) + file + "\n";
    return err;
}

// What init prints on standard output when the programs named `built` build: a line for every
// entry, then the number built when there is one.
inline std::string catalogueReport(const std::vector<std::string>& built) {
    std::string out;
    for (const CatalogueEntry& e : kCatalogue)
        out += std::string(contains(built, e.name) ? "✓ Загружен: " : "✗ Ошибка: ") + e.name + "\n";
    if (built.empty()) return out;
    return out + "\nДоступно шейдеров: " + std::to_string(built.size()) + "\n";
}

// The help text's lines for the digit keys, one for each entry.
inline std::string digitKeyHelp() {
    std::string help;
    for (size_t i = 0; i < kProgramCount; ++i)
        help += "  - " + std::string(1, digitKey(i)) + ": " + kCatalogue[i].helpLine + "\n";
    return help;
}
