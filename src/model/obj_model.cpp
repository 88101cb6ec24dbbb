// OBJModel: loading, the upload of the triangle arrays, drawing and release of the GL objects.
#include "model/obj_model.h"

#include <iostream>

#include "model/fresh_memory.h"
#include "model/obj_parser.h"
#include "model/triangulate.h"

namespace {

constexpr GLuint kPositionLocation = 0;
constexpr GLuint kNormalLocation = 1;
constexpr GLint kComponents = 3;
constexpr GLsizei kStride = kComponents * sizeof(float);

void uploadAttribute(GLuint buffer, const std::vector<float>& data, GLuint location) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)),
                 data.empty() ? nullptr : data.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(location, kComponents, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glEnableVertexAttribArray(location);
}

}  // namespace

OBJModel::~OBJModel() {
    if (vao != 0) glDeleteVertexArrays(1, &vao);
    if (vbo != 0) glDeleteBuffers(1, &vbo);
    if (nbo != 0) glDeleteBuffers(1, &nbo);
    // The lists go in reverse order of declaration: normalData first, vertices last.
}

bool OBJModel::loadOBJ(const std::string& path) {
    const ObjReadStatus status = parseObjFile(path, ObjLists{vertices, normals, texCoords, faces});
    if (status != ObjReadStatus::ok) {
        std::cout << "Модель '" << path << "' не найдена!" << std::endl;
        return false;
    }
    loaded = true;
    std::cout << "Модель загружена успешно!" << std::endl;
    std::cout << "Вершин: " << vertices.size() << std::endl;
    std::cout << "Граней: " << faces.size() << std::endl;
    setupBuffers();
    return true;
}

void OBJModel::setupBuffers() {
    triangulateFaces(vertices, normals, faces, vertexData, normalData);
    letLargeBlocksBeReused();
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &nbo);
    glBindVertexArray(vao);
    {
        const HugePageRoom room((vertexData.size() + normalData.size()) * sizeof(float));
        uploadAttribute(vbo, vertexData, kPositionLocation);
        uploadAttribute(nbo, normalData, kNormalLocation);
    }
    glBindVertexArray(0);
}

void OBJModel::render() {
    if (!loaded || vao == 0) return;
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertexData.size() / kComponents));
    glBindVertexArray(0);
}
