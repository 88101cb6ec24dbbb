// OBJModel: one OBJ file in memory, with its triangle arrays and the GL objects that draw them.
#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

#include "load/float_array.h"
#include "obj/face.h"
#include "obj/obj_lists.h"
#include "obj/vec3.h"

// The lists a parse fills (vertices, normals, texCoords, faces) are the public fields that
// ObjListHolder (obj/obj_lists.h) names and explains.
class OBJModel : public ObjListHolder<Face> {
public:
    bool loaded = false;          // true once a parse has finished, until release()
    GLuint vao = 0;               // vertex array: position at location 0, normal at location 1
    GLuint vbo = 0;               // buffer holding a copy of vertexData
    GLuint nbo = 0;               // buffer holding a copy of normalData
    FloatArray vertexData;        // triangle positions, 3 floats a corner, drawing order
    FloatArray normalData;        // triangle normals, 3 floats a corner, same order

    // The empty model. Makes no GL call, so it may be built before any context exists.
    OBJModel() = default;
    OBJModel(const OBJModel&) = delete;
    OBJModel& operator=(const OBJModel&) = delete;

    // Deletes the vertex array and both buffers if an upload made them; no GL call otherwise.
    ~OBJModel();

    // Reads the OBJ file at path (relative to the working directory), appending to the lists,
    // cuts its faces into triangles and prints "Модель загружена успешно!" with the vertex and
    // face counts; then uploads the triangles, so the GL context must be current. Returns true
    // when all of that succeeded. Returns false, having printed one line, when the file cannot
    // be opened or read ("Модель '<path>' не найдена!"), when memory runs out on the way
    // ("Недостаточно памяти для загрузки модели '<path>'", before any report), or when the
    // graphics memory cannot take the triangles (after the report). After a false result the
    // model holds nothing and no GL object.
    bool loadOBJ(const std::string& path);

    // Triangulates and flattens the faces into vertexData and normalData, appending to them,
    // then uploads both to new buffers recorded in a new vertex array, leaving no vertex array
    // bound and the array buffer binding on nbo. Meant to run once: a second call makes a second
    // set of GL objects and forgets the first. Returns what uploadTriangles returns; the
    // triangulation throws std::bad_alloc when memory runs out. loadOBJ takes the same two steps
    // itself, with its report between them, so that a load that runs out of memory while it
    // triangulates prints no report; this call is for lists filled some other way.
    bool setupBuffers();

    // The upload alone, of the arrays as they are. Then asks GL once for its errors: on any
    // (GL_OUT_OF_MEMORY above all) prints that the model does not fit into graphics memory,
    // deletes the vertex array and both buffers and returns false.
    bool uploadTriangles();

    // Draws the triangles with whatever program is current; makes no GL call when the model
    // is not loaded or has no vertex array.
    void render();

    // Frees the lists and the triangle arrays and forgets the load.
    void release();

    // Deletes the vertex array and the buffers that exist, and forgets their names.
    void deleteGlObjects();
};

// The one model of the process, built empty before main and loaded once by it.
extern OBJModel model;
