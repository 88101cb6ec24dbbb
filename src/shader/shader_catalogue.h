// The shader catalogue: GL start-up and the programs the viewer can draw with.
#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

// The programs that built, in catalogue order and without gaps, and their display names:
// entry i of shaderNames names entry i of shaderPrograms. Filled by init, never changed after.
extern std::vector<GLuint> shaderPrograms;
extern std::vector<std::string> shaderNames;

// Starts GLEW, enables the depth test, sets the clear colour and builds every entry of
// kShaderCatalogue (shader/shader_table.h), printing "✓ Загружен: <name>" or "✗ Ошибка: <name>"
// for each and then the number built.
// Needs the window's GL context current. Ends the process with exit code 1 when GLEW fails
// or no entry builds; on return shaderPrograms holds at least one program and at most one
// for each catalogue entry.
void init();
