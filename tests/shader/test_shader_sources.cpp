// What the shader files share as text. GLSL has no include, so the programs that shade by the
// surface's normal each carry the same function; this keeps the copies from drifting apart.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

const char* const kCopies[] = {"fragment_shader.glsl", "toon_fragment.glsl", "normal_fragment.glsl",
                               "sky.frag"};
const std::string kSignature = "vec3 surfaceNormal(vec3 viewDir) {";

std::string shaderText(const std::string& file) {
    std::ifstream in(std::string(SHADER_DIR) + "/" + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The function from its signature to the closing brace at the start of a line, or "" when the
// file has no such function.
std::string surfaceNormalIn(const std::string& text) {
    const size_t begin = text.find(kSignature);
    if (begin == std::string::npos) return "";
    const size_t end = text.find("\n}\n", begin);
    return end == std::string::npos ? "" : text.substr(begin, end + 3 - begin);
}

TEST(ShaderSources, surfaceNormalIsTheSameInEveryProgramThatShadesByIt) {
    const std::string first = surfaceNormalIn(shaderText(kCopies[0]));
    ASSERT_NE(first, "") << kCopies[0] << " has no " << kSignature;
    EXPECT_NE(first.find("dFdx"), std::string::npos) << "the facet normal is missing from\n" << first;
    for (const char* file : kCopies) {
        const std::string text = shaderText(file);
        EXPECT_EQ(surfaceNormalIn(text), first) << file;
        EXPECT_EQ(text.find(kSignature, text.find(kSignature) + 1), std::string::npos)
            << file << " defines it twice";
    }
}

}  // namespace
