// The project installed from the build folder into a fresh prefix, as the tests of the installed
// command use it. Needs BUILD_DIR defined by the test that includes it.
#pragma once

#include <string>

#include "support/process.h"
#include "support/viewer_session.h"

// The prefix has a blank in its name, so that an unquoted path in the launcher breaks the run.
class InstalledTree {
public:
    InstalledTree() {
        if (root_.path().empty()) return;
        const CommandResult r = runCommand({"cmake", "--install", BUILD_DIR, "--prefix", prefix_});
        ok_ = r.exitCode == 0;
        log_ = r.out + r.err;
    }

    bool ok() const { return ok_; }
    const std::string& log() const { return log_; }  // what the installation printed
    const std::string& prefix() const { return prefix_; }
    std::string launcher() const { return prefix_ + "/bin/obj_viewer_shader"; }
    std::string dataDir() const { return prefix_ + "/share/obj_viewer_shader"; }

private:
    TempDir root_;
    const std::string prefix_ = root_.path() + "/installed viewer";
    bool ok_ = false;
    std::string log_;
};
