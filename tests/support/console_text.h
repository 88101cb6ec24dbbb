// The viewer's console texts, as every test expects them byte for byte: test files build what
// they expect from these and write none of the viewer's words themselves.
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

// What init prints on standard error after a stage that does not compile or a program that
// does not link, before the GL log.
inline const std::string kCompileFailed = "Ошибка компиляции шейдера:\n";
inline const std::string kLinkFailed = "Ошибка линковки шейдерной программы:\n";
// Standard error when the shader files cannot be held in memory; the start-up ends.
inline const std::string kShadersOutOfMemory = "Недостаточно памяти для загрузки шейдеров\n";

// A successful load: its first line (and that line's first words), then the counts.
inline const std::string kModelLoaded = "Модель загружена";
inline const std::string kLoadedSuccessfully = kModelLoaded + " успешно!\n";
inline std::string verticesLine(size_t vertices) { return "Вершин: " + std::to_string(vertices); }

inline std::string loaded(size_t vertices, size_t faces) {
    return kLoadedSuccessfully + verticesLine(vertices) + "\nГраней: " + std::to_string(faces) + "\n";
}

// A failed load: the path not found (the quote that closes it, and what follows), then the
// last line of every failed load.
inline const std::string kNotFoundEnd = "' не найдена!\n";
inline const std::string kLoadFailed = "Не удалось загрузить модель.\n";

inline std::string notLoaded(const std::string& path) {
    return "Модель '" + path + kNotFoundEnd + kLoadFailed;
}

// The line a load that runs out of memory prints before kLoadFailed.
inline std::string outOfMemoryFor(const std::string& path) {
    return "Недостаточно памяти для загрузки модели '" + path + "'\n";
}

// The start of the line told when the triangles do not fit the GL's memory, and the whole line
// for the GL error `code` ("0x0505").
inline const std::string kNoGraphicsMemory = "Модель не помещается в графическую память";
inline std::string noGraphicsMemory(const std::string& code) {
    return kNoGraphicsMemory + " (ошибка OpenGL " + code + ")\n";
}

// The start of the start-up's last line, which the name of the program drawn first ends.
inline const std::string kCurrentShader = "\nТекущий шейдер: ";

// What follows a successful load: the controls and the program drawn first.
inline std::string ready(const std::string& currentShader) {
    return kHelpText + kCurrentShader + currentShader + "\n";
}

// The line a digit key prints when it selects the program `name`.
inline std::string shaderActivated(const std::string& name) {
    return "Активирован шейдер: " + name + "\n";
}

// The position among the programs whose selection previews the sky, and its selection line.
constexpr size_t kSkyPosition = 4;
inline const std::string kSkySelected = shaderActivated(kCatalogue[kSkyPosition].name);

// The line W prints, the new state of the wireframe mode on it.
inline std::string wireframe(bool on) { return std::string("Wireframe: ") + (on ? "ВКЛ" : "ВЫКЛ") + "\n"; }
inline const std::string kWireframeOn = wireframe(true);
inline const std::string kWireframeOff = wireframe(false);

