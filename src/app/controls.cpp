// Keys, buttons and drags turned into changes of the interaction state. The key table binds
// each key to its effect and holds the help text beside the bindings it describes.
#include "app/controls.h"

#include <iostream>
#include <limits>

#include "app/interaction_state.h"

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

// One row of the key table: a key, what it does, and the help line it adds, in the order the
// help text lists them. A row without an effect is a help line alone (a heading, a mouse
// button); a row without a help line is described by the line of the row before it.
struct KeyRow {
    unsigned char key;
    KeyOutcome (*effect)(unsigned char key, size_t programCount);
    const char* help;
};

constexpr KeyRow kKeyTable[] = {
    {0, nullptr, "\n=== УПРАВЛЕНИЕ ==="},
    {0, nullptr, "Мышь:"},
    {0, nullptr, "  - Левая кнопка: вращение модели"},
    {0, nullptr, "  - Правая кнопка: приближение/отдаление"},
    {0, nullptr, "\nШейдеры:"},
    {'1', selectProgram, "  - 1: Phong (классическое освещение)"},
    {'2', selectProgram, "  - 2: Toon (мультяшный)"},
    {'3', selectProgram, "  - 3: Normal (нормали)"},
    {'4', selectProgram, "  - 4: Wireframe"},
    {'5', selectProgram, "  - 5: Sky (небо)"},
    {0, nullptr, "\nПараметры неба (шейдер Sky):"},
    {'h', [](auto, auto) { return lowerSky(skyHeight, kHeightStep); },
     "  - h/H: уменьшить/увеличить высоту"},
    {'H', [](auto, auto) { return raiseSky(skyHeight, kHeightStep); }, nullptr},
    {'e', [](auto, auto) { return lowerSky(sunElevation, kElevationStep); },
     "  - e/E: уменьшить/увеличить угол солнца"},
    {'E', [](auto, auto) { return raiseSky(sunElevation, kElevationStep); }, nullptr},
    {'i', [](auto, auto) { return lowerSky(sunIntensity, kIntensityStep); },
     "  - i/I: уменьшить/увеличить интенсивность"},
    {'I', [](auto, auto) { return raiseSky(sunIntensity, kIntensityStep, kMaxSunIntensity); }, nullptr},
    {'P', previewSky, "  - P: вывести цвет неба в консоль"},
    {'p', previewSky, nullptr},
    {0, nullptr, "\nПрочее:"},
    {'W', toggleWireframe, "  - W: каркасный режим"},
    {'w', toggleWireframe, nullptr},
    {kEscape, quit, "  - ESC: выход"},
};

}  // namespace

KeyOutcome applyKey(unsigned char key, size_t programCount) {
    for (const KeyRow& row : kKeyTable)
        if (row.effect && row.key == key) return row.effect(key, programCount);
    return KeyOutcome{};
}

std::string keyLine(const KeyOutcome& outcome, const std::vector<std::string>& shaderNames) {
    if (outcome.shaderSelected) return "Активирован шейдер: " + shaderNames[currentShader];
    if (outcome.wireframeToggled) return std::string("Wireframe: ") + (showWireframe ? "ВКЛ" : "ВЫКЛ");
    return "";
}

void printHelp() {
    for (const KeyRow& row : kKeyTable)
        if (row.help) std::cout << row.help << std::endl;
}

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
