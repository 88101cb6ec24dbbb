// Keys, buttons and drags turned into changes of the interaction state. The key table binds
// each key to its effect and holds the help text beside the bindings it describes.
#include "app/controls.h"

#include <iostream>
#include <limits>

#include "app/interaction_state.h"
#include "shader/shader_table.h"

namespace {

constexpr unsigned char kEscape = 27;
constexpr float kRotationPerPixel = 0.5f;
constexpr float kZoomPerPixel = 0.05f;
constexpr float kHeightStep = 500.0f;
constexpr float kElevationStep = 0.05f;
constexpr float kIntensityStep = 0.05f;
constexpr int kSkyProgramPosition = 4;  // selecting it previews the sky
constexpr float kNoUpperLimit = std::numeric_limits<float>::infinity();

void raiseToAtLeast(float& value, float low) {
    if (value < low) value = low;
}

void lowerToAtMost(float& value, float high) {
    if (value > high) value = high;
}

KeyOutcome quit(unsigned char, size_t) {
    KeyOutcome out;
    out.quit = true;
    return out;
}

// A digit selects by position among the programs that built; past them it does nothing.
KeyOutcome selectProgram(unsigned char key, size_t programCount) {
    KeyOutcome out;
    const int index = key - '1';
    if (static_cast<size_t>(index) >= programCount) return out;
    currentShader = index;
    out.shaderSelected = true;
    out.previewSky = currentShader == kSkyProgramPosition;
    out.redraw = true;
    return out;
}

KeyOutcome toggleWireframe(unsigned char, size_t) {
    showWireframe = !showWireframe;
    KeyOutcome out;
    out.wireframeToggled = true;
    out.redraw = true;
    return out;
}

KeyOutcome previewSky(unsigned char, size_t) {
    KeyOutcome out;
    out.previewSky = true;
    return out;
}

// Every sky key previews and redraws, also when a bound keeps the value where it was.
KeyOutcome skyStepped() {
    KeyOutcome out;
    out.previewSky = true;
    out.redraw = true;
    return out;
}

KeyOutcome lowerSky(float& parameter, float step) {
    parameter -= step;
    raiseToAtLeast(parameter, kMinSkyParameter);
    return skyStepped();
}

KeyOutcome raiseSky(float& parameter, float step, float high = kNoUpperLimit) {
    parameter += step;
    lowerToAtMost(parameter, high);
    return skyStepped();
}

// A key's line in one of the manuals, when the row has one: the keys as written there and what
// they do.
struct ManualRow {
    const char* keys = nullptr;
    const char* text = nullptr;
};

// One row of the key table: a key, what it does, the help line it adds, in the order the help
// text lists them, and its lines in the launcher's --help and the man page, which the build
// writes from here. A row without an effect is a help line alone (a heading, a mouse button);
// a row without a help line or a manual's line is described by a row before it.
struct KeyRow {
    unsigned char key;
    KeyOutcome (*effect)(unsigned char key, size_t programCount);
    const char* help;
    ManualRow launcher;  // Russian, as the launcher's --help lists the controls
    ManualRow man;       // English, the key in roff
};

// The row that stands for the digit keys, one for each catalogue entry: its help lines and
// manual lines are made from the catalogue. Not a key GLUT sends for any digit.
constexpr unsigned char kDigitKeys = 1;

constexpr KeyRow kKeyTable[] = {
    {0, nullptr, "\n=== УПРАВЛЕНИЕ ===", {}, {}},
    {0, nullptr, "Мышь:", {}, {}},
    {0, nullptr, "  - Левая кнопка: вращение модели", {"левая кнопка мыши", "вращение модели"},
     {"Left button, drag", "Turn the model, half a degree per pixel."}},
    {0, nullptr, "  - Правая кнопка: приближение/отдаление",
     {"правая кнопка мыши", "приближение/отдаление"},
     {"Right button, drag",
      "Move the camera: down moves it away, up brings it closer (start 5, never nearer than 1)."}},
    {0, nullptr, "\nШейдеры:", {}, {}},
    {kDigitKeys, selectProgram, nullptr, {}, {}},
    {0, nullptr, "\nПараметры неба (шейдер Sky):", {}, {}},
    {'h', [](auto, auto) { return lowerSky(skyHeight, kHeightStep); },
     "  - h/H: уменьшить/увеличить высоту",
     {"h/H e/E i/I", "высота неба, угол солнца, интенсивность"},
     {".BR h \", \" H", "Sky height down or up by 500 (start 5000)."}},
    {'H', [](auto, auto) { return raiseSky(skyHeight, kHeightStep); }, nullptr, {}, {}},
    {'e', [](auto, auto) { return lowerSky(sunElevation, kElevationStep); },
     "  - e/E: уменьшить/увеличить угол солнца", {},
     {".BR e \", \" E", "Sun elevation down or up by 0.05 (start 0.5)."}},
    {'E', [](auto, auto) { return raiseSky(sunElevation, kElevationStep); }, nullptr, {}, {}},
    {'i', [](auto, auto) { return lowerSky(sunIntensity, kIntensityStep); },
     "  - i/I: уменьшить/увеличить интенсивность", {},
     {".BR i \", \" I", "Sun intensity down or up by 0.05 (start 0.8, kept between 0 and 1)."}},
    {'I', [](auto, auto) { return raiseSky(sunIntensity, kIntensityStep, kMaxSunIntensity); },
     nullptr, {}, {}},
    {'P', previewSky, "  - P: вывести цвет неба в консоль", {"P", "вывести цвет неба в консоль"},
     {".BR p \", \" P", "Print the sky colour report."}},
    {'p', previewSky, nullptr, {}, {}},
    {0, nullptr, "\nПрочее:", {}, {}},
    {'W', toggleWireframe, "  - W: каркасный режим", {"W", "каркасный режим"},
     {".BR w \", \" W", "Wireframe on or off."}},
    {'w', toggleWireframe, nullptr, {}, {}},
    {kEscape, quit, "  - ESC: выход", {"ESC", "выход"}, {".B ESC", "Quit."}},
};

bool binds(const KeyRow& row, unsigned char key) {
    if (!row.effect) return false;
    if (row.key == kDigitKeys) return key >= '1' && key < '1' + kShaderCount;
    return row.key == key;
}

void printDigitHelp() {
    for (size_t i = 0; i < kShaderCount; ++i)
        std::cout << "  - " << i + 1 << ": " << kShaderCatalogue[i].helpLine << std::endl;
}

// "1 2 3 4 5", "шейдер Phong, Toon, Normal, Wireframe, Sky": every digit and short name.
ManualLine launcherDigits() {
    ManualLine line{"", "шейдер "};
    for (size_t i = 0; i < kShaderCount; ++i) {
        line.keys += (i ? " " : "") + std::to_string(i + 1);
        line.text += (i ? ", " : "") + shortName(kShaderCatalogue[i]);
    }
    return line;
}

// ".BR 1 \" to \" 5" and each digit with the program's name without its gloss.
ManualLine manDigits() {
    ManualLine line{".BR 1 \" to \" " + std::to_string(kShaderCount),
                    "Select a shader program by its position among those that built:"};
    for (size_t i = 0; i < kShaderCount; ++i)
        line.text += (i ? ", " : " ") + std::to_string(i + 1) + " " + plainName(kShaderCatalogue[i]);
    line.text += ".";
    return line;
}

// The manual lines of the key table, taking `column` of each row that has one.
std::vector<ManualLine> manualLines(ManualRow KeyRow::*column, ManualLine (*digits)()) {
    std::vector<ManualLine> lines;
    for (const KeyRow& row : kKeyTable) {
        if (row.key == kDigitKeys) lines.push_back(digits());
        const ManualRow& own = row.*column;
        if (own.keys) lines.push_back({own.keys, own.text});
    }
    return lines;
}

}  // namespace

