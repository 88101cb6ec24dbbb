// scripts/run.sh without a display: it takes the build's launcher's picture of the whole window,
// drawn on a private virtual X server, and a picture that does not come ends with a message
// that names what did not happen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/package_tools.h"
#include "support/console_text.h"

namespace {

// run.sh on this build folder, with no display and no package check, with `path` as PATH.
CommandResult runScript(const std::vector<std::string>& args, const std::string& path = "") {
    std::vector<std::string> command = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                        std::string(SOURCE_DIR) + "/scripts/run.sh", "--build", BUILD_DIR};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<std::pair<std::string, std::string>> env = {{"OBJ_VIEWER_SKIP_DEPS", "1"}};
    if (!path.empty()) env.emplace_back("PATH", path);
    return runCommand(command, env, Milliseconds(120000));
}

TEST(RunScript, savesTheWholeWindowAndEndsTheViewer) {
    TempDir dir;
    const CommandResult r = runScript({"--screenshot", dir.file("shot.png")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Screenshot of the viewer (800 x 600): " + dir.file("shot.png")), std::string::npos)
        << r.out;
    const CommandResult picture = runCommand({"identify", "-format", "%w %h %k", dir.file("shot.png")});
    ASSERT_EQ(picture.exitCode, 0) << picture.err;
    EXPECT_EQ(picture.out.rfind("800 600 ", 0), 0u) << picture.out;
    EXPECT_GT(std::stoi(picture.out.substr(8)), 1) << "a picture of one colour: " << picture.out;
    EXPECT_NE(r.out.find(console::kLoadedSuccessfully), std::string::npos) << r.out;
}

// A model far outside the fixed view: with --no-fit the frame is drawn in the clear colour only,
// which is said at once, after the screenshot, rather than waited on as if no frame came; the
// default fit shows the model.
TEST(RunScript, saysWhenTheModelIsOutOfViewAndFitsByDefault) {
    TempDir dir;
    dir.write("far.obj", "v 1000 500 0\nv 1200 500 0\nv 1000 700 0\nf 1 2 3\n");
    const CommandResult plain =
        runScript({"--timeout", "10", "--screenshot", dir.file("plain.png"), "--no-fit", dir.file("far.obj")});
    ASSERT_EQ(plain.exitCode, 0) << plain.out << plain.err;
    const std::string lastLine =
        "The frame shows only the clear colour: the model is out of view of the fixed camera; the "
        "default fit (without --no-fit) shows it.\n";
    ASSERT_GE(plain.out.size(), lastLine.size());
    EXPECT_EQ(plain.out.substr(plain.out.size() - lastLine.size()), lastLine) << plain.out;
    EXPECT_EQ(runCommand({"identify", "-format", "%w %h %k", dir.file("plain.png")}).out, "800 600 1");

    const CommandResult fitted = runScript({"--screenshot", dir.file("fitted.png"), dir.file("far.obj")});
    ASSERT_EQ(fitted.exitCode, 0) << fitted.out << fitted.err;
    EXPECT_EQ(fitted.out.find("clear colour"), std::string::npos) << fitted.out;
    const CommandResult picture = runCommand({"identify", "-format", "%k", dir.file("fitted.png")});
    EXPECT_GT(std::stoi(picture.out), 1) << picture.out;
}

// A model that cannot be read is the viewer's to report, in its own words.
TEST(RunScript, namesTheExitStatusAndLastLinesOfAViewerThatEndsAtStartUp) {
    const CommandResult r = runScript({"missing.obj"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("run.sh: the viewer exited with status 1 before it took its picture"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("; its last lines:\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("missing.obj" + console::kNotFoundEnd), std::string::npos) << r.err;
}

// A virtual X server that never answers holds the picture up: the script's own limit ends
// the wait, before the launcher's longer one.
TEST(RunScript, givesUpOnAPictureThatDoesNotComeWithinTheTimeout) {
    FakePath path;
    path.fake("Xvfb", "exec sleep 600");
    const CommandResult r = runScript({"--timeout", "2"}, path.path());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("run.sh: the viewer took no picture within 2 s"), std::string::npos) << r.err;
}

// The launcher says why its virtual X server did not start, in the server's own words, and
// the script shows that line.
TEST(RunScript, reportsAVirtualXServerThatCannotStart) {
    FakePath path;
    path.fake("Xvfb", "echo 'Fatal server error: no screens found' >&2; exit 1");
    const CommandResult r = runScript({}, path.path());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("run.sh: the viewer exited with status 1 before it took its picture"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(console::launcher::xvfbDidNotStart("no screens found")), std::string::npos)
        << r.err;
}

}  // namespace
