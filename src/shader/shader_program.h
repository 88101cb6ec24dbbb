// Building one GL program from a vertex shader file and a fragment shader file.
//
// All three functions need a current GL context with the entry points loaded. They print
// nothing on success and report each failure on standard error.
#pragma once

#include <GL/glew.h>

#include <string>

// The whole file at path, byte for byte. Empty when the file cannot be opened or read (a
// directory, a read error part way; reported as "Не удалось открыть файл шейдера: <path>") or
// holds no bytes (not reported).
std::string loadShaderSource(const std::string& path);

// Compiles one stage (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER). GL reads the source up to its
// first NUL byte. Returns the shader id, or 0 after printing "Ошибка компиляции шейдера:" and
// at most 511 characters of GL's log; the failed shader is deleted.
GLuint compileShader(GLenum stage, const std::string& source);

// Reads both files (always both), compiles both stages (always both) and links them. Returns
// the program id, with the two shader objects deleted, or 0 when a file is missing or empty,
// a stage does not compile, or the link fails ("Ошибка линковки шейдерной программы:" and the
// log). A failed attempt deletes every GL object it made.
GLuint createShaderProgram(const std::string& vertexPath, const std::string& fragmentPath);
