// obj_viewer_shader: opens one OBJ model in a window and draws it with the shader catalogue.
#include <GL/glew.h>
#include <GL/freeglut.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/controls.h"
#include "app/input.h"
#include "app/interaction_state.h"
#include "app/standard_descriptors.h"
#include "load/memory_advice.h"
#include "model/obj_model.h"
#include "render/frame.h"
#include "render/frame_matrices.h"
#include "shader/shader_catalogue.h"

namespace {

constexpr const char* kWindowTitle = "OBJ Viewer с шейдерами - Используйте мышь для вращения";

// A typed path longer than the system takes cannot name a file; reading stops past that length,
// so that an endless line (standard input from /dev/zero) neither hangs the viewer nor fills its
// memory. Shorter lines are taken whole, blanks included.
constexpr size_t kMaxPathBytes = PATH_MAX;

std::string readPathLine() {
    std::string path;
    for (int c; path.size() <= kMaxPathBytes && (c = std::cin.get()) != EOF && c != '\n';)
        path.push_back(static_cast<char>(c));
    return path;
}

// The model path: the first argument, or one line typed at the prompt.
std::string modelPath(int argc, char** argv) {
    if (argc > 1) return argv[1];
    std::cout << "Введите путь к OBJ файлу: ";
    return readPathLine();
}

}  // namespace

int main(int argc, char** argv) {
    holdClosedStandardDescriptors(O_RDWR);
    shareAllocatorArenas();
    const std::string path = modelPath(argc, argv);

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(kStartWindowWidth, kStartWindowHeight);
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
