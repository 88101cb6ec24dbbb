// The package's tree, unpacked into a temporary folder and never installed, runs as a user
// would run it: its launcher, from another directory, on a model given by a relative path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>

#include "package/package_tools.h"
#include "support/catalogue.h"
#include "support/console_text.h"
#include "support/viewer_session.h"

namespace {

TEST(UnpackedPackage, launcherOpensAModelByARelativePathFromAnotherDirectory) {
    if (!findProgram("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed: the package is not run";
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    TempDir home;
    ASSERT_EQ(::mkdir(home.file("models").c_str(), 0755), 0);
    home.write("models/triangle.obj", console::kTriangle);

    ViewerSession session;
    ASSERT_TRUE(session.x().ok());
    ProcessOptions options;
    options.args = {tree.file("/usr/bin/obj_viewer_shader"), "models/triangle.obj"};
    options.workDir = home.path();
    options.stdinText = "";
    session.start(std::move(options));
    const ChildProcess& viewer = session.process();
    ASSERT_TRUE(session.waitUntilReady()) << viewer.out() << viewer.err();
    ASSERT_TRUE(session.key("Escape"));
    EXPECT_EQ(session.waitForExit(), 0) << viewer.err();
    // Every program building shows that the shaders were found in the unpacked tree.
    EXPECT_NE(viewer.out().find(catalogueReport(allPrograms())), std::string::npos) << viewer.out();
    EXPECT_NE(viewer.out().find(console::loaded(3, 1)), std::string::npos) << viewer.out();
}

}  // namespace
