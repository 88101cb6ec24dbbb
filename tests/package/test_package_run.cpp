// The package's tree, unpacked into a temporary folder and never installed, runs as a user
// would run it: its launcher, from another directory, on a model given by a relative path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "package/package_tools.h"
#include "support/catalogue.h"
#include "support/x_server.h"

namespace {

TEST(UnpackedPackage, launcherOpensAModelByARelativePathFromAnotherDirectory) {
    if (!findProgram("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed: the package is not run";
    UnpackedPackage tree;
    ASSERT_TRUE(tree.ok()) << tree.error();
    TempDir home;
    ASSERT_EQ(::mkdir(home.file("models").c_str(), 0755), 0);
    home.write("models/triangle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");

    XServer x;
    ASSERT_TRUE(x.ok());
    ProcessOptions options;
    options.args = {tree.file("/usr/bin/obj_viewer_shader"), "models/triangle.obj"};
    options.workDir = home.path();
    options.env = x.env();
    options.stdinText = "";
    ChildProcess viewer(options);
    ASSERT_TRUE(viewer.waitForStdout("Текущий шейдер: ", kViewerTimeout)) << viewer.out() << viewer.err();
    const auto window = x.waitForWindow(kWindowTitlePrefix, kViewerTimeout);
    ASSERT_TRUE(window);
    ASSERT_TRUE(x.xdotool({"mousemove", "--window", *window, "400", "300"}));
    ASSERT_TRUE(x.xdotool({"key", "--clearmodifiers", "Escape"}));
    EXPECT_EQ(viewer.wait(kViewerTimeout), 0) << viewer.err();
    // Every program building shows that the shaders were found in the unpacked tree.
    EXPECT_NE(viewer.out().find(catalogueReport(allPrograms())), std::string::npos) << viewer.out();
    EXPECT_NE(viewer.out().find("Модель загружена успешно!\nВершин: 3\nГраней: 1\n"), std::string::npos)
        << viewer.out();
}

}  // namespace
