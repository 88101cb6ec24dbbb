// The GL calls the real viewer makes, recorded with apitrace: the mesh upload, what every
// frame sends and draws, and what is released at exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "gl/api_trace.h"
#include "support/catalogue.h"
#include "support/console_text.h"
#include "support/pictures.h"
#include "support/viewer_session.h"

namespace {

// A square facing the camera, every corner with the same slanted normal.
const std::string kSquare =
    "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvn 0 0.6 0.8\n"
    "f 1//1 2//1 3//1 4//1\n";
// The four-cornered face becomes the fan (1,2,3), (1,3,4): six corners of three floats, 18 in all,
// with corners 1 and 3 stored twice.
const std::vector<float> kSquarePositions = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
const std::vector<float> kSquareNormals = {0, 0.6f, 0.8f, 0, 0.6f, 0.8f, 0, 0.6f, 0.8f,
                                           0, 0.6f, 0.8f, 0, 0.6f, 0.8f, 0, 0.6f, 0.8f};

bool apitraceInstalled() {
    // `command -v` is built into the shell, hence the sh -c. A run that yields no exit code counts
    // as not installed.
    const CommandResult r = runCommand({"sh", "-c", "command -v apitrace"});
    return r.exitCode && *r.exitCode == 0;
}

// The calls the program made itself, without the window-system (glX) ones.
std::vector<GlCall> glCalls(const std::vector<GlCall>& all) {
    // rfind with position 0 can only match at the start of the name, so it is a prefix test here
    // and in the functions below.
    std::vector<GlCall> gl;
    for (const GlCall& c : all)
        if (c.name.rfind("glX", 0) != 0) gl.push_back(c);
    return gl;
}

size_t countOf(const std::vector<GlCall>& calls, const std::string& name) {
    size_t n = 0;
    for (const GlCall& c : calls) n += c.name == name ? 1 : 0;
    return n;
}

// One frame: the calls from glClear up to the buffer swap.
using Frame = std::vector<GlCall>;

// Needs the unfiltered calls, because the glXSwapBuffers that ends a frame is a window-system
// call. Each frame starts with its own glClear and leaves the swap out. Calls between a swap and
// the next glClear belong to no frame and are dropped, and a last frame that was never swapped is
// still returned.
std::vector<Frame> framesOf(const std::vector<GlCall>& all) {
    std::vector<Frame> frames;
    Frame* current = nullptr;
    for (const GlCall& c : all) {
        // Growing the vector may move the earlier frames, but the pointer is replaced in the same
        // step, so it does not dangle.
        if (c.name == "glClear") current = &frames.emplace_back();
        if (!current) continue;
        if (c.name == "glXSwapBuffers") current = nullptr;
        else if (c.name.rfind("glX", 0) != 0) current->push_back(c);
    }
    return frames;
}

std::vector<float> floatsOfFile(const std::string& path) {
    // A file that cannot be read gives an empty list, which then fails the caller's comparison
    // with the expected floats.
    const std::string bytes = readFile(path).value_or("");
    std::vector<float> floats(bytes.size() / sizeof(float));
    std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
    return floats;
}

void expectNumbers(const std::string& value, const std::vector<double>& expected, const std::string& what) {
    const std::vector<double> got = numbers(value);
    // A wrong count ends only this helper, before the loop could index past the shorter list; the
    // calling test goes on.
    ASSERT_EQ(got.size(), expected.size()) << what << ": " << value;
    // The margin grows with the expected value but not below 1e-5: 5000 may be off by 0.05, while
    // 0.8 may be off by 0.00001.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-5 * std::max(1.0, std::abs(expected[i]))) << what << "[" << i << "]";
}

// Each test makes its own recording. record fills all_ with the whole trace and gl_ with the same
// calls minus the glX ones, and the tests then only read these two lists.
class CallTrace : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test tries to record
        // without the tool.
        if (!apitraceInstalled()) GTEST_SKIP() << "apitrace is not installed; the GL call trace cannot be recorded";
    }

    // Runs the viewer under apitrace with `args`; once its first frame is on the screen, turns
    // wireframe drawing on (so that the trace holds frames of both polygon modes) and presses
    // ESC. Then dumps the trace, with buffer contents in blob files in the working directory.
    void record(const std::vector<std::string>& args, bool interactive) {
        // The trace goes into the working directory, where the dump below finds it by its bare
        // name.
        viewer_.start(args, "", {"apitrace", "trace", "-o", viewer_.workDir().file("viewer.trace")});
        // An interactive run has to be ended by a key and must exit with 0. The other kind must
        // end by itself with 1, so nothing waits for a window.
        if (interactive) {
            ASSERT_TRUE(viewer_.waitUntilReady()) << viewer_.process().out() << viewer_.process().err();
            auto filled = viewer_.waitForPicture(middleShowsModel);
            ASSERT_TRUE(filled) << "no frame showing the model was drawn";
            ASSERT_TRUE(viewer_.keyAndWaitFor("w", console::kWireframeOn));
            // The console line alone does not prove that anything was drawn in the new mode.
            // Waiting for a changed picture puts a wireframe frame into the trace before ESC ends
            // the run.
            ASSERT_TRUE(viewer_.waitForPicture([&](const Image& now) { return differingPixels(now, *filled) > 0; }));
            ASSERT_TRUE(viewer_.key("Escape"));
            ASSERT_EQ(viewer_.waitForExit(), 0) << viewer_.process().err();
        } else {
            // A viewer still running at the timeout yields no exit code, which differs from 1 and
            // fails here as well.
            ASSERT_EQ(viewer_.waitForExit(), 1) << viewer_.process().err();
        }
        ProcessOptions dump;
        // No colour codes and one line per call keep the text plain for parseDump. The dump starts
        // after the viewer has exited, so the trace is finished by then.
        dump.args = {"apitrace", "dump", "--blobs", "--color=never", "--multiline=no", "viewer.trace"};
        dump.workDir = viewer_.workDir().path();
        dump.stdinText = "";
        ChildProcess dumper(dump);
        ASSERT_EQ(dumper.wait(kViewerTimeout), 0) << dumper.err();
        all_ = parseDump(dumper.out());
        gl_ = glCalls(all_);
        ASSERT_GT(gl_.size(), 0u) << "nothing was recorded";
    }

    void recordSquare() {
        viewer_.workDir().write("square.obj", kSquare);
        record({"square.obj"}, true);
    }

    ViewerSession viewer_;
    std::vector<GlCall> all_, gl_;
};

