// The viewer's fixed console texts, as the end-to-end tests expect them byte for byte.
#pragma once

#include <sstream>
#include <string>

#include "support/catalogue.h"

namespace console {

inline const std::string kPrompt = "Введите путь к OBJ файлу: ";

inline const std::string kHelpText =
    std::string("\n=== УПРАВЛЕНИЕ ===\n"
                "Мышь:\n"
                "  - Левая кнопка: вращение модели\n"
                "  - Правая кнопка: приближение/отдаление\n"
                "\nШейдеры:\n") +
    digitKeyHelp() +
    "\nПараметры неба (шейдер Sky):\n"
    "  - h/H: уменьшить/увеличить высоту\n"
    "  - e/E: уменьшить/увеличить угол солнца\n"
    "  - i/I: уменьшить/увеличить интенсивность\n"
    "  - P: вывести цвет неба в консоль\n"
    "\nПрочее:\n"
    "  - W: каркасный режим\n"
    "  - ESC: выход\n";

inline const std::string kAllShadersBuilt = catalogueReport(allPrograms());

inline std::string loaded(size_t vertices, size_t faces) {
    return "Модель загружена успешно!\nВершин: " + std::to_string(vertices) +
           "\nГраней: " + std::to_string(faces) + "\n";
}

inline std::string notLoaded(const std::string& path) {
    return "Модель '" + path + "' не найдена!\nНе удалось загрузить модель.\n";
}

// What follows a successful load: the controls and the program drawn first.
inline std::string ready(const std::string& currentShader) {
    return kHelpText + "\nТекущий шейдер: " + currentShader + "\n";
}

// The number of lines of an OBJ text whose first word is `keyword`.
inline size_t countStatements(const std::string& text, const std::string& keyword) {
    std::istringstream lines(text);
    std::string line, word;
    size_t n = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        if (words >> word && word == keyword) ++n;
    }
    return n;
}

// One triangle: 3 vertices, 1 face.
inline const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// A unit cube: 8 vertices, 6 quads.
inline const std::string kCube =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "f 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

}  // namespace console
