// Shader building in a real GL context: files to stages to programs, the messages of each
// failure, the project's own shader files and the catalogue that init builds from them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gl/gl_context.h"
#include "shader/shader_catalogue.h"
#include "shader/shader_program.h"
#include "support/catalogue.h"
#include "support/console_text.h"
#include "support/viewer_session.h"

using namespace std::string_literals;

namespace {

// Builds shader programs in a live GL context and checks three things: the returned handle, the
// exact console text, and what GL itself reports about the objects. Driver wording is never
// hard-coded: the expected logs come from compiling the same sources directly through GL. The
// file-based tests write their inputs to the fixture's temporary directory. The catalogue tests
// also change into that directory, run init and read its results from the globals shaderPrograms
// and shaderNames, which must be cleared before each case.
testing::Environment* const kGl = testing::AddGlobalTestEnvironment(new GlEnvironment);

using console::kCompileFailed;
using console::kLinkFailed;
// Counts log characters only; the prefix before the log and the newline after it come on top.
constexpr size_t kPrintedLogLimit = 511;

const std::string kGoodVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec3 aPos;\n"
    "void main() { gl_Position = vec4(aPos, 1.0); }\n";
// Declares no inputs, so it links with a vertex stage that passes nothing on.
const std::string kGoodFragment =
    "#version 330 core\n"
    "out vec4 color;\n"
    "void main() { color = vec4(1.0); }\n";
// Each stage's error names its own identifier, so the two messages can be told apart.
const std::string kBrokenVertex =
    "#version 330 core\n"
    "void main() { gl_Position = vec4(vertexStageTypo); }\n";
const std::string kBrokenFragment =
    "#version 330 core\n"
    "out vec4 color;\n"
    "void main() { color = vec4(fragmentStageTypo); }\n";
// Compiles on its own, but a program cannot be linked from a stage without main.
const std::string kFragmentWithoutMain =
    "#version 330 core\n"
    "out vec4 color;\n"
    "vec4 shade() { return vec4(1.0); }\n";

// The whole log GL gives for this source, compiled apart from the code under test.
std::string compileLog(GLenum stage, const std::string& source) {
    // The compile status is not checked, because a failing source is the usual reason to call
    // this. The log has to be read before the shader is deleted.
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    std::string log = shaderInfoLog(shader);
    glDeleteShader(shader);
    return log;
}

// Repeats the whole build by hand to get the driver's link message. Both sources should compile on
// their own; otherwise the log would be about an uncompiled stage and not about the link.
std::string linkLog(const std::string& vertexSource, const std::string& fragmentSource) {
    const std::string sources[2] = {vertexSource, fragmentSource};
    const GLenum stages[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const GLuint program = glCreateProgram();
    GLuint shaders[2];
    for (int i = 0; i < 2; ++i) {
        shaders[i] = glCreateShader(stages[i]);
        const char* text = sources[i].c_str();
        glShaderSource(shaders[i], 1, &text, nullptr);
        glCompileShader(shaders[i]);
        glAttachShader(program, shaders[i]);
    }
    glLinkProgram(program);
    std::string log = programInfoLog(program);
    // Deleting the program detaches its shaders, so the deletes that follow free them at once.
    glDeleteProgram(program);
    for (GLuint s : shaders) glDeleteShader(s);
    return log;
}

// The handle together with everything printed while it was being made, so that a test can check
// both after the streams are restored.
struct BuildResult {
    GLuint program;
    std::string out, err;
};

BuildResult build(const std::string& vertexPath, const std::string& fragmentPath) {
    // The captures must exist before the call, and their text is copied into the result while they
    // are still alive.
    StreamCapture out(std::cout), err(std::cerr);
    const GLuint program = createShaderProgram(vertexPath, fragmentPath);
    return {program, out.text(), err.text()};
}

class ShaderBuilding : public testing::Test {
protected:
    // gtest skips the test body after a fatal failure or a skip in SetUp, so this check has to be
    // here and not in a helper called by the tests.
    void SetUp() override { ASSERT_GL_CONTEXT(); }
    // gtest constructs a new fixture for each test, so files written by one case are not in the
    // next one's directory object.
    TempDir dir_;
};

// Cases name the kind of message and not its text, because the text needs the temporary path and
// the driver's log, and neither is known when the case table is built.
enum class Message { openVertex, openFragment, compileVertex, compileFragment, link };

// A pair of shader files and what building it must print; nullopt stands for a missing file.
struct BuildCase {
    // Also used as the test's name suffix, so it must be unique in the table and made of
    // characters gtest accepts.
    const char* name;
    std::optional<std::string> vertex, fragment;
    std::vector<Message> messages;  // in the order they must appear on standard error
    // Kept apart from messages because silence does not mean success: bothFilesEmpty expects no
    // output and still no program.
    bool builds;
};

std::ostream& operator<<(std::ostream& os, const BuildCase& c) { return os << c.name; }

class ShaderPairBuilding : public ShaderBuilding, public testing::WithParamInterface<BuildCase> {};

// Turns the case's list of messages into one exact string, then builds the pair and compares. A
// compile message reads that stage's source and a link message reads both, so a case listing them
// must supply those files.
TEST_P(ShaderPairBuilding, reportsEachFailureOnStandardErrorAndReturnsZero) {
    const BuildCase& c = GetParam();
    // A missing file is simply not written; its path is still passed to the build.
    if (c.vertex) dir_.write("stage.vert", *c.vertex);
    if (c.fragment) dir_.write("stage.frag", *c.fragment);
    const std::string vertexPath = dir_.file("stage.vert");
    const std::string fragmentPath = dir_.file("stage.frag");

    std::string expected;
    for (Message m : c.messages) {
        switch (m) {
            case Message::openVertex: expected += kOpenFailed + vertexPath + "\n"; break;
            case Message::openFragment: expected += kOpenFailed + fragmentPath + "\n"; break;
            case Message::compileVertex:
                // The full log is expected here, so a broken source in the table must give a log
                // short enough not to be cut at kPrintedLogLimit.
                expected += kCompileFailed + compileLog(GL_VERTEX_SHADER, *c.vertex) + "\n";
                break;
            case Message::compileFragment:
                expected += kCompileFailed + compileLog(GL_FRAGMENT_SHADER, *c.fragment) + "\n";
                break;
            case Message::link: expected += kLinkFailed + linkLog(*c.vertex, *c.fragment) + "\n"; break;
        }
    }

    const BuildResult r = build(vertexPath, fragmentPath);
    // Whole-string equality also catches extra lines, repeated lines and a wrong order.
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(r.out, "");
    if (c.builds) {
        EXPECT_NE(r.program, 0u);
        EXPECT_EQ(glIsProgram(r.program), GL_TRUE);
    } else {
        EXPECT_EQ(r.program, 0u);
    }
}

// brokenVertexMissingFragment fixes the order of work: only the open failure is expected, so the
// broken vertex source must not be compiled once the other file is missing. In the NUL case the s
// suffix keeps the bytes after \0 in the string; a plain literal would end there and the case
// would equal validPair.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShaderPairBuilding,
    testing::Values(
        BuildCase{"bothFilesMissing", std::nullopt, std::nullopt,
                  {Message::openVertex, Message::openFragment}, false},
        BuildCase{"emptyVertexMissingFragment", ""s, std::nullopt, {Message::openFragment}, false},
        BuildCase{"brokenVertexMissingFragment", kBrokenVertex, std::nullopt, {Message::openFragment}, false},
        BuildCase{"bothFilesEmpty", ""s, ""s, {}, false},
        BuildCase{"fragmentDoesNotCompile", kGoodVertex, kBrokenFragment, {Message::compileFragment}, false},
        BuildCase{"bothStagesFailVertexFirst", kBrokenVertex, kBrokenFragment,
                  {Message::compileVertex, Message::compileFragment}, false},
        BuildCase{"pairDoesNotLink", kGoodVertex, kFragmentWithoutMain, {Message::link}, false},
        BuildCase{"bytesAfterANulAreNotCompiled", kGoodVertex, kGoodFragment + "\0 this is not GLSL {"s, {},
                  true},
        BuildCase{"validPair", kGoodVertex, kGoodFragment, {}, true}),
    [](const testing::TestParamInfo<BuildCase>& param) { return std::string(param.param.name); });

TEST_F(ShaderBuilding, compileLogIsCutTo511Characters) {
    std::string body;
    // Sixty undeclared names give the driver sixty errors to report, which makes the log long.
    for (int i = 0; i < 60; ++i) body += "    float v" + std::to_string(i) + " = undeclared" + std::to_string(i) + ";\n";
    const std::string source = "#version 330 core\nout vec4 color;\nvoid main() {\n" + body + "    color = vec4(1.0);\n}\n";
    const std::string fullLog = compileLog(GL_FRAGMENT_SHADER, source);
    // Requires more than 611 characters, so that the cut is really exercised. A log of 2000
    // characters, for example, must be printed as its first 511.
    ASSERT_GT(fullLog.size(), kPrintedLogLimit + 100) << "the driver's log is too short to be cut";

    StreamCapture err(std::cerr);
    EXPECT_EQ(compileShader(GL_FRAGMENT_SHADER, source), 0u);
    EXPECT_EQ(err.text(), kCompileFailed + fullLog.substr(0, kPrintedLogLimit) + "\n");
}

TEST_F(ShaderBuilding, sourceIsReadByteForByte) {
    // Holds a CR LF pair, a NUL, a UTF-8 byte order mark and trailing blanks, which text-mode or
    // C-string handling could lose. The s suffix keeps all 34 bytes; without it the string would
    // stop after 14, at the NUL.
    const std::string bytes = "line one\r\nline\0two\n\xEF\xBB\xBF trailing   "s;
    dir_.write("raw.glsl", bytes);
    StreamCapture err(std::cerr);
    EXPECT_EQ(loadShaderSource(dir_.file("raw.glsl")), bytes);
    EXPECT_EQ(err.text(), "");
}

// glDeleteShader on an attached shader only flags it, and GL frees it when the program lets go.
// The test therefore expects both shaders to be still attached and already flagged.
TEST_F(ShaderBuilding, successfulBuildKeepsBothStagesOnlyAsPartOfTheProgram) {
    dir_.write("ok.vert", kGoodVertex);
    dir_.write("ok.frag", kGoodFragment);
    const BuildResult r = build(dir_.file("ok.vert"), dir_.file("ok.frag"));
    ASSERT_NE(r.program, 0u);
    EXPECT_EQ(r.out + r.err, "");
    GLint linked = 0;
    glGetProgramiv(r.program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);

    // Has room for more than the two expected, so an extra attached shader shows up in count.
    GLuint shaders[4] = {};
    GLsizei count = 0;
    glGetAttachedShaders(r.program, 4, &count, shaders);
    ASSERT_EQ(count, 2);
    // A set, so two shaders of the same stage would collapse into one entry and fail the
    // comparison below.
    std::set<GLint> stages;
    for (int i = 0; i < count; ++i) {
        GLint flagged = 0, stage = 0;
        glGetShaderiv(shaders[i], GL_DELETE_STATUS, &flagged);
        glGetShaderiv(shaders[i], GL_SHADER_TYPE, &stage);
        EXPECT_EQ(flagged, GL_TRUE) << "shader " << shaders[i] << " was not deleted after the link";
        stages.insert(stage);
    }
    EXPECT_EQ(stages, (std::set<GLint>{GL_VERTEX_SHADER, GL_FRAGMENT_SHADER}));
}

// The uniform names a program may use and their GLSL types. A program need not use them all, but
// any other name fails the test.
const std::map<std::string, GLenum> kUniformContract = {
    {"model", GL_FLOAT_MAT4},      {"view", GL_FLOAT_MAT4},      {"projection", GL_FLOAT_MAT4},
    {"lightPos", GL_FLOAT_VEC3},   {"viewPos", GL_FLOAT_VEC3},   {"lightColor", GL_FLOAT_VEC3},
    {"objectColor", GL_FLOAT_VEC3}, {"height", GL_FLOAT},        {"sunElevation", GL_FLOAT},
    {"sunIntensity", GL_FLOAT}};

std::string projectShader(const std::string& name) { return std::string(SHADER_DIR) + "/" + name; }

// The build's list of shader files, which it installs and copies for the tests, is the set of
// files the catalogue names, in the order of first use.
TEST(ShaderFileList, namesEveryCatalogueFileOnceInTheOrderOfFirstUse) {
    EXPECT_EQ(kShaderFiles, catalogueFiles());
}

TEST_F(ShaderBuilding, everyProjectFileCompilesAsItsStage) {
    // The catalogue decides the stage, not the file extension: a file that no entry uses as a
    // vertex stage is compiled as a fragment stage.
    std::set<std::string> vertexFiles;
    for (const CatalogueEntry& entry : kCatalogue) vertexFiles.insert(entry.vertexFile);
    for (const std::string& file : kShaderFiles) {
        SCOPED_TRACE(file);
        StreamCapture err(std::cerr);
        const std::string source = loadShaderSource(projectShader(file));
        ASSERT_FALSE(source.empty());
        const GLuint shader =
            compileShader(vertexFiles.count(file) ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, source);
        EXPECT_NE(shader, 0u);
        EXPECT_EQ(err.text(), "");
        // GL ignores a delete of 0, so this is harmless after a failed compile.
        glDeleteShader(shader);
    }
}

TEST_F(ShaderBuilding, everyCataloguePairLinksAndTakesOnlyTheContractsInputs) {
    for (const CatalogueEntry& entry : kCatalogue) {
        SCOPED_TRACE(entry.name);
        const BuildResult r = build(projectShader(entry.vertexFile), projectShader(entry.fragmentFile));
        ASSERT_NE(r.program, 0u) << r.err;
        EXPECT_EQ(r.err, "");

        GLint uniforms = 0;
        // Only uniforms the linked program really uses count as active; one that is declared but
        // has no effect may be dropped by the GLSL compiler.
        glGetProgramiv(r.program, GL_ACTIVE_UNIFORMS, &uniforms);
        std::set<std::string> active;
        for (GLint i = 0; i < uniforms; ++i) {
            char name[256];
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(r.program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            const auto contract = kUniformContract.find(name);
            if (contract == kUniformContract.end()) {
                // Not fatal, so the remaining uniforms are still checked; the continue keeps the
                // end iterator from being dereferenced below.
                ADD_FAILURE() << "uniform '" << name << "' is not one the viewer sets";
                continue;
            }
            EXPECT_EQ(type, contract->second) << "uniform '" << name << "' has the wrong type";
            // Size is the array length, so 1 means a plain variable.
            EXPECT_EQ(size, 1) << name;
            active.insert(name);
        }
        // Without these the model could not be placed on the screen at all.
        for (const char* matrix : {"model", "view", "projection"}) EXPECT_EQ(active.count(matrix), 1u) << matrix;

        GLint attributes = 0;
        glGetProgramiv(r.program, GL_ACTIVE_ATTRIBUTES, &attributes);
        std::set<GLint> locations;
        for (GLint i = 0; i < attributes; ++i) {
            char name[256];
            GLint size = 0;
            GLenum type = 0;
            glGetActiveAttrib(r.program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            // rfind from position 0 tests for a prefix. Built-ins have no attribute location and
            // would give -1, failing the check below.
            if (std::string(name).rfind("gl_", 0) == 0) continue;  // built-ins such as gl_VertexID
            const GLint location = glGetAttribLocation(r.program, name);
            EXPECT_TRUE(location == 0 || location == 1) << "input '" << name << "' at location " << location;
            EXPECT_EQ(type, static_cast<GLenum>(GL_FLOAT_VEC3)) << name;
            locations.insert(location);
        }
        EXPECT_EQ(locations.count(0), 1u) << "no input takes the position at location 0";
    }
}

struct CatalogueCase {
    const char* name;
    // Missing files are not created at all, while emptied ones exist with no content; if a file is
    // in both lists, missing wins.
    std::vector<std::string> missing, emptied;
    std::vector<std::string> built;  // display names, in the order of the lists
    std::string err;                 // file names stand for themselves: init opens bare names
};

std::ostream& operator<<(std::ostream& os, const CatalogueCase& c) { return os << c.name; }

class CatalogueInit : public ShaderBuilding, public testing::WithParamInterface<CatalogueCase> {
protected:
    void SetUp() override {
        ShaderBuilding::SetUp();
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        // Saved before chdir, so TearDown knows where to return even if a later step fails.
        savedCwd_ = cwd;
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        // These globals outlive a test. They are parallel lists, so both are cleared together, or
        // a previous case's entries could pass for this one's.
        shaderPrograms.clear();
        shaderNames.clear();
    }
    void TearDown() override {
        // gtest calls TearDown even when SetUp failed; an empty path means the directory was never
        // saved. The return happens before dir_ is destroyed.
        if (!savedCwd_.empty()) {
            EXPECT_EQ(::chdir(savedCwd_.c_str()), 0);
        }
    }
    std::string savedCwd_;
};

// The source GL holds for the shader of this stage attached to the program.
std::string attachedSource(GLuint program, GLenum stage) {
    GLuint shaders[4] = {};
    GLsizei count = 0;
    glGetAttachedShaders(program, 4, &count, shaders);
    for (int i = 0; i < count; ++i) {
        GLint type = 0, length = 0;
        glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
        if (static_cast<GLenum>(type) != stage) continue;
        glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
        // GL's length already includes the terminating NUL, or is 0 without source; the extra byte
        // keeps the buffer terminated either way. A source of 100 characters reports 101 and gets
        // 102 bytes.
        std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
        glGetShaderSource(shaders[i], length + 1, nullptr, text.data());
        return text.data();
    }
    return "";
}

// Fills the working directory with copies of the project's shaders, less the case's damage, runs
// init there, and compares the report, the errors and both global lists. The attached sources then
// prove that each handle belongs to its name.
TEST_P(CatalogueInit, keepsTheProgramsThatBuildInCatalogueOrder) {
    const CatalogueCase& c = GetParam();
    for (const std::string& file : kShaderFiles) {
        if (std::find(c.missing.begin(), c.missing.end(), file) != c.missing.end()) continue;
        const bool emptied = std::find(c.emptied.begin(), c.emptied.end(), file) != c.emptied.end();
        dir_.write(file, emptied ? "" : readFile(projectShader(file)).value_or(""));
    }

    std::string out, err;
    {
        // The inner block ends the captures before the checks, so gtest's own output is not
        // swallowed.
        StreamCapture o(std::cout), e(std::cerr);
        init();
        out = o.text();
        err = e.text();
    }

    EXPECT_EQ(out, catalogueReport(c.built));
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(shaderNames, c.built);
    ASSERT_EQ(shaderPrograms.size(), c.built.size());

    // Entry i of the programs must be the program that entry i of the names stands for.
    for (size_t i = 0; i < shaderPrograms.size(); ++i) {
        SCOPED_TRACE(shaderNames[i]);
        EXPECT_EQ(glIsProgram(shaderPrograms[i]), GL_TRUE);
        const auto entry = std::find_if(std::begin(kCatalogue), std::end(kCatalogue),
                                        [&](const CatalogueEntry& e) { return e.name == shaderNames[i]; });
        // Fatal, because entry is dereferenced next.
        ASSERT_NE(entry, std::end(kCatalogue));
        // readFile gives an optional, and an empty optional equals no string, so an unreadable
        // project file fails here too.
        EXPECT_EQ(attachedSource(shaderPrograms[i], GL_VERTEX_SHADER), readFile(projectShader(entry->vertexFile)));
        EXPECT_EQ(attachedSource(shaderPrograms[i], GL_FRAGMENT_SHADER),
                  readFile(projectShader(entry->fragmentFile)));
    }
}

// Missing and empty files differ in what is printed: the missing ones expect an open failure on
// standard error, while the empty toon fragment expects none, and its programs are just absent
// from the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueInit,
    testing::Values(
        CatalogueCase{"everyFile", {}, {}, allPrograms(), ""},
        CatalogueCase{"skyFragmentMissing", {kSkyFragmentFile}, {}, programsWithout({kSkyFragmentFile}),
                      openFailures({kSkyFragmentFile})},
        CatalogueCase{"sharedVertexStageMissing", {kSharedVertexFile}, {},
                      programsWithout({kSharedVertexFile}), openFailures({kSharedVertexFile})},
        CatalogueCase{"toonFragmentEmptyFailsSilently", {}, {kToonFragmentFile},
                      programsWithout({kToonFragmentFile}), ""}),
    [](const testing::TestParamInfo<CatalogueCase>& param) { return std::string(param.param.name); });

}  // namespace
