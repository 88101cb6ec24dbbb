// The real viewer under valgrind's memcheck, from start-up with the bundled model to ESC: no
// invalid access and no memory lost for good. The GL driver's own reports are suppressed by
// valgrind.supp, which names only the driver's libraries.
#include <gtest/gtest.h>

#include <string>

#include "support/console_text.h"
#include "support/viewer_session.h"

namespace {

// Valgrind runs the viewer some fifty times slower than it runs alone.
constexpr Milliseconds kStartUpUnderValgrind(90000);
constexpr Milliseconds kExitUnderValgrind(25000);
constexpr int kValgrindErrorExit = 99;

TEST(Memcheck, viewerWithTheBundledModelHasNoInvalidAccessAndNoDefiniteLeak) {
    if (VIEWER_SANITIZED) GTEST_SKIP() << "valgrind cannot run a viewer built with AddressSanitizer";
    if (runCommand({"valgrind", "--version"}).exitCode.value_or(127) != 0)
        GTEST_SKIP() << "valgrind is not installed";

    ViewerSession viewer;
    const std::string log = viewer.workDir().file("memcheck.log");
    ProcessOptions options;
    options.args = {"valgrind",
                    "--tool=memcheck",
                    "--leak-check=full",
                    "--errors-for-leak-kinds=definite",
                    "--error-exitcode=" + std::to_string(kValgrindErrorExit),
                    // The driver is unloaded before the leak check; its frames keep their names.
                    "--keep-debuginfo=yes",
                    "--suppressions=" VALGRIND_SUPPRESSIONS,
                    "--num-callers=40",
                    "--log-file=" + log,
                    VIEWER_BINARY,
                    std::string(MODEL_DIR) + "/torus.obj"};
    options.workDir = viewer.workDir().path();
    options.env = viewer.x().env();
    options.env.emplace_back("LP_NUM_THREADS", "0");  // one thread: llvmpipe's are slow here
    options.stdinText = "";
    ChildProcess child(options);

    ASSERT_TRUE(child.waitForStdout(console::kCurrentShader, kStartUpUnderValgrind))
        << child.out() << child.err() << readFile(log).value_or("");
    const auto window = viewer.x().waitForWindow(kWindowTitlePrefix, kViewerTimeout);
    ASSERT_TRUE(window);
    ASSERT_TRUE(viewer.x().xdotool({"mousemove", "--window", *window, "400", "300"}));
    ASSERT_TRUE(viewer.x().xdotool({"key", "Escape"}));
    const auto exitCode = child.wait(kExitUnderValgrind);

    const std::string report = readFile(log).value_or("");
    EXPECT_EQ(exitCode, 0) << report;
    EXPECT_EQ(report.find("are definitely lost"), std::string::npos) << report;
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors from 0 contexts"), std::string::npos) << report;
    EXPECT_NE(child.out().find(console::kLoadedSuccessfully), std::string::npos) << child.out();
    EXPECT_EQ(child.err(), "");
}

}  // namespace