TEST_F(CallTrace, meshIsUploadedOnceIntoOneVertexArrayAndTwoStaticBuffers) {
    // A failed ASSERT inside record only returns from record. Without this wrapper the test would
    // go on with an empty or partial recording.
    ASSERT_NO_FATAL_FAILURE(recordSquare());
    size_t start = 0;
    while (start < gl_.size() && gl_[start].name != "glGenVertexArrays") ++start;
    // The upload is 13 calls long. If no glGenVertexArrays exists, start equals the list's size
    // and this fails too, so the slice below stays within the list.
    ASSERT_LE(start + 13, gl_.size()) << "no vertex array was made";
    const std::vector<GlCall> upload(gl_.begin() + start, gl_.begin() + start + 13);
    std::vector<std::string> names;
    for (const GlCall& c : upload) names.push_back(c.name);
    // Comparing the whole sequence first lets the checks below pick calls by fixed index and read
    // the arguments that belong to them.
    ASSERT_EQ(names, (std::vector<std::string>{"glGenVertexArrays", "glGenBuffers", "glGenBuffers",
                                               "glBindVertexArray", "glBindBuffer", "glBufferData",
                                               "glVertexAttribPointer", "glEnableVertexAttribArray",
                                               "glBindBuffer", "glBufferData", "glVertexAttribPointer",
                                               "glEnableVertexAttribArray", "glBindVertexArray"}));
    const long vao = upload[0].integer("arrays"), vbo = upload[1].integer("buffers"),
               nbo = upload[2].integer("buffers");
    EXPECT_EQ(upload[0].integer("n"), 1);
    EXPECT_EQ(upload[1].integer("n"), 1);
    EXPECT_EQ(upload[2].integer("n"), 1);
    EXPECT_NE(vbo, nbo);
    EXPECT_EQ(upload[3].integer("array"), vao);

    // `at` is the index of an attribute's glBindBuffer; its data, pointer and enable calls follow
    // directly. Positions take calls 4 to 7 and normals 8 to 11.
    const struct {
        size_t at;
        long buffer;
        int location;
        const std::vector<float>* data;
    } attributes[] = {{4, vbo, 0, &kSquarePositions}, {8, nbo, 1, &kSquareNormals}};
    for (const auto& a : attributes) {
        SCOPED_TRACE("location " + std::to_string(a.location));
        const GlCall& bind = upload[a.at];
        const GlCall& data = upload[a.at + 1];
        const GlCall& pointer = upload[a.at + 2];
        const GlCall& enable = upload[a.at + 3];
        EXPECT_EQ(bind.arg("target"), "GL_ARRAY_BUFFER");
        EXPECT_EQ(bind.integer("buffer"), a.buffer);
        EXPECT_EQ(data.arg("target"), "GL_ARRAY_BUFFER");
        // 18 floats of 4 bytes make 72 bytes for either buffer.
        EXPECT_EQ(data.integer("size"), static_cast<long>(a.data->size() * sizeof(float)));
        EXPECT_EQ(data.arg("usage"), "GL_STATIC_DRAW");
        const auto blob = blobFile(data.arg("data"));
        ASSERT_TRUE(blob) << data.arg("data");
        EXPECT_EQ(floatsOfFile(viewer_.workDir().file(*blob)), *a.data);
        EXPECT_EQ(pointer.integer("index"), a.location);
        EXPECT_EQ(pointer.integer("size"), 3);
        EXPECT_EQ(pointer.arg("type"), "GL_FLOAT");
        EXPECT_EQ(pointer.arg("normalized"), "GL_FALSE");
        // Three floats of 4 bytes, so the vertices lie packed without gaps. The NULL pointer below
        // is offset 0 into the buffer bound just before.
        EXPECT_EQ(pointer.integer("stride"), 12);
        EXPECT_EQ(pointer.arg("pointer"), "NULL");
        EXPECT_EQ(enable.integer("index"), a.location);
    }
    EXPECT_EQ(upload[12].integer("array"), 0);

    // Counted over the whole recording and not just the slice, so a second upload during a later
    // frame would show up.
    const std::map<std::string, size_t> uploadCalls = {
        {"glGenVertexArrays", 1}, {"glGenBuffers", 2}, {"glBufferData", 2}, {"glVertexAttribPointer", 2}};
    for (const auto& [name, count] : uploadCalls) EXPECT_EQ(countOf(gl_, name), count) << name;
    EXPECT_EQ(countOf(gl_, "glLinkProgram"), std::size(kCatalogue));
    // lastLink is overwritten until the last link remains, while firstClear keeps the first hit.
    // The list's size stands for "no clear yet", which lets a recording without frames pass the
    // order check.
    size_t lastLink = 0, firstClear = gl_.size();
    for (size_t i = 0; i < gl_.size(); ++i) {
        if (gl_[i].name == "glLinkProgram") lastLink = i;
        if (gl_[i].name == "glClear" && firstClear == gl_.size()) firstClear = i;
    }
    EXPECT_GT(start, lastLink) << "the mesh was uploaded before the shader catalogue was built";
    EXPECT_LT(start, firstClear) << "a frame was drawn before the mesh was uploaded";
}

