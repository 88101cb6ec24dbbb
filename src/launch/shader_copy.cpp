// --copy-shaders: all of the installed shader files or none.
#include "launch/shader_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "load/retried_io.h"

namespace launch {

namespace {

constexpr size_t kCopyBlock = 1 << 16;

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What one call has put in place so far, taken back when it fails.
struct Made {
    std::vector<std::string> folders;      // outermost first
    std::vector<std::string> temporaries;  // beside their targets, in the same order
    std::vector<std::string> renamed;

    void takeBack() const {
        for (const std::string& file : temporaries) ::unlink(file.c_str());
        for (const std::string& file : renamed) ::unlink(file.c_str());
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
            ::rmdir(folder->c_str());
    }
};

// mkdir -p, keeping the folders it made.
bool makeFolders(const std::string& dir, Made& made) {
    for (size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
        const std::string prefix = dir.substr(0, end);
        if (::mkdir(prefix.c_str(), 0777) == 0) made.folders.push_back(prefix);
        else if (errno != EEXIST) return false;
        if (end == std::string::npos) break;
    }
    return isFolder(dir);
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool copyBytes(int in, int out) {
    char buffer[kCopyBlock];
    for (;;) {
        const ssize_t n = readSome(in, buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) return true;
        if (!writeAll(out, buffer, static_cast<size_t>(n))) return false;
    }
}

// Copies `source` into a new temporary file in `dir`, whose name it adds to `made` first.
bool writeTemporary(const std::string& source, const std::string& dir, Made& made) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0) {
        if (in >= 0) ::close(in);
        return false;
    }
    std::string name = dir + "/.obj_viewer_shader-XXXXXX";
    const int out = ::mkostemp(name.data(), O_CLOEXEC);
    if (out >= 0) made.temporaries.push_back(name);
    bool ok = out >= 0 && copyBytes(in, out) &&
              ::fchmod(out, st.st_mode & 0777 & ~currentUmask()) == 0;
    if (out >= 0 && ::close(out) != 0) ok = false;
    ::close(in);
    return ok;
}

// Renames without ever replacing a file that has appeared since the check; where the file
// system cannot rename so, a hard link does the same, and where it has none, a check.
bool placeWithoutReplacing(const std::string& temporary, const std::string& target) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(temporary.c_str(), target.c_str()) == 0) return ::unlink(temporary.c_str()) == 0;
    if (errno == EEXIST || exists(target)) return false;
    return ::rename(temporary.c_str(), target.c_str()) == 0;
}

std::string joined(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files) text += (text.empty() ? "" : " ") + file;
    return text;
}

CopyOutcome failed(const Made& made, const std::string& line) {
    made.takeBack();
    return {false, line};
}

}  // namespace

CopyOutcome copyShaders(const std::string& from, const std::string& to,
                        const std::vector<std::string>& files) {
    for (const std::string& file : files)
        if (exists(to + "/" + file))
            return {false, "'" + to + "/" + file + "' уже есть: шейдеры не скопированы, ничего не изменено"};
    Made made;
    if (!makeFolders(to, made)) return failed(made, "не удаётся создать папку '" + to + "'");
    for (const std::string& file : files)
        if (!writeTemporary(from + "/" + file, to, made))
            return failed(made, "не удаётся записать '" + to + "/" + file + "'");
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string target = to + "/" + files[i];
        if (!placeWithoutReplacing(made.temporaries[i], target))
            return failed(made, "не удаётся записать '" + target + "'");
        made.renamed.push_back(target);
    }
    return {true, "Шейдеры скопированы в папку " + to + ": " + joined(files)};
}

}  // namespace launch
