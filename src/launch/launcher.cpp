// obj_viewer_shader, the installed command: reads its options, asks for a model when given
// none, looks at the model, and replaces itself with the program, started in the shader folder
// (it opens its shaders by bare name), with the library preloaded that feeds it an unpacked or
// streamed model, fits the model as it is uploaded, and presses keys, turns the model and
// writes a picture once the first frame is shown. The program keeps this process's id and
// signals; nothing of the launcher's runs beside it, but for a picture the private X server it
// draws on, which ends with it. The program, the shaders and the library are found relative to
// this file, so the installed tree can move.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/standard_descriptors.h"
#include "launch/handover.h"
#include "launch/launch_messages.h"
#include "launch/launch_options.h"
#include "launch/launcher_exit.h"
#include "launch/launcher_text.h"
#include "launch/model_kind.h"
#include "launch/model_limit.h"
#include "launch/model_prompt.h"
#include "launch/model_reader.h"
#include "launch/model_source.h"
#include "launch/picture_request.h"
#include "launch/png_file.h"
#include "launch/private_display.h"
#include "launch/program_start.h"
#include "launch/shader_copy.h"
#include "load/file_replacement.h"

namespace {

using namespace launch;

// The folder that holds the launcher, links resolved.
std::string ownFolder(const char* argv0) {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string self = n > 0 ? std::string(path, static_cast<size_t>(n)) : argv0;
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : self.substr(0, slash);
}

std::string installedShaders(const std::string& here) { return here + "/" + text::kToShaders; }

// The last line of --help: the man page, and console.md under the prefix the launcher lies in,
// or where it would lie when it is not there (beside the launcher in the build folder).
std::string manualLine(const std::string& here) {
    const std::string gloss = here + "/" + text::kToConsoleGloss;
    char* real = ::realpath(gloss.c_str(), nullptr);
    const std::string shown = real ? real : gloss;
    std::free(real);
    return text::kHelpLastLine + shown + "\n";
}

int help(const std::string& here) {
    const std::string shaders = installedShaders(here);
    char* real = ::realpath(shaders.c_str(), nullptr);
    const std::string folder = real ? real : shaders;
    std::free(real);
    std::fputs((std::string(kUsageLine) + "\n" + text::kHelpBeforeFolder + folder +
                text::kHelpAfterFolder + manualLine(here))
                   .c_str(),
               stdout);
    return 0;
}

std::vector<std::string> shaderFiles() {
    std::vector<std::string> files;
    const std::string all = text::kShaderFiles;
    for (size_t at = 0; at < all.size();) {
        const size_t blank = std::min(all.find(' ', at), all.size());
        if (blank > at) files.push_back(all.substr(at, blank - at));
        at = blank + 1;
    }
    return files;
}

int copy(const std::string& here, const std::string& to) {
    const CopyOutcome outcome = copyShaders(installedShaders(here), to, shaderFiles());
    if (!outcome.copied) refuse(outcome.line);
    printLine(stdout, outcome.line);
    return 0;
}

bool namesADisplay(const LaunchOptions& options) {
    return std::find(options.glutArgs.begin(), options.glutArgs.end(), "-display") !=
           options.glutArgs.end();
}

// A picture is taken on a private X server, so that no window shows on the user's screen,
// unless GLUT's -display names a display to take it on.
bool wantsPrivateDisplay(const LaunchOptions& options) {
    return options.output && !namesADisplay(options);
}

// A display from the environment, or one that GLUT's -display names.
bool hasDisplay(const LaunchOptions& options) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return namesADisplay(options);
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME")) return home;
    const passwd* user = ::getpwuid(::getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

// The program's own prompt; an answer that names no file ends the launcher with the program's
// own lines, on standard output as the program prints them.
std::string askForModel() {
    std::fputs(kPrompt, stdout);
    std::fflush(stdout);
    const Answer answer = readAnswer(STDIN_FILENO, homeFolder());
    if (!answer.names) {
        std::fputs(notFoundLines(answer.path).c_str(), stdout);
        std::exit(kFailureStatus);
    }
    return answer.path;
}

void enterShaderFolder(const std::string& chosen, const std::string& here) {
    const std::string folder = chosen.empty() ? installedShaders(here) : chosen;
    struct stat st {};
    if (!chosen.empty() && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        refuse("папки шейдеров '" + fromWorkingDirectory(chosen) + "' нет");
    if (::chdir(folder.c_str()) != 0)
        refuseFailedCall("не удаётся перейти в папку шейдеров '" + fromWorkingDirectory(folder) + "'");
}

// Why the picture at `target` cannot be written: its folder is not there or not writable, or a
// folder is at its name; 0 when it can be. A file written in place needs only to be writable.
int pictureTargetError(const PictureTarget& target) {
    if (target.inPlace)
        return ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
    const std::string folder = folderOf(target.path);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
    if (::stat(target.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
    return 0;
}

// Refuses, before anything starts, a picture that cannot be written where it is to go. What
// the library finds only as it writes (a full disk) it tells in the same words, naming the
// file as handed over.
void checkPictureTarget(const ModelPlace& picture) {
    PictureTarget target;
    const int error = findPictureTarget(picture.path, target) ? pictureTargetError(target) : errno;
    if (error != 0) refuseWith(pictureFailureLine(picture.shown, std::strerror(error)));
}

[[noreturn]] void startOnFile(const Start& start, const ModelPlace& place, const OpenedModel& model,
                              uint64_t limit) {
    const ModelKind outer = kindOf(model.head, model.size);
    if (outer.packing == Packing::none) {
        if (!outer.foreign.empty()) refuseWith(notObjLine(place.shown, outer.foreign));
        const uint64_t size = static_cast<uint64_t>(model.size);
        if (size > limit) refuseWith(overLimitLine(place.shown, size, limit));
        if (place.folderFd < 0) startProgram(start, place.path, start.options.fit);
        handOn(model.fd);
        startProgram(start, "/dev/fd/" + std::to_string(model.fd), start.options.fit);
    }
    ModelReader reader(model.fd, model.head);
    ModelKind inner;
    if (!reader.peek(inner, model.size)) refuseWith(readFailureLine(place.shown, reader.failure()));
    if (!inner.foreign.empty()) refuseWith(notObjLine(place.shown, inner.foreign));
    if (::lseek(model.fd, 0, SEEK_SET) != 0) refuseFailedCall("не удаётся передать модель программе");
    feedProgram(start, model.fd, -1, place.shown, limit);
}

// A stream is read once: only its raw head is looked at here, and the library's thread looks
// inside a compressed one as it unpacks it.
[[noreturn]] void startOnStream(const Start& start, const ModelPlace& place, const OpenedModel& model,
                                uint64_t limit) {
    const bool ended = model.head.size() < kSniffBytes;
    const ModelKind kind = kindOf(model.head, ended ? static_cast<long long>(model.head.size()) : -1);
    if (kind.packing == Packing::none && !kind.foreign.empty())
        refuseWith(notObjLine(place.shown, kind.foreign));
    const int headFd = model.head.empty() ? -1 : sealedCopy(model.head);
    feedProgram(start, model.fd, headFd, place.shown, limit);
}

[[noreturn]] void startOn(const Start& start, const ModelPlace& place) {
    const OpenedModel model = openModel(place);
    if (model.shape == ModelShape::unopened) {
        if (place.folderFd >= 0) handOn(place.folderFd);
        startProgram(start, place.path, false);
    }
    if (model.readError != 0)
        refuseWith(readFailureLine(place.shown, {ReadFault::readError, Packing::none, model.readError}));
    const uint64_t limit = modelLimitHere();
    if (model.shape == ModelShape::regular) startOnFile(start, place, model, limit);
    startOnStream(start, place, model, limit);
}

}  // namespace

int main(int argc, char** argv) {
    holdClosedStandardDescriptors(O_RDWR);
    const LaunchOptions options = readOptions(std::vector<std::string>(argv + 1, argv + argc));
    const std::string here = ownFolder(argv[0]);
    switch (options.action) {
        case Action::mistake: mistake(options.mistake);
        case Action::help: return help(here);
        case Action::version: printLine(stdout, std::string(kCommandName) + " " + text::kVersion); return 0;
        case Action::copyShaders: return copy(here, options.copyTo);
        case Action::run: break;
    }
    Start start{here, options, std::nullopt, wantsPrivateDisplay(options)};
    if (!start.privateDisplay && !hasDisplay(options))
        refuse("нет дисплея (не заданы DISPLAY и WAYLAND_DISPLAY): окно открыть негде");
    if (options.output) {
        start.picture = placeFile(*options.output);
        checkPictureTarget(*start.picture);
    }
    const ModelPlace place =
        options.model ? placeModel(*options.model, true) : placeModel(askForModel(), false);
    enterShaderFolder(options.shaderDir, here);
    startOn(start, place);
}