TEST_F(CallTrace, everyFrameSendsTheTenUniformsAndDrawsTheMeshOnce) {
    ASSERT_NO_FATAL_FAILURE(recordSquare());
    // Takes all_, since gl_ has lost the swaps that separate the frames.
    const std::vector<Frame> frames = framesOf(all_);
    ASSERT_GE(frames.size(), 2u) << "a filled and a wireframe frame were drawn";

    long firstProgram = 0;
    // The id is the recorded return value of the first glCreateProgram. No number key is pressed
    // in this recording, so every frame is expected to use that program.
    for (const GlCall& c : gl_)
        if (c.name == "glCreateProgram") {
            firstProgram = std::strtol(c.result.c_str(), nullptr, 10);
            break;
        }
    long vao = 0;
    for (const GlCall& c : gl_)
        if (c.name == "glGenVertexArrays") vao = c.integer("arrays");

    // A 45 degree vertical view of a 4:3 window from 0.1 to 100 units in front of the camera.
    const double f = 1.0 / std::tan(45.0 * M_PI / 360.0), aspect = 4.0 / 3.0, nearZ = 0.1, farZ = 100.0;
    const std::vector<double> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Matrices are listed column by column, so the translation sits in elements 12 to 14. The -5
    // moves the scene away from a camera at z = 5, which matches viewPos below.
    const std::vector<double> view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    // With these planes the depth terms are -100.1 / 99.9, about -1.002, and -20 / 99.9, about
    // -0.2002.
    const std::vector<double> projection = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, -(farZ + nearZ) / (farZ - nearZ),
                                            -1, 0, 0, -2 * farZ * nearZ / (farZ - nearZ), 0};
    // The order of the rows matters: each frame must look up and send the uniforms in exactly this
    // sequence.
    const struct {
        const char* name;
        const char* call;
        std::vector<double> value;
    } uniforms[] = {{"model", "glUniformMatrix4fv", identity},
                    {"view", "glUniformMatrix4fv", view},
                    {"projection", "glUniformMatrix4fv", projection},
                    {"lightPos", "glUniform3fv", {5, 5, 5}},
                    {"viewPos", "glUniform3fv", {0, 0, 5}},
                    {"lightColor", "glUniform3fv", {1, 1, 1}},
                    {"objectColor", "glUniform3fv", {0.8, 0.8, 0.8}},
                    {"height", "glUniform1f", {5000}},
                    {"sunElevation", "glUniform1f", {0.5}},
                    {"sunIntensity", "glUniform1f", {0.8}}};

    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        const Frame& frame = frames[k];
        EXPECT_EQ(frame[0].arg("mask"), "GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT");
        // glClear, glUseProgram and two calls for each of the ten uniforms make 22, which covers
        // every index the loop below reads.
        ASSERT_GE(frame.size(), 2u + 2 * std::size(uniforms));
        EXPECT_EQ(frame[1].name, "glUseProgram");
        EXPECT_EQ(frame[1].integer("program"), firstProgram);
        // Moves two calls per uniform and ends at 22, where the polygon mode is expected.
        size_t at = 2;
        for (const auto& u : uniforms) {
            SCOPED_TRACE(u.name);
            const GlCall& lookup = frame[at++];
            const GlCall& upload = frame[at++];
            ASSERT_EQ(lookup.name, "glGetUniformLocation");
            EXPECT_EQ(lookup.arg("name"), std::string("\"") + u.name + "\"");
            EXPECT_EQ(lookup.integer("program"), firstProgram);
            ASSERT_EQ(upload.name, u.call);
            // The upload must use the location that the lookup just before it returned, whatever
            // number the driver chose.
            EXPECT_EQ(upload.integer("location"), std::strtol(lookup.result.c_str(), nullptr, 10));
            if (upload.name == "glUniform1f") {
                expectNumbers(upload.arg("v0"), u.value, u.name);
            } else {
                EXPECT_EQ(upload.integer("count"), 1);
                if (upload.name == "glUniformMatrix4fv") {
                    EXPECT_EQ(upload.arg("transpose"), "GL_FALSE");
                }
                expectNumbers(upload.arg("value"), u.value, u.name);
            }
        }
        ASSERT_EQ(frame[at].name, "glPolygonMode");
        EXPECT_EQ(frame[at].arg("face"), "GL_FRONT_AND_BACK");
        // Only the ends are certain: the first frame comes before the wireframe key and the last
        // one after it. Frames between them may have either mode.
        if (k == 0) {
            EXPECT_EQ(frame[at].arg("mode"), "GL_FILL");
        }
        if (k + 1 == frames.size()) {
            EXPECT_EQ(frame[at].arg("mode"), "GL_LINE");
        }

        // Gathers by prefix, so an extra draw through another call such as glDrawElements would be
        // counted too.
        std::vector<const GlCall*> draws;
        for (const GlCall& c : frame)
            if (c.name.rfind("glDraw", 0) == 0) draws.push_back(&c);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0]->name, "glDrawArrays");
        EXPECT_EQ(draws[0]->arg("mode"), "GL_TRIANGLES");
        EXPECT_EQ(draws[0]->integer("first"), 0);
        // 18 floats / 3 = 6 vertices, two triangles.
        EXPECT_EQ(draws[0]->integer("count"), static_cast<long>(kSquarePositions.size() / 3));
        // From `at` on come the mode, the bind, the draw and the unbind, so a frame has 26 calls,
        // or 27 with a closing glFlush. This also makes at + 3 a valid index.
        ASSERT_EQ(frame.size(), at + 4 + (frame.back().name == "glFlush" ? 1 : 0))
            << "the frame makes calls besides the mode, the draw and its vertex array";
        EXPECT_EQ(frame[at + 1].name, "glBindVertexArray");
        EXPECT_EQ(frame[at + 1].integer("array"), vao);
        EXPECT_EQ(frame[at + 3].name, "glBindVertexArray");
        EXPECT_EQ(frame[at + 3].integer("array"), 0);
    }
}