// The sky colour report that P (and every sky key) prints: `parameterLines` are the three lines
// of height, sunElevation and sunIntensity, `colourLine` the two-decimal colour after them.
inline const std::string kSkyResultLine = "Результат (RGB):\n";
inline std::string skyReport(const std::string& parameterLines, const std::string& colourLine) {
    return "\n=== ЦВЕТ НЕБА ===\nПараметры:\n" + parameterLines + kSkyResultLine + colourLine;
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

// Command-line mistakes obj_fit and the launcher tell in the same words, after their names.
inline std::string unknownOption(const std::string& option) {
    return "неизвестный параметр '" + option + "'";
}
inline const std::string kUpNeedsAnAxis = "после --up нужна ось y или z";
inline std::string extraArgument(const std::string& argument) {
    return "лишний аргумент '" + argument + "'";
}

// The last line of both commands' --help: the man page of `command`, and `gloss`, console.md
// as installed, kInstalledGloss under the prefix the command lies in.
inline const std::string kInstalledGloss = "share/doc/obj-viewer-shader/console.md";
inline std::string manualLine(const std::string& command, const std::string& gloss) {
    return "Подробнее: man " + command + "; перевод сообщений на английский: " + gloss + "\n";
}

// obj_fit's messages on standard error: its name, then the file in quotes and what went wrong
// with it (most end with the system's reason, which follows), or a mistake of the command line.
namespace fit {
inline std::string failure(const std::string& file, const std::string& what) {
    return "obj_fit: '" + file + "': " + what;
}
inline std::string mistake(const std::string& what) { return "obj_fit: " + what; }
inline const std::string kCannotOpen = "не удаётся открыть: ";
inline const std::string kCannotRead = "не удаётся прочитать: ";
inline const std::string kCannotCreate = "не удаётся создать: ";
inline const std::string kCannotWrite = "не удаётся записать: ";
inline const std::string kCannotCreateTemporary = "не удаётся создать временный файл: ";
inline const std::string kOutOfMemory = "недостаточно памяти";
inline const std::string kStandardOutput = "стандартный вывод";  // stands for the file name
inline const std::string kSynopsis = "obj_fit [--up y|z] [ВХОД.obj|-] [ВЫХОД.obj|-]";
inline const std::string kUsage = "Использование: " + kSynopsis + "\n";
}  // namespace fit

// The launcher's own lines: its usage and help, and what it tells before the program runs.
namespace launcher {
inline const std::string kUsageLine =
    "Использование: obj_viewer_shader [--no-fit] [--up y|z] [--shaders ПАПКА] "
    "[--output ФАЙЛ.png [--size N]] [--keys КЛАВИШИ] [--turn X,Y] [--] "
    "[МОДЕЛЬ.obj|МОДЕЛЬ.obj.gz|-] [параметры GLUT ...]\n";
inline std::string shaderFolderLine(const std::string& folder) {
    return "Шейдеры читаются из папки " + folder + "\n";
}
inline const std::string kEscapeHelpLine = "  ESC                  выход\n";

// Mistakes of the command line, told after "obj_viewer_shader: " and before the usage line.
inline const std::string kOneModelOnly = ": модель открывается одна";
inline std::string optionAfterTheModel(const std::string& option) {
    return "параметр '" + option + "' ставится перед моделью";
}
inline std::string valueMissing(const std::string& option) { return "после " + option + " нужно значение"; }
inline const std::string kCopyShadersTakesOnlyAFolder = "--copy-shaders принимает только папку";
inline std::string keysNotInForm(const std::string& keys) {
    return "после --keys нужны клавиши: печатные знаки ASCII без пробелов, не '" + keys + "'";
}
inline std::string unboundKey(char key) {
    return "клавиша '" + std::string(1, key) + "' в --keys ничего не делает в программе";
}
inline std::string turnNotInForm(const std::string& turn) {
    return "после --turn нужны углы X,Y в градусах, каждый от -3600 до 3600, не '" + turn + "'";
}
inline std::string sizeNotInForm(const std::string& size) {
    return "после --size нужно число пикселей от 1 до 4096, не '" + size + "'";
}
inline const std::string kSizeOnlyWithOutput =
    "--size задаёт размер картинки и ставится только с --output";

inline const std::string kNoDisplay =
    "obj_viewer_shader: нет дисплея (не заданы DISPLAY и WAYLAND_DISPLAY): окно открыть негде\n";

// A model that is no OBJ file: `file` (or kStandardInput) and what it is instead.
inline const std::string kStandardInput = "стандартный ввод";
inline const std::string kBinaryStl = "двоичный STL";
inline const std::string kAsciiStl = "текстовый STL";
inline const std::string kPly = "PLY";
inline const std::string kGlb = "glTF (двоичный GLB)";
inline const std::string kGltfJson = "glTF (JSON)";
inline const std::string kNulBytes = "двоичные данные (нулевой байт в первых 4 КиБ)";
inline std::string notObj(const std::string& file, const std::string& kind) {
    return "obj_viewer_shader: '" + file + "': это не OBJ, а " + kind + "\n";
}

inline std::string compressedWithoutTool(const std::string& file, const std::string& tool,
                                         const std::string& package) {
    return "obj_viewer_shader: '" + file + "' сжат " + tool + ", а команды " + tool +
           " нет: установите пакет " + package + "\n";
}

// --shaders naming a folder that is not there.
inline std::string noShaderFolder(const std::string& folder) {
    return "obj_viewer_shader: папки шейдеров '" + folder + "' нет\n";
}

// A model that fails on its way into the program, as the launcher's library tells it: `file`
// cannot be read (the system's reason follows), a compressed layer (`packing`: gzip, xz, zstd)
// is damaged or cut, the compression goes too deep, memory runs out, or the text is too long.
inline std::string cannotReadModel(const std::string& file, const std::string& reason) {
    return "obj_viewer_shader: '" + file + "': не удаётся прочитать: " + reason + "\n";
}
inline std::string damagedPacking(const std::string& file, const std::string& packing) {
    return "obj_viewer_shader: '" + file + "': сжатые данные " + packing +
           " повреждены или обрезаны\n";
}
inline std::string packedTooDeep(const std::string& file) {
    return "obj_viewer_shader: '" + file + "': сжат больше 4 раз подряд, не распакован\n";
}
inline std::string noMemoryToUnpack(const std::string& file) {
    return "obj_viewer_shader: '" + file + "': недостаточно памяти для распаковки\n";
}
inline std::string modelOverLimit(const std::string& file, unsigned long long bytes,
                                  unsigned long long limit) {
    return "obj_viewer_shader: '" + file + "': текст модели больше, чем можно загрузить: " +
           std::to_string(bytes) + " байт, предел " + std::to_string(limit) + " байт\n";
}

// The picture `file` that cannot be written, and the system's `reason`.
inline std::string pictureNotWritten(const std::string& file, const std::string& reason) {
    return "obj_viewer_shader: '" + file + "': не удаётся записать картинку: " + reason + "\n";
}

// A picture without a display needs Xvfb, which is not installed; or Xvfb did not start.
inline const std::string kNoXvfb =
    "obj_viewer_shader: нет программы Xvfb: картинку без окна на экране снимает виртуальный "
    "X-сервер, установите пакет xvfb\n";
inline std::string xvfbDidNotStart(const std::string& why) {
    return "obj_viewer_shader: виртуальный X-сервер Xvfb не запустился: " + why + "\n";
}

// A value handed to the preloaded library that is not in its form.
inline std::string badHandover(const std::string& variable, const std::string& value) {
    return "obj_viewer_shader: неверное значение " + variable + ": '" + value + "'\n";
}
}  // namespace launcher

}  // namespace console
