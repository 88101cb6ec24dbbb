// Helpers for the package and script tests.
#include "package/package_tools.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

// Gives the package tests their file names, an unpacked tree and a PATH of links, mostly by
// running dpkg's tools and reading folders. The file names are joined from build-time macros and
// the architecture dpkg prints; UnpackedPackage hands the .deb's name to dpkg-deb and keeps the
// exit status and stderr for the test to look at. FakePath fills its bin folder with links once,
// when it is constructed. After that fake() swaps a link for a script, and record() uses fake() to
// make a script whose log calls() reads back.
std::optional<std::string> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry in PATH means the current directory, so "" becomes "./name".
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

namespace {

std::string architecture() {
    const CommandResult r = runCommand({"dpkg", "--print-architecture"});
    // The output is cut at its first line end, so "amd64\n" gives "amd64" and the file name gets
    // no line break.
    return r.out.empty() ? "unknown" : r.out.substr(0, r.out.find('\n'));
}

}  // namespace

std::string debianPackagePath() {
    return std::string(PACKAGE_DIR) + "/" + kPackageName + "_" + PROJECT_VERSION + "_" +
           architecture() + ".deb";
}

std::string tarballPath() {
    return std::string(PACKAGE_DIR) + "/" + kPackageName + "-" + PROJECT_VERSION + "-Linux.tar.gz";
}

UnpackedPackage::UnpackedPackage() {
    const CommandResult r = runCommand({"dpkg-deb", "-x", debianPackagePath(), dir_.path()});
    ok_ = r.exitCode == 0;
    error_ = r.err;
}

namespace {

void collectFiles(const std::string& root, const std::string& relative, std::set<std::string>& files) {
    DIR* dir = ::opendir((root + "/" + relative).c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = relative.empty() ? name : relative + "/" + name;
        struct stat st {};
        // lstat does not follow links: a link to a folder is listed as a file and not entered, so
        // a link that points back up the tree cannot make the recursion endless.
        if (::lstat((root + "/" + path).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            collectFiles(root, path, files);
        } else {
            files.insert(path);
        }
    }
    ::closedir(dir);
}

}  // namespace

std::set<std::string> filesUnder(const std::string& dir) {
    std::set<std::string> files;
    collectFiles(dir, "", files);
    return files;
}

FakePath::FakePath() {
    const std::string bin = dir_.file("bin");
    ::mkdir(bin.c_str(), 0755);
    for (const char* systemDir : {"/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
        DIR* dir = ::opendir(systemDir);
        if (!dir) continue;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            // The first directory of the system PATH that has a name wins, as it would there:
            // the link for a later one fails, as the name is taken.
            if (::symlink((std::string(systemDir) + "/" + name).c_str(), (bin + "/" + name).c_str()) != 0) {
                continue;
            }
        }
        ::closedir(dir);
    }
}

void FakePath::hide(const std::string& name) const { dir_.remove("bin/" + name); }

void FakePath::fake(const std::string& name, const std::string& body) const {
    // The name may still be a link to the system's program. It has to go first, as opening it for
    // writing would follow the link.
    hide(name);
    dir_.write("bin/" + name, "#!/bin/sh\n" + body + "\n");
    ::chmod(dir_.file("bin/" + name).c_str(), 0755);
}

void FakePath::record(const std::string& name) const {
    // "$*" joins the arguments with spaces, so a call with a and "b c" is logged as "a b c".
    fake(name, "echo \"$*\" >> '" + dir_.file(name + ".calls") + "'");
}

std::string FakePath::calls(const std::string& name) const {
    return readFile(dir_.file(name + ".calls")).value_or("");
}