TEST_F(CallTrace, escapeDeletesTheMeshsVertexArrayAndBuffersAfterTheLastFrame) {
    ASSERT_NO_FATAL_FAILURE(recordSquare());
    long vao = 0;
    std::vector<long> buffers;
    size_t lastDraw = 0;
    for (size_t i = 0; i < gl_.size(); ++i) {
        if (gl_[i].name == "glGenVertexArrays") vao = gl_[i].integer("arrays");
        if (gl_[i].name == "glGenBuffers") buffers.push_back(gl_[i].integer("buffers"));
        // Overwritten by each draw, so it ends on the last frame's draw.
        if (gl_[i].name == "glDrawArrays") lastDraw = i;
    }
    ASSERT_EQ(buffers.size(), 2u);
    std::vector<std::string> released;
    // Starting at the last draw, the list holds only releases that come after it. Each entry joins
    // kind, count and id, so one comparison checks the order as well: vertex array, position
    // buffer, normal buffer.
    for (size_t i = lastDraw; i < gl_.size(); ++i) {
        const GlCall& c = gl_[i];
        if (c.name == "glDeleteVertexArrays")
            released.push_back("vao " + std::to_string(c.integer("n")) + " " + std::to_string(c.integer("arrays")));
        if (c.name == "glDeleteBuffers")
            released.push_back("buffer " + std::to_string(c.integer("n")) + " " + std::to_string(c.integer("buffers")));
    }
    EXPECT_EQ(released, (std::vector<std::string>{"vao 1 " + std::to_string(vao),
                                                  "buffer 1 " + std::to_string(buffers[0]),
                                                  "buffer 1 " + std::to_string(buffers[1])}));
    // Totals over the whole recording catch a release made before the last draw, which the list
    // above would miss.
    EXPECT_EQ(countOf(gl_, "glDeleteVertexArrays"), 1u);
    EXPECT_EQ(countOf(gl_, "glDeleteBuffers"), 2u);
    EXPECT_EQ(countOf(gl_, "glDeleteProgram"), 0u) << "programs live until the process ends";
}

TEST_F(CallTrace, failedModelLoadMakesNoGlCallAfterTheShaderCatalogue) {
    ASSERT_NO_FATAL_FAILURE(record({"missing.obj"}, false));
    size_t lastLinkStatus = 0;
    for (size_t i = 0; i < gl_.size(); ++i)
        if (gl_[i].name == "glGetProgramiv" && gl_[i].arg("pname") == "GL_LINK_STATUS") lastLinkStatus = i;
    ASSERT_GT(lastLinkStatus, 0u);
    // Only the release of the last program's two stages may follow its link.
    std::vector<std::string> after;
    for (size_t i = lastLinkStatus + 1; i < gl_.size(); ++i) after.push_back(gl_[i].name);
    EXPECT_EQ(after, (std::vector<std::string>{"glDeleteShader", "glDeleteShader"}));
    // The list above covers only what follows the last link; these counts rule the calls out
    // earlier in the recording too.
    for (const char* never : {"glGenVertexArrays", "glGenBuffers", "glDeleteVertexArrays", "glDeleteBuffers",
                              "glClear", "glDrawArrays"})
        EXPECT_EQ(countOf(gl_, never), 0u) << never;
}

}  // namespace
