// The model's GPU side in a real GL context: what setupBuffers uploads and records in the
// vertex array, what render draws, and what the destructor releases.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "gl/gl_context.h"
#include "model/obj_model.h"
#include "obj/obj_parser.h"
#include "shader/shader_program.h"
#include "support/catalogue.h"
#include "support/console_text.h"
#include "support/float_arrays.h"
#include "support/viewer_session.h"

namespace {

testing::Environment* const kGl = testing::AddGlobalTestEnvironment(new GlEnvironment);

using Floats = std::vector<float>;

// A quad and a triangle; the quad's corners name their normals, the triangle's give none.
const std::string kQuadAndTriangle =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 2\n"
    "vn 1 0 0\nvn 0 1 0\nvn 0 0 -1\nvn 0.5 0.5 0\n"
    "f 1//1 2//2 3//3 4//4\n"
    "f 2 5 3\n";
const Floats kQuadAndTrianglePositions = {0, 0, 0, 1, 0, 0, 1, 1, 0,  0, 0, 0, 1, 1, 0, 0, 1, 0,
                                          1, 0, 0, 2, 2, 2, 1, 1, 0};
const Floats kQuadAndTriangleNormals = {1, 0, 0, 0, 1, 0, 0, 0, -1,  1, 0, 0, 0, 0, -1, 0.5f, 0.5f, 0,
                                        0, 0, 1, 0, 0, 1, 0, 0, 1};

Floats bufferContents(GLuint buffer) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    GLint bytes = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    Floats data(static_cast<size_t>(bytes) / sizeof(float));
    if (bytes > 0) glGetBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data.data());
    return data;
}

GLint bufferUsage(GLuint buffer) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    GLint usage = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    return usage;
}

GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

class MeshBuffers : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_GL_CONTEXT();
        StreamCapture err(std::cerr);
        program_ = createShaderProgram(std::string(SHADER_DIR) + "/" + kSharedVertexFile,
                                       std::string(SHADER_DIR) + "/" + kPhongFragmentFile);
        ASSERT_NE(program_, 0u) << err.text();
        glUseProgram(program_);
    }

    // Loads OBJ text into `model`, keeping its report off the test's output.
    void load(OBJModel& model, const std::string& obj) {
        dir_.write("model.obj", obj);
        StreamCapture out(std::cout);
        ASSERT_TRUE(model.loadOBJ(dir_.file("model.obj")));
    }

    // The number of triangles the pipeline received while render() ran.
    GLuint trianglesRendered(OBJModel& model) {
        GLuint query = 0, primitives = 0;
        glGenQueries(1, &query);
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        model.render();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
        glDeleteQueries(1, &query);
        return primitives;
    }

    TempDir dir_;
    GLuint program_ = 0;
};

TEST_F(MeshBuffers, buffersHoldTheFlattenedTrianglesForStaticDrawing) {
    OBJModel model;
    load(model, kQuadAndTriangle);
    ASSERT_EQ(model.vertexData, kQuadAndTrianglePositions);
    ASSERT_EQ(model.normalData, kQuadAndTriangleNormals);
    ASSERT_NE(model.vbo, model.nbo);
    EXPECT_EQ(bufferContents(model.vbo), model.vertexData);
    EXPECT_EQ(bufferContents(model.nbo), model.normalData);
    EXPECT_EQ(bufferUsage(model.vbo), GL_STATIC_DRAW);
    EXPECT_EQ(bufferUsage(model.nbo), GL_STATIC_DRAW);
}

