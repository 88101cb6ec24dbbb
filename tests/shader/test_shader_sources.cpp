// What the shader files share as text. GLSL has no include, so the programs that shade by the
// surface's normal each carry the same function; this keeps the copies from drifting apart.
#include <gtest/gtest.h>

#include <string>

#include "support/viewer_session.h"

namespace {

const std::string kSignature = "vec3 surfaceNormal(vec3 viewDir) {";

std::string shaderText(const std::string& file) {
    return readFile(std::string(SHADER_DIR) + "/" + file).value_or("");
}

// The function from its signature to the closing brace at the start of a line, or "" when the
// file has no such function.
std::string surfaceNormalIn(const std::string& text) {
    const size_t begin = text.find(kSignature);
    if (begin == std::string::npos) return "";
    const size_t end = text.find("\n}\n", begin);
    return end == std::string::npos ? "" : text.substr(begin, end + 3 - begin);
}

// Every shader file of the build that defines the function defines it once and as the first
// of them does; a new program that copies it is checked along with the others.
TEST(ShaderSources, surfaceNormalIsTheSameInEveryProgramThatShadesByIt) {
    std::string first, firstFile;
    int copies = 0;
    for (const std::string& file : kShaderFiles) {
        const std::string text = shaderText(file);
        const std::string function = surfaceNormalIn(text);
        if (function.empty()) continue;
        ++copies;
        if (first.empty()) {
            first = function;
            firstFile = file;
            EXPECT_NE(first.find("dFdx"), std::string::npos) << "no facet normal in " << file;
        }
        EXPECT_EQ(function, first) << file << " differs from " << firstFile;
        EXPECT_EQ(text.find(kSignature, text.find(kSignature) + 1), std::string::npos)
            << file << " defines it twice";
    }
    EXPECT_GE(copies, 2) << "nothing to compare: the build lists " << kShaderFiles.size() << " files";
}

}  // namespace
