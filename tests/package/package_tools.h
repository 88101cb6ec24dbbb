// Helpers for the package and script tests: the built package, its tree unpacked, the tools
// that read it, and a PATH whose commands can be faked or hidden.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/viewer_session.h"

// The full path of `name` found in PATH, or nullopt.
std::optional<std::string> findProgram(const std::string& name);

// The lines of a text, without their line ends.
std::vector<std::string> splitLines(const std::string& text);

// The package's name, in its file name and its control file.
constexpr const char* kPackageName = "obj-viewer-shader";

// The .deb that the package_build test made: obj-viewer-shader_<version>_<arch>.deb.
std::string debianPackagePath();
// The tarball of the same tree.
std::string tarballPath();

// The package's tree unpacked with dpkg-deb -x into a temporary folder.
class UnpackedPackage {
public:
    UnpackedPackage();
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    // The path of an installed file given as it is installed ("/usr/bin/obj_viewer_shader").
    std::string file(const std::string& installedPath) const { return dir_.path() + installedPath; }

private:
    TempDir dir_;
    bool ok_ = false;
    std::string error_;
};

// Every regular file under `dir`, as paths relative to it.
std::set<std::string> filesUnder(const std::string& dir);

// A PATH for a script under test: every program of the system's, except those hidden, behind
// fake commands (small shell scripts) of the test's own.
class FakePath {
public:
    FakePath();
    void hide(const std::string& name) const;
    // A command `name` that runs `body` as a POSIX shell script.
    void fake(const std::string& name, const std::string& body) const;
    // A command that appends its arguments as one line to calls(name) and exits 0.
    void record(const std::string& name) const;
    std::string calls(const std::string& name) const;
    std::string path() const { return dir_.file("bin"); }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
};