KeyOutcome applyKey(unsigned char key, size_t programCount) {
    for (const KeyRow& row : kKeyTable)
        if (binds(row, key)) return row.effect(key, programCount);
    return KeyOutcome{};
}

std::string keyLine(const KeyOutcome& outcome, const std::vector<std::string>& shaderNames) {
    if (outcome.shaderSelected) return "Активирован шейдер: " + shaderNames[currentShader];
    if (outcome.wireframeToggled) return std::string("Wireframe: ") + (showWireframe ? "ВКЛ" : "ВЫКЛ");
    return "";
}

void printHelp() {
    for (const KeyRow& row : kKeyTable) {
        if (row.key == kDigitKeys) printDigitHelp();
        if (row.help) std::cout << row.help << std::endl;
    }
}

std::vector<ManualLine> launcherControls() { return manualLines(&KeyRow::launcher, launcherDigits); }

std::vector<ManualLine> manControls() { return manualLines(&KeyRow::man, manDigits); }

void applyMouseButton(int button, int state, int x, int y) {
    if (button == kLeftButton) {
        mouseLeftDown = state == kButtonDown;
        lastMouseX = x;
        lastMouseY = y;
    } else if (button == kRightButton) {
        mouseRightDown = state == kButtonDown;
        lastMouseY = y;
    }
}

bool applyMouseMotion(int x, int y) {
    if (mouseLeftDown) {
        rotationY += static_cast<float>(x - lastMouseX) * kRotationPerPixel;
        rotationX += static_cast<float>(y - lastMouseY) * kRotationPerPixel;
        lastMouseX = x;
        lastMouseY = y;
        return true;
    }
    if (mouseRightDown) {
        zoom += static_cast<float>(y - lastMouseY) * kZoomPerPixel;
        raiseToAtLeast(zoom, kMinZoom);
        lastMouseY = y;
        return true;
    }
    return false;
}
