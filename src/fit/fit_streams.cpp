// The input and output files of a fitting.
#include "fit/fit_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "fit/fit_cleanup.h"
#include "load/file_replacement.h"

namespace fit {

namespace {

constexpr const char* kDefaultTempDir = "/tmp";
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPrivateMode = 0600;  // as mkostemp makes them, until fchmod sets the mode
constexpr const char* kTempSuffix = ".XXXXXX";
constexpr size_t kTempSuffixBytes = 7;

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The temporary name beside `path`: ".NAME.XXXXXX", NAME cut (at a UTF-8 character's start) so
// that the whole stays within NAME_MAX, however long a name the user gave.
std::string tempPatternBeside(const std::string& path) {
    const std::string dir = folderPrefixOf(path);
    std::string base = path.substr(dir.size());
    const size_t room = NAME_MAX - 1 - kTempSuffixBytes;
    if (base.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    return dir + "." + base + kTempSuffix;
}

// Gives the copy the old file's owner and group where the system lets this process do so;
// like cp, it is no failure when it does not (EPERM for another owner without the right to it).
void keepOwner(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // The copy keeps this process's owner: as much as could be kept.
    }
}

}  // namespace

Input::~Input() {
    if (fd_ > 2) ::close(fd_);
}

bool Input::open(const std::string& path, Failure& failure) {
    name_ = inputName(path);
    fd_ = path == kStandardStream ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        failure = failed(name_, kCannotOpen);
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        start_ = ::lseek(fd_, 0, SEEK_CUR);
        end_ = st.st_size;
        return start_ >= 0 || (failure = failed(name_, kCannotRead), false);
    }
    return spool(failure);
}

// A file that goes away however the process ends: unnamed, or unlinked at once.
int createSpool(const char* dir) {
    const int fd = openUnnamedFile(dir, kPrivateMode);
    if (fd >= 0 || errno != EOPNOTSUPP) return fd;
    std::string name = std::string(dir) + "/obj_fit" + kTempSuffix;
    const int named = createGuardedTemp(name, O_CLOEXEC);
    if (named >= 0) unlinkGuardedTemp();
    return named;
}

bool Input::spool(Failure& failure) {
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = kDefaultTempDir;
    // Taken first: memory running out (std::bad_alloc) must find no descriptor open here.
    std::vector<char> buffer(kChunkBytes);
    const int spoolFd = createSpool(dir);
    if (spoolFd < 0) {
        failure = failed(dir, kCannotCreateTemporary);
        return false;
    }
    bool ok = true;
    for (;;) {
        const ssize_t n = readSome(fd_, buffer.data(), buffer.size());
        if (n < 0) {
            failure = failed(name_, kCannotRead);
            ok = false;
        } else if (n > 0 && !writeAll(spoolFd, buffer.data(), static_cast<size_t>(n))) {
            failure = failed(dir, kCannotWriteTemporary);
            ok = false;
        }
        if (n > 0) end_ += n;
        if (n <= 0 || !ok) break;
    }
    if (fd_ > 2) ::close(fd_);
    fd_ = spoolFd;
    start_ = 0;
    return ok;
}

bool Output::open(const std::string& path, Failure& failure) {
    name_ = outputName(path);
    if (path == kStandardStream) {
        fd_ = STDOUT_FILENO;
        return true;
    }
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        return fd_ >= 0 || (failure = failed(name_, kCannotCreate), false);
    }
    if (!followLinks(path, finalPath_)) {
        failure = failed(name_, kCannotCreate);
        return false;
    }
    tempPath_ = tempPatternBeside(finalPath_);
    fd_ = openUnnamedFile(folderOf(finalPath_), kPrivateMode);
    unnamed_ = fd_ >= 0;
    if (!unnamed_ && errno == EOPNOTSUPP) fd_ = createGuardedTemp(tempPath_, O_CLOEXEC);
    if (fd_ < 0) {
        tempPath_.clear();
        failure = failed(name_, kCannotCreate);
        return false;
    }
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    if (exists) keepOwner(fd_, st);
    if (::fchmod(fd_, exists ? st.st_mode & 07777 : kNewFileMode & ~currentUmask()) != 0) {
        failure = failed(name_, kCannotCreate);
        return false;
    }
    return true;
}

bool Output::flush(Failure& failure) {
    const bool ok = writeAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok || (failure = failed(name_, kCannotWrite), false);
}

bool Output::finish(Failure& failure) {
    if (!flush(failure)) return false;
    if (tempPath_.empty()) return true;
    // Named before it is closed: an unnamed file goes with its last descriptor.
    if (unnamed_ && nameGuardedTemp(fd_, tempPath_) != 0) {
        failure = failed(name_, kCannotWrite);
        return false;
    }
    unnamed_ = false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || renameGuardedTemp(finalPath_) != 0) {
        failure = failed(name_, kCannotWrite);
        return false;
    }
    tempPath_.clear();
    return true;
}

void Output::discard() {
    if (fd_ > 2) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty() && !unnamed_) unlinkGuardedTemp();
    tempPath_.clear();
    unnamed_ = false;
}

}  // namespace fit
