// The trees a user runs the viewer from, run as a user would run them: the launcher of the tree
// cmake --install makes and of the package's tree, unpacked into a temporary folder and never
// installed, from another directory, on a model given by a relative path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>

#include "package/package_tools.h"
#include "support/catalogue.h"
#include "support/console_text.h"
#include "support/installed_tree.h"
#include "support/viewer_session.h"

namespace {

// Runs `launcher` from a fresh directory on "<folder>/triangle.obj", a path relative to that
// directory, to its window, and ends it with ESC.
void expectOpensARelativePath(const std::string& launcher, const std::string& folder) {
    TempDir home;
    ASSERT_EQ(::mkdir(home.file(folder).c_str(), 0755), 0);
    home.write(folder + "/triangle.obj", console::kTriangle);

    ViewerSession session;
    ASSERT_TRUE(session.x().ok());
    ProcessOptions options;
    options.args = {launcher, folder + "/triangle.obj"};
    options.workDir = home.path();
    options.stdinText = "";
    session.start(std::move(options));
    const ChildProcess& viewer = session.process();
    ASSERT_TRUE(session.waitUntilReady()) << viewer.out() << viewer.err();
    ASSERT_TRUE(session.key("Escape"));
    EXPECT_EQ(session.waitForExit(), 0) << viewer.err();
    // Every program building shows that the launcher moved to the shader folder of its tree.
    EXPECT_NE(viewer.out().find(catalogueReport(allPrograms())), std::string::npos) << viewer.out();
    EXPECT_NE(viewer.out().find(console::loaded(3, 1)), std::string::npos) << viewer.out();
}

// The relative path must be taken from where the user stands, not from the shader folder the
// launcher moves to. The installed prefix and its model folder have blanks in their names.
TEST(LauncherTrees, openAModelByARelativePathFromAnotherDirectory) {
    const InstalledTree installed;
    ASSERT_TRUE(installed.ok()) << installed.log();
    {
        SCOPED_TRACE("installed by cmake --install");
        expectOpensARelativePath(installed.launcher(), "my models");
    }
    if (!findProgram("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed: the package is not run";
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    SCOPED_TRACE("unpacked package");
    expectOpensARelativePath(tree.file("/usr/bin/obj_viewer_shader"), "models");
}

}  // namespace
