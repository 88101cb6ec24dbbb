// obj_viewer_shader: opens one OBJ model in a window and draws it with the shader catalogue.
#include <GL/glew.h>
#include <GL/freeglut.h>

#include <iostream>
#include <string>

#include "app/input.h"
#include "app/interaction_state.h"
#include "model/obj_model.h"
#include "render/frame.h"
#include "shader/shader_catalogue.h"

namespace {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr const char* kWindowTitle = "OBJ Viewer с шейдерами - Используйте мышь для вращения";

constexpr const char* kHelpLines[] = {
    "\n=== УПРАВЛЕНИЕ ===",
    "Мышь:",
    "  - Левая кнопка: вращение модели",
    "  - Правая кнопка: приближение/отдаление",
    "\nШейдеры:",
    "  - 1: Phong (классическое освещение)",
    "  - 2: Toon (мультяшный)",
    "  - 3: Normal (нормали)",
    "  - 4: Wireframe",
    "  - 5: Sky (небо)",
    "\nПараметры неба (шейдер Sky):",
    "  - h/H: уменьшить/увеличить высоту",
    "  - e/E: уменьшить/увеличить угол солнца",
    "  - i/I: уменьшить/увеличить интенсивность",
    "  - P: вывести цвет неба в консоль",
    "\nПрочее:",
    "  - W: каркасный режим",
    "  - ESC: выход",
};

// The model path: the first argument, or one line typed at the prompt (kept whole).
std::string modelPath(int argc, char** argv) {
    std::string path;
    if (argc > 1) {
        path = argv[1];
    } else {
        std::cout << "Введите путь к OBJ файлу: ";
        std::getline(std::cin, path);
    }
    return path;
}

void printHelp() {
    for (const char* line : kHelpLines) std::cout << line << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = modelPath(argc, argv);

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(kWindowWidth, kWindowHeight);
    glutCreateWindow(kWindowTitle);

    init();
    if (!model.loadOBJ(path)) {
        std::cout << "Не удалось загрузить модель." << std::endl;
        return 1;
    }

    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMouseFunc(mouse);
    glutMotionFunc(mouseMotion);
    glutKeyboardFunc(keyboard);

    printHelp();
    std::cout << "\nТекущий шейдер: " << shaderNames[currentShader] << std::endl;
    glutMainLoop();
    return 0;
}