TEST_F(MeshBuffers, vertexArrayFeedsPositionsAtZeroAndNormalsAtOne) {
    OBJModel model;
    load(model, kQuadAndTriangle);
    // What setupBuffers leaves behind: no vertex array bound, the array buffer on the normals.
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(model.nbo));
    // The attributes are enabled in the model's vertex array only, not in the default one.
    for (GLuint location : {0u, 1u}) {
        GLint enabled = -1;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, GL_FALSE) << "location " << location << " enabled outside the model's array";
    }

    glBindVertexArray(model.vao);
    const GLuint buffers[2] = {model.vbo, model.nbo};
    for (GLuint location : {0u, 1u}) {
        SCOPED_TRACE("location " + std::to_string(location));
        auto attrib = [&](GLenum name) {
            GLint value = -1;
            glGetVertexAttribiv(location, name, &value);
            return value;
        };
        EXPECT_EQ(attrib(GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
        EXPECT_EQ(attrib(GL_VERTEX_ATTRIB_ARRAY_SIZE), 3);
        EXPECT_EQ(attrib(GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_FLOAT);
        EXPECT_EQ(attrib(GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_FALSE);
        EXPECT_EQ(attrib(GL_VERTEX_ATTRIB_ARRAY_STRIDE), 12);
        EXPECT_EQ(attrib(GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[location]));
        void* offset = reinterpret_cast<void*>(1);
        glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
        EXPECT_EQ(offset, nullptr);
    }
    GLint unused = -1;
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &unused);
    EXPECT_EQ(unused, GL_FALSE);
    glBindVertexArray(0);
}

TEST_F(MeshBuffers, renderDrawsEveryTriangleAndUnbindsItsArray) {
    OBJModel model;
    load(model, kQuadAndTriangle);
    EXPECT_EQ(trianglesRendered(model), 3u);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(program_));
}

TEST_F(MeshBuffers, modelWithoutTrianglesGetsEmptyBuffersAndDrawsNothing) {
    const struct {
        const char* name;
        const char* obj;
    } cases[] = {{"empty file", ""},
                 {"positions without faces", "v 0 0 0\nv 1 0 0\nv 0 1 0\n"},
                 {"faces of two corners", "v 0 0 0\nv 1 0 0\nf 1 2\nf 2\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OBJModel model;
        load(model, c.obj);
        EXPECT_NE(model.vao, 0u);
        EXPECT_EQ(glIsBuffer(model.vbo), GL_TRUE);
        EXPECT_EQ(glIsBuffer(model.nbo), GL_TRUE);
        EXPECT_EQ(bufferContents(model.vbo), Floats{});
        EXPECT_EQ(bufferContents(model.nbo), Floats{});
        // It still draws, with a count of 0: its own array is bound and then unbound.
        GLuint bystander = 0;
        glGenVertexArrays(1, &bystander);
        glBindVertexArray(bystander);
        EXPECT_EQ(trianglesRendered(model), 0u);
        EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), 0);
        glDeleteVertexArrays(1, &bystander);
    }
}

TEST_F(MeshBuffers, renderWithoutALoadedUploadedModelTouchesNoGlState) {
    GLuint bystander = 0;
    glGenVertexArrays(1, &bystander);

    OBJModel uploadedNotLoaded;  // buffers made, but no file was ever parsed
    uploadedNotLoaded.vertices = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)};
    uploadedNotLoaded.faces.emplace_back();
    uploadedNotLoaded.faces.back().vertexIndices = {0, 1, 2};
    uploadedNotLoaded.setupBuffers();
    ASSERT_NE(uploadedNotLoaded.vao, 0u);
    ASSERT_FALSE(uploadedNotLoaded.loaded);

    OBJModel loadedNotUploaded;
    loadedNotUploaded.loaded = true;

    for (OBJModel* model : {&uploadedNotLoaded, &loadedNotUploaded}) {
        SCOPED_TRACE(model == &uploadedNotLoaded ? "not loaded" : "no vertex array");
        // A render that bound and unbound its own array would leave no array bound.
        glBindVertexArray(bystander);
        EXPECT_EQ(trianglesRendered(*model), 0u);
        EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(bystander));
    }
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &bystander);
}

TEST_F(MeshBuffers, destroyingTheModelDeletesItsVertexArrayAndBuffers) {
    auto model = std::make_unique<OBJModel>();
    load(*model, kQuadAndTriangle);
    const GLuint vao = model->vao, vbo = model->vbo, nbo = model->nbo;
    ASSERT_EQ(glIsVertexArray(vao), GL_TRUE);
    ASSERT_EQ(glIsBuffer(vbo), GL_TRUE);
    ASSERT_EQ(glIsBuffer(nbo), GL_TRUE);
    model.reset();
    EXPECT_EQ(glIsVertexArray(vao), GL_FALSE);
    EXPECT_EQ(glIsBuffer(vbo), GL_FALSE);
    EXPECT_EQ(glIsBuffer(nbo), GL_FALSE);
}

// A corner whose position index points nowhere takes its whole triangle out, so positions
// and normals stay paired corner by corner and every triangle drawn is one of the file.
struct DroppedCorner {
    const char* name;
    const char* faces;  // added to four positions and four normals
    Floats positions, normals;
};

class TriangleWithBadCorner : public MeshBuffers, public testing::WithParamInterface<DroppedCorner> {};

std::ostream& operator<<(std::ostream& os, const DroppedCorner& c) { return os << c.name; }

