// The installed program, started through its launcher from a directory that is neither the
// build nor the shader folder, as a user would run it. Opening a model by a relative path is
// checked for every tree a user gets, in test_package_run.cpp.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/console_text.h"
#include "support/installed_tree.h"
#include "support/process.h"
#include "support/viewer_session.h"
#include "support/x_server.h"

namespace {

bool isExecutable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

bool isPlainFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & 0111);
}

class Installed : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tree_.ok()) << tree_.log(); }

    std::string launcher() const { return tree_.launcher(); }
    std::string dataDir() const { return tree_.dataDir(); }

    // Runs the launcher from `workDir` and ends it with ESC once its window is up.
    void runToEscape(const std::vector<std::string>& args, const std::string& workDir,
                     const std::string& stdinText) {
        XServer x;
        ASSERT_TRUE(x.ok());
        ProcessOptions options;
        options.args = {launcher()};
        options.args.insert(options.args.end(), args.begin(), args.end());
        options.workDir = workDir;
        options.env = x.env();
        options.stdinText = stdinText;
        ChildProcess viewer(options);
        ASSERT_TRUE(viewer.waitForStdout(console::kCurrentShader, kViewerTimeout))
            << viewer.out() << viewer.err();
        const auto window = x.waitForWindow(kWindowTitlePrefix, kViewerTimeout);
        ASSERT_TRUE(window);
        ASSERT_TRUE(x.xdotool({"mousemove", "--window", *window, "400", "300"}));
        ASSERT_TRUE(x.xdotool({"key", "--clearmodifiers", "Escape"}));
        EXPECT_EQ(viewer.wait(kViewerTimeout), 0) << viewer.err();
        out_ = viewer.out();
    }

    InstalledTree tree_;
    std::string out_;
};

TEST_F(Installed, placesProgramLibraryShadersModelAndLauncher) {
    EXPECT_TRUE(isExecutable(launcher()));
    EXPECT_TRUE(isExecutable(tree_.prefix() + "/libexec/obj_viewer_shader/obj_viewer_shader"));
    // The library the launcher preloads into the program, not executable as Debian wants it.
    EXPECT_TRUE(isPlainFile(tree_.prefix() + "/libexec/obj_viewer_shader/libobj_viewer_launch.so"));
    for (const std::string& name : kShaderFiles) {
        EXPECT_EQ(readFile(dataDir() + "/" + name), readFile(std::string(SHADER_DIR) + "/" + name))
            << name;
    }
    EXPECT_EQ(readFile(dataDir() + "/models/torus.obj"),
              readFile(std::string(MODEL_DIR) + "/torus.obj"));
}

// Without an argument the program's own prompt must run, so the launcher passes no empty path.
TEST_F(Installed, withoutArgumentsThePromptTakesAnAbsolutePath) {
    TempDir home;
    runToEscape({}, home.path(), dataDir() + "/models/torus.obj\n");
    EXPECT_EQ(out_.rfind(console::kPrompt, 0), 0u) << out_;
    EXPECT_NE(out_.find(console::kLoadedSuccessfully), std::string::npos) << out_;
}

}  // namespace
