// OBJModel: loading, the upload of the triangle arrays, drawing and release of the GL objects.
#include "model/obj_model.h"

#include <cstdio>
#include <iostream>
#include <new>

#include "load/memory_advice.h"
#include "load/load_workers.h"
#include "obj/obj_parser.h"
#include "model/triangulate.h"

namespace {

constexpr GLuint kPositionLocation = 0;
constexpr GLuint kNormalLocation = 1;
constexpr GLint kComponents = 3;
constexpr GLsizei kStride = kComponents * sizeof(float);

// The attribute pointer records whichever buffer is bound to GL_ARRAY_BUFFER at that moment, and
// records it in the bound vertex array, so the caller binds vao first and the buffer is bound here
// before the pointer is set.
void uploadAttribute(GLuint buffer, const FloatArray& data, GLuint location) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)),
                 data.empty() ? nullptr : data.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(location, kComponents, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glEnableVertexAttribArray(location);
}

}  // namespace

OBJModel::~OBJModel() {
    deleteGlObjects();
    // The lists go in reverse order of declaration: normalData first, vertices last.
}

// Zeroing the names makes a repeated call do nothing, so the destructor may follow a failed upload
// that has already deleted them.
void OBJModel::deleteGlObjects() {
    if (vao != 0) glDeleteVertexArrays(1, &vao);
    if (vbo != 0) glDeleteBuffers(1, &vbo);
    if (nbo != 0) glDeleteBuffers(1, &nbo);
    vao = vbo = nbo = 0;
}

bool OBJModel::loadOBJ(const std::string& path) {
    ObjReadStatus status = ObjReadStatus::ok;
    // The one place that hears of exhausted memory: anywhere in the parse, the triangulation or
    // the flattening, it ends the load with a line of its own instead of an abort.
    try {
        status = parseObjFile(path, *this);
        if (status == ObjReadStatus::ok) {
            // Set before the triangulation, which may still throw; release() in the handler then
            // takes it back.
            loaded = true;
            triangulateFaces(vertices, normals, faces, vertexData, normalData, usableCores());
        }
    } catch (const std::bad_alloc&) {
        release();
        std::cout << "Недостаточно памяти для загрузки модели '" << path << "'" << std::endl;
        return false;
    }
    if (status != ObjReadStatus::ok) {
        std::cout << "Модель '" << path << "' не найдена!" << std::endl;
        return false;
    }
    std::cout << "Модель загружена успешно!" << std::endl;
    std::cout << "Вершин: " << vertices.size() << std::endl;
    std::cout << "Граней: " << faces.size() << std::endl;
    if (uploadTriangles()) return true;
    // The failed upload has already deleted its GL objects, so only the lists, the arrays and the
    // loaded flag are left to undo.
    release();
    return false;
}

// Leaves loaded as it was, and render() draws nothing while that is false.
bool OBJModel::setupBuffers() {
    triangulateFaces(vertices, normals, faces, vertexData, normalData, usableCores());
    return uploadTriangles();
}

bool OBJModel::uploadTriangles() {
    letLargeBlocksBeReused();
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &nbo);
    glBindVertexArray(vao);
    {
        // The block keeps room alive across both uploads and ends it before the errors are read.
        const UploadRoom room((vertexData.size() + normalData.size()) * sizeof(float));
        uploadAttribute(vbo, vertexData, kPositionLocation);
        uploadAttribute(nbo, normalData, kNormalLocation);
    }
    glBindVertexArray(0);
    GLenum firstError = GL_NO_ERROR;
    // glGetError clears one recorded error per call, hence the loop. An error still pending from
    // earlier GL calls is read here too and counts as a failed upload.
    for (GLenum error; (error = glGetError()) != GL_NO_ERROR;)
        if (firstError == GL_NO_ERROR) firstError = error;
    if (firstError == GL_NO_ERROR) return true;
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", firstError);
    std::cout << "Модель не помещается в графическую память (ошибка OpenGL " << code << ")"
              << std::endl;
    deleteGlObjects();
    return false;
}

// Touches no GL object, so it needs no context; render() stops at the cleared flag even if vao
// still exists.
void OBJModel::release() {
    loaded = false;
    obj::forEachList(*this, [](auto& list) { releaseMemory(list); });
    releaseMemory(vertexData);
    releaseMemory(normalData);
}

void OBJModel::render() {
    if (!loaded || vao == 0) return;
    glBindVertexArray(vao);
    // The count is in corners, not floats: two triangles hold 18 floats, which gives 6.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertexData.size() / kComponents));
    glBindVertexArray(0);
}
