// GL start-up and the shader catalogue.
#include "shader/shader_catalogue.h"

#include <cstdlib>
#include <iostream>
#include <new>

#include "shader/shader_program.h"
#include "shader/shader_table.h"

namespace {

constexpr GLfloat kClearColor[4] = {0.1f, 0.1f, 0.15f, 1.0f};

void startGlew() {
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    if (result != GLEW_OK) {
        std::cerr << "Ошибка инициализации GLEW: "
                  << reinterpret_cast<const char*>(glewGetErrorString(result)) << std::endl;
        std::exit(1);
    }
}

// Builds each entry in order, keeping those that build; an entry that runs out of memory on the
// way says so and ends start-up like the other start-up failures, instead of an abort.
template <typename Catalogue>
void buildPrograms(const Catalogue& catalogue) {
    try {
        for (const auto& entry : catalogue) {
            const GLuint program = createShaderProgram(entry.vertexPath, entry.fragmentPath);
            if (program != 0) {
                shaderPrograms.push_back(program);
                shaderNames.push_back(entry.name);
                std::cout << "✓ Загружен: " << entry.name << std::endl;
            } else {
                std::cout << "✗ Ошибка: " << entry.name << std::endl;
            }
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "Недостаточно памяти для загрузки шейдеров" << std::endl;
        std::exit(1);
    }
}

}  // namespace

void init() {
    startGlew();
    glEnable(GL_DEPTH_TEST);
    glClearColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);

    buildPrograms(kShaderCatalogue);
    if (shaderPrograms.empty()) {
        std::cerr << "Не удалось загрузить ни один шейдер!" << std::endl;
        std::exit(1);
    }
    std::cout << "\nДоступно шейдеров: " << shaderPrograms.size() << std::endl;
}