TEST_P(TriangleWithBadCorner, isLeftOutWholeAndTheRestOfTheFaceStays) {
    const DroppedCorner& c = GetParam();
    OBJModel model;
    load(model, std::string("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                            "vn 1 0 0\nvn 0 1 0\nvn 0 0 -1\nvn 0.5 0.5 0\n") +
                    c.faces);
    EXPECT_EQ(model.vertexData, c.positions);
    EXPECT_EQ(model.normalData, c.normals);
    EXPECT_EQ(bufferContents(model.vbo), c.positions);
    EXPECT_EQ(bufferContents(model.nbo), c.normals);
    EXPECT_EQ(trianglesRendered(model), c.positions.size() / 9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriangleWithBadCorner,
    testing::Values(
        // Fan (1,2,9) and (1,9,3) go; (1,3,4) stays with the normals of corners 0, 3 and 4.
        DroppedCorner{"indexPastTheEnd", "f 1//1 2//2 9//2 3//3 4//4\n",
                      {0, 0, 0, 1, 1, 0, 0, 1, 0},
                      {1, 0, 0, 0, 0, -1, 0.5f, 0.5f, 0}},
        // Index 0 names no position: (1,0,2) goes, (1,2,3) stays; the next face is untouched.
        DroppedCorner{"indexZero", "f 1 0 2 3\nf 2 3 4\n",
                      {0, 0, 0, 1, 0, 0, 1, 1, 0,  1, 0, 0, 1, 1, 0, 0, 1, 0},
                      {0, 0, 1, 0, 0, 1, 0, 0, 1,  0, 0, 1, 0, 0, 1, 0, 0, 1}},
        // A first corner before the start of the list is in every triangle of its face.
        DroppedCorner{"firstCornerBeforeTheStart", "f 1//1 2//2 3//3\nf -9 1 2 3\n",
                      {0, 0, 0, 1, 0, 0, 1, 1, 0},
                      {1, 0, 0, 0, 1, 0, 0, 0, -1}},
        DroppedCorner{"everyTriangleBad", "f 7 8 9\n", {}, {}}),
    [](const testing::TestParamInfo<DroppedCorner>& param) { return std::string(param.param.name); });

// The current size of this process's address space.
size_t addressSpaceBytes() { return procStatusKiB("self", "VmSize") * 1024; }

// A driver that cannot take the arrays reports GL_OUT_OF_MEMORY, which the upload must hear:
// here the address space is capped below what the driver's copies need.
TEST_F(MeshBuffers, uploadThatGraphicsMemoryCannotTakeFailsAndLeavesNoGlObjects) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own mappings do not work under an address-space limit";
#endif
    constexpr size_t kFloats = size_t(64) << 20;  // 256 MB an array
    OBJModel big;
    big.loaded = true;
    big.vertexData.assign(kFloats, 1.0f);
    big.normalData.assign(kFloats, 0.5f);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
    rlimit capped = saved;
    capped.rlim_cur = addressSpaceBytes() + (kFloats * sizeof(float)) / 2;
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &capped), 0);
    StreamCapture out(std::cout);
    const bool uploaded = big.uploadTriangles();
    ::setrlimit(RLIMIT_AS, &saved);
    EXPECT_FALSE(uploaded);
    EXPECT_EQ(out.text(), console::noGraphicsMemory("0x0505"));
    EXPECT_EQ(big.vao, 0u);
    EXPECT_EQ(big.vbo, 0u);
    EXPECT_EQ(big.nbo, 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A failed load releases what it built: the memory of every list and array goes back, which
// clearing them would keep.
TEST(ModelRelease, givesBackTheMemoryOfEveryListAndArray) {
    OBJModel built;
    built.loaded = true;
    built.vertices.assign(1000, Vec3(1.0f, 2.0f, 3.0f));
    built.normals.assign(1000, Vec3(0.0f, 0.0f, 1.0f));
    built.texCoords.assign(1000, Vec3(0.5f, 0.5f, 0.0f));
    built.faces.resize(1000);
    built.vertexData.assign(9000, 1.0f);
    built.normalData.assign(9000, 0.5f);
    built.release();
    EXPECT_FALSE(built.loaded);
    obj::forEachList(built, [](const auto& list) { EXPECT_EQ(list.capacity(), 0u); });
    EXPECT_EQ(built.vertexData.capacity(), 0u);
    EXPECT_EQ(built.normalData.capacity(), 0u);
}

}  // namespace
