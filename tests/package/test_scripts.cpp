// The scripts' failure paths, tried with fake commands first in PATH instead of changing the
// machine: install-deps.sh without root, without sudo, with a sudo that wants a password, with
// an apt-get that fails; and every script's --help and its answer to a bad argument.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "package/package_tools.h"

namespace {

const std::string kScripts = std::string(SOURCE_DIR) + "/scripts/";

// dpkg-query as install-deps.sh calls it (-W -f='${Status}' PACKAGE), with the packages named in
// `installed` reported as installed and every other one as unknown.
std::string dpkgQuery(const std::string& installed) {
    return "case \" " + installed + " \" in *\" $3 \"*) printf 'install ok installed' ;; *) exit 1 ;; esac";
}

const std::string kAllInstalled = "printf 'install ok installed'";
const std::string kNonRoot = "[ \"$1\" = -u ] && { echo 1000; exit 0; }; exec /usr/bin/id \"$@\"";
const std::string kRoot = "[ \"$1\" = -u ] && { echo 0; exit 0; }; exec /usr/bin/id \"$@\"";

struct Case {
    const char* name;
    std::map<std::string, std::string> fakes;  // command: shell script body
    std::vector<std::string> hidden;
    std::vector<std::pair<std::string, std::string>> env;
    int exitCode;
    std::vector<std::string> said;     // each somewhere in standard output or error
    std::vector<std::string> notSaid;
    std::string aptCalls;              // what a recording apt-get got, one line per call
};

const std::string kGiveUp = "set OBJ_VIEWER_SKIP_DEPS=1 to skip this check";

TEST(InstallDeps, saysWhatIsMissingWhyAndWhatToDoWhenItCannotInstall) {
    const std::vector<Case> cases = {
        {"not root and no sudo",
         {{"id", kNonRoot}, {"dpkg-query", dpkgQuery("cmake make g++ pkg-config")}},
         {"sudo", "apt-get"}, {}, 1,
         {"Missing packages to build the viewer", "libglew-dev libglm-dev libglut-dev",
          "not running as root, and sudo is not installed", "Run this script as root",
          "apt-get install libgl-dev", kGiveUp},
         {"command not found", "Installing"}, ""},
        {"sudo that wants a password, no terminal",
         {{"id", kNonRoot}, {"dpkg-query", dpkgQuery("")},
          {"sudo", "[ \"$1\" = -n ] || { echo 'sudo: asked for a password' >&2; sleep 600; }\n"
                   "echo 'sudo: a password is required' >&2; exit 1"}},
         {"apt-get"}, {}, 1,
         {"apt-get install failed (exit status 1): sudo: a password is required", kGiveUp},
         {"asked for a password"}, ""},
        {"root, apt-get without a network",
         {{"id", kRoot}, {"dpkg-query", dpkgQuery("")},
          {"apt-get", "echo 'Reading package lists...'\n"
                      "echo 'E: Failed to fetch the package lists: Temporary failure resolving' >&2\n"
                      "exit 100"}},
         {"sudo"}, {}, 1,
         {"apt-get update failed: E: Failed to fetch",
          "apt-get install failed (exit status 100): E: Failed to fetch the package lists", kGiveUp},
         {"Reading package lists"}, ""},
        {"no dpkg: not Debian",
         {{"id", kRoot}}, {"dpkg-query", "apt-get"}, {}, 1,
         {"dpkg-query is missing", "apt-get install cmake", kGiveUp}, {"command not found"}, ""},
        {"OBJ_VIEWER_SKIP_DEPS=1 asks nothing",
         {{"id", kNonRoot}, {"dpkg-query", "echo 'dpkg-query was run' >&2; exit 1"}},
         {"sudo", "apt-get"}, {{"OBJ_VIEWER_SKIP_DEPS", "1"}}, 0,
         {"OBJ_VIEWER_SKIP_DEPS=1: not checking the Debian packages for: build"},
         {"dpkg-query was run", "Missing"}, ""},
        {"root installs only what is missing",
         {{"id", kRoot}, {"dpkg-query", dpkgQuery("cmake make g++ pkg-config libgl-dev libgl1-mesa-dri "
                                                  "libglew-dev libglut-dev zlib1g-dev "
                                                  "liblzma-dev libzstd-dev libpng-dev")}},
         {"sudo"}, {}, 0,
         {"Missing packages to build the viewer (compiler, CMake, GL, GLEW, freeglut, glm, the "
          "libraries that unpack models, and libpng for its pictures): libglm-dev",
          "Installing with apt-get: libglm-dev"},
         {}, "-o DPkg::Lock::Timeout=120 update -qq\n"
             "-o DPkg::Lock::Timeout=120 install -y -qq --no-install-recommends libglm-dev\n"},
        {"nothing missing, nothing run", {{"id", kNonRoot}, {"dpkg-query", kAllInstalled}},
         {"sudo"}, {}, 0, {}, {"Missing", "Installing"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePath path;
        path.record("apt-get");
        for (const auto& [command, body] : c.fakes) path.fake(command, body);
        for (const std::string& command : c.hidden) path.hide(command);
        // The suite itself may run with the check skipped; each case starts without that.
        std::vector<std::pair<std::string, std::string>> env = {{"OBJ_VIEWER_SKIP_DEPS", ""}};
        env.insert(env.end(), c.env.begin(), c.env.end());
        env.emplace_back("PATH", path.path());
        const CommandResult r = runCommand({kScripts + "install-deps.sh", "build"}, env);
        const std::string said = r.out + r.err;
        EXPECT_EQ(r.exitCode, c.exitCode) << said;
        for (const std::string& text : c.said) EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
        for (const std::string& text : c.notSaid) EXPECT_EQ(said.find(text), std::string::npos) << text << "\n" << said;
        EXPECT_EQ(path.calls("apt-get"), c.aptCalls);
    }
}

// What a file is now: its bytes and the time it was last written, which a rewrite with the
// same bytes still changes.
std::string fileState(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n" +
           readFile(path).value_or("");
}

// Every script answers --help with its usage and stops at a bad argument with a message and
// its usage line on standard error and exit code 2, before it installs, builds or writes
// anything (make_torus.py's output is the bundled model).
TEST(Scripts, helpShowsTheUsageAndABadArgumentStopsWithAMessage) {
    const std::string model = std::string(SOURCE_DIR) + "/models/torus.obj";
    const std::vector<std::string> scripts = {
        kScripts + "build.sh", kScripts + "test.sh", kScripts + "run.sh", kScripts + "gallery.sh",
        kScripts + "install-deps.sh", kScripts + "bench.sh", kScripts + "fuzz.sh",
        kScripts + "make_torus.py", std::string(SOURCE_DIR) + "/.ci/run"};
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script);
        const std::string modelBefore = fileState(model);
        FakePath path;
        for (const char* command : {"cmake", "apt-get", "sudo", "dpkg-query", "Xvfb"}) path.record(command);
        const std::vector<std::pair<std::string, std::string>> env = {{"PATH", path.path()}};

        const CommandResult help = runCommand({script, "--help"}, env);
        EXPECT_EQ(help.exitCode, 0) << help.err;
        EXPECT_EQ(help.out.rfind("Usage: ", 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");

        const CommandResult bad = runCommand({script, "--no-such-option"}, env);
        EXPECT_EQ(fileState(model), modelBefore) << model << " was written";
        EXPECT_EQ(bad.exitCode, 2) << bad.out << bad.err;
        const auto lines = splitLines(bad.err);
        ASSERT_GE(lines.size(), 2u) << bad.err;
        EXPECT_NE(lines[0].find("--no-such-option"), std::string::npos) << bad.err;
        EXPECT_EQ(lines[1].rfind("Usage: ", 0), 0u) << bad.err;
        EXPECT_EQ(bad.err.find("line "), std::string::npos) << "a shell error: " << bad.err;
        for (const char* command : {"cmake", "apt-get", "sudo", "dpkg-query", "Xvfb"}) {
            EXPECT_EQ(path.calls(command), "") << command << " was run";
        }
    }
}

}  // namespace
