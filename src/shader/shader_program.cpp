// Shader files to compiled stages to one linked program.
#include "shader/shader_program.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

constexpr GLsizei kInfoLogSize = 512;

}  // namespace

std::string loadShaderSource(const std::string& path) {
    std::ifstream file(path, std::ios::in);
    std::stringstream contents;
    if (file.is_open() && file.peek() != std::ifstream::traits_type::eof()) contents << file.rdbuf();
    // A directory opens like a file and fails only when read: the peek tells it from an empty
    // file. Once a byte has been seen the insertion copies at least that one, so its failure
    // means a read error part way. Both are reported like a file that cannot be opened.
    if (!file.is_open() || file.bad() || contents.fail()) {
        std::cerr << "Не удалось открыть файл шейдера: " << path << std::endl;
        return std::string();
    }
    return contents.str();
}

GLuint compileShader(GLenum stage, const std::string& source) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != 0) return shader;
    char log[kInfoLogSize] = {};
    glGetShaderInfoLog(shader, kInfoLogSize, nullptr, log);
    std::cerr << "Ошибка компиляции шейдера:\n" << log << std::endl;
    glDeleteShader(shader);
    return 0;
}

GLuint createShaderProgram(const std::string& vertexPath, const std::string& fragmentPath) {
    const std::string vertexSource = loadShaderSource(vertexPath);
    const std::string fragmentSource = loadShaderSource(fragmentPath);
    if (vertexSource.empty() || fragmentSource.empty()) return 0;
    const GLuint vertexShader = compileShader(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragmentShader = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (vertexShader == 0 || fragmentShader == 0) {
        if (vertexShader != 0) glDeleteShader(vertexShader);
        if (fragmentShader != 0) glDeleteShader(fragmentShader);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 0) {
        char log[kInfoLogSize] = {};
        glGetProgramInfoLog(program, kInfoLogSize, nullptr, log);
        std::cerr << "Ошибка линковки шейдерной программы:\n" << log << std::endl;
        glDeleteProgram(program);
        glDeleteShader(vertexShader);
        glDeleteShader(fragmentShader);
        return 0;
    }
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    return program;
}
