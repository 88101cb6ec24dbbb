// OBJModel: one OBJ file in memory, with its triangle arrays and the GL objects that draw them.
#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

#include "model/face.h"
#include "model/vec3.h"

class OBJModel {
public:
    std::vector<Vec3> vertices;   // positions from v lines, in file order
    std::vector<Vec3> normals;    // normals from vn lines, in file order
    std::vector<Vec3> texCoords;  // (u, v, 0) from vt lines; parsed, never drawn
    std::vector<Face> faces;      // faces from f lines, in file order
    bool loaded = false;          // true once a parse has finished; never false again
    GLuint vao = 0;               // vertex array: position at location 0, normal at location 1
    GLuint vbo = 0;               // buffer holding a copy of vertexData
    GLuint nbo = 0;               // buffer holding a copy of normalData
    std::vector<float> vertexData;  // triangle positions, 3 floats a corner, drawing order
    std::vector<float> normalData;  // triangle normals, 3 floats a corner, same order

    // The empty model. Makes no GL call, so it may be built before any context exists.
    OBJModel() = default;
    OBJModel(const OBJModel&) = delete;
    OBJModel& operator=(const OBJModel&) = delete;

    // Deletes the vertex array and both buffers if setupBuffers made them; no GL call otherwise.
    ~OBJModel();

    // Reads the OBJ file at path (relative to the working directory), appending to the lists,
    // and prints "Модель загружена успешно!" with the vertex and face counts. Then calls
    // setupBuffers, so the GL context must be current. Returns false, printing
    // "Модель '<path>' не найдена!", when the file cannot be opened or read; the model is
    // then unchanged.
    bool loadOBJ(const std::string& path);

    // Triangulates and flattens the faces into vertexData and normalData and uploads both to
    // new buffers recorded in a new vertex array. Leaves no vertex array bound and the array
    // buffer binding on nbo.
    void setupBuffers();

    // Draws the triangles with whatever program is current; makes no GL call when the model
    // is not loaded or has no vertex array.
    void render();
};

// The one model of the process, built empty before main and loaded once by it.
extern OBJModel model;
