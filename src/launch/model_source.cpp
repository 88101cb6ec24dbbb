// Finding the model from where the user stands and reading its first bytes.
#include "launch/model_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "launch/launch_messages.h"
#include "launch/model_kind.h"
#include "load/retried_io.h"

namespace launch {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The working directory's name: $PWD when it is absolute and names this folder, which keeps
// the names the user sees (through links) as they were; else getcwd. Empty when it has none
// that fits (longer than PATH_MAX, or removed).
std::string workingDirectory() {
    struct stat here {}, named {};
    const char* pwd = std::getenv("PWD");
    if (pwd && pwd[0] == '/' && ::stat(".", &here) == 0 && ::stat(pwd, &named) == 0 &&
        sameFile(here, named))
        return pwd;
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string();
}

// `folder` + "/" + `name`, or empty when there is no folder or the whole would not fit.
std::string joinedIfFits(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.size() + 1 + name.size() >= PATH_MAX) return {};
    return (folder == "/" ? "" : folder) + "/" + name;
}

}  // namespace

std::string fromWorkingDirectory(const std::string& typed) {
    if (typed[0] == '/') return typed;
    const std::string path = joinedIfFits(workingDirectory(), typed);
    return path.empty() ? typed : path;
}

ModelPlace placeModel(const std::string& typed, bool dashIsStandardInput) {
    ModelPlace place;
    place.typed = typed;
    place.shown = typed;
    if (typed == "-" && dashIsStandardInput) {
        place.standardInput = true;
        place.shown = kStandardInputName;
        return place;
    }
    if (typed[0] == '/') {
        place.path = typed;
        return place;
    }
    place.path = joinedIfFits(workingDirectory(), typed);
    if (!place.path.empty()) return place;
    place.folderFd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    place.path = "/dev/fd/" + std::to_string(place.folderFd) + "/" + typed;
    return place;
}

ModelPlace placeFile(const std::string& typed) { return placeModel(typed, false); }

std::string readUpTo(int fd, size_t limit, int& error) {
    std::string bytes(limit, '\0');
    size_t done = 0;
    error = 0;
    while (done < limit) {
        const ssize_t n = readSome(fd, bytes.data() + done, limit - done);
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

OpenedModel openModel(const ModelPlace& place) {
    OpenedModel model;
    struct stat st {};
    if (place.standardInput) {
        model.fd = 0;
    } else {
        const int at = place.folderFd >= 0 ? place.folderFd : AT_FDCWD;
        const std::string& path = place.folderFd >= 0 ? place.typed : place.path;
        if (::fstatat(at, path.c_str(), &st, 0) != 0 || S_ISDIR(st.st_mode)) return model;
        model.fd = ::openat(at, path.c_str(), O_RDONLY | O_CLOEXEC);
        if (model.fd < 0) return model;
    }
    if (::fstat(model.fd, &st) == 0 && S_ISREG(st.st_mode) && !place.standardInput) {
        model.shape = ModelShape::regular;
        model.size = static_cast<long long>(st.st_size);
    } else {
        model.shape = ModelShape::stream;
    }
    model.head = readUpTo(model.fd, kSniffBytes, model.readError);
    return model;
}

}  // namespace launch
