// The project's shell scripts under shellcheck: no finding of level warning or above.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/viewer_session.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = SOURCE_DIR;

// A shell script: a .sh file (sourced ones carry a shellcheck shell= directive instead of a #!
// line), or any file whose #! line runs sh or bash.
bool isShellScript(const fs::path& path) {
    if (path.extension() == ".sh") return true;
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    if (first.rfind("#!", 0) != 0) return false;
    for (const char* shell : {"/sh", "/bash", " sh", " bash"})
        if (first.find(shell) != std::string::npos) return true;
    return false;
}

// Every shell script of scripts/, .ci/ and tests/, as paths relative to the project.
std::vector<std::string> shellScripts() {
    std::vector<std::string> scripts;
    for (const char* folder : {"scripts", ".ci", "tests"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
            if (!entry.is_regular_file() || !isShellScript(entry.path())) continue;
            scripts.push_back(fs::relative(entry.path(), kRoot).string());
        }
    }
    return scripts;
}

bool haveShellcheck() {
    return runCommand({"sh", "-c", "command -v shellcheck"}).exitCode == 0;
}

TEST(ShellScripts, passShellcheckAtLevelWarning) {
    if (!haveShellcheck()) GTEST_SKIP() << "shellcheck is not installed (Debian package shellcheck)";
    const std::vector<std::string> scripts = shellScripts();
    std::set<std::string> checked;
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script);
        const CommandResult r =
            runCommand({"shellcheck", "-S", "warning", "-f", "gcc", (kRoot / script).string()});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        checked.insert(script);
    }
    for (const char* script : {"scripts/common.sh", "scripts/install-deps.sh", "scripts/test.sh",
                               ".ci/run"})
        EXPECT_EQ(checked.count(script), 1u) << script << " was not found as a shell script";
}

// The checker itself: a finding at warning level fails, a sourced file without a shell
// directive fails, and an info-level note does not.
TEST(ShellScripts, shellcheckFailsOnAWarningAndOnAFileOfUnknownShell) {
    if (!haveShellcheck()) GTEST_SKIP() << "shellcheck is not installed (Debian package shellcheck)";
    struct Case {
        const char* text;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {"#!/bin/bash\nunused=1\n", 1},
        {"# sourced\nsay() { echo \"$1\"; }\n", 1},
        {"# sourced\n# shellcheck shell=bash\nsay() { echo \"$1\"; }\n", 0},
        {"#!/bin/bash\n[ -n \"$1\" ] && echo a || echo b\n", 0},
    };
    const TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dir.write("script", c.text);
        const CommandResult r = runCommand({"shellcheck", "-S", "warning", dir.file("script")});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    }
}

}  // namespace
