// obj_fit: writes a copy of an OBJ file whose model is centred and scaled to the viewer's view.
//   obj_fit [--up y|z] [IN.obj|-] [OUT.obj|-]
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string>

#include "app/standard_descriptors.h"
#include "fit/fit_cleanup.h"
#include "fit/fit_files.h"

namespace {

constexpr int kFailure = 1;
constexpr int kUsageError = 2;  // as the launcher and the scripts end on a wrong command line
constexpr const char* kUsage = "obj_fit [--up y|z] [ВХОД.obj|-] [ВЫХОД.obj|-]";

// Blocks from this size up get mappings of their own, given back whole when they are freed.
constexpr int kOwnMappingBytes = 128 << 10;

struct Options {
    fit::UpAxis up = fit::UpAxis::y;
    std::string in = fit::kStandardStream;
    std::string out = fit::kStandardStream;
    bool help = false;
};

// console.md as installed under the prefix this command lies in, links and dots resolved, or
// as it would lie when it is not there (beside the command in the build folder).
std::string installedConsoleGloss() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string program = n > 0 ? std::string(self, static_cast<size_t>(n)) : "";
    const std::string gloss = program.substr(0, program.rfind('/') + 1) + FIT_TO_CONSOLE_GLOSS;
    char* real = ::realpath(gloss.c_str(), nullptr);
    const std::string shown = real ? real : gloss;
    std::free(real);
    return shown;
}

void printHelp() {
    std::cout << "Использование: " << kUsage << '\n'
              << "Пишет копию OBJ файла, в которой модель помещена в начало координат и "
                 "уменьшена или увеличена под камеру просмотрщика.\n"
              << "  --up y     модель стоит на оси Y (по умолчанию): только поместить\n"
              << "  --up z     модель стоит на оси Z: повернуть её осью Y вверх\n"
              << "  --         дальше только файлы, даже если начинаются с '-'\n"
              << "  -h, --help показать эту справку\n"
              << "Без файлов или с '-' читает стандартный ввод и пишет в стандартный вывод.\n"
              << "Подробнее: man obj_fit; перевод сообщений на английский: "
              << installedConsoleGloss() << '\n';
}

// Fills `options` from the command line; on a mistake prints its one line and returns false.
bool parseOptions(int argc, char** argv, Options& options) {
    int files = 0;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (isOption && arg == "--") {
            optionsEnded = true;
        } else if (isOption && (arg == "-h" || arg == "--help")) {
            options.help = true;
        } else if (isOption && arg == "--up") {
            const std::string axis = i + 1 < argc ? argv[++i] : "";
            if (axis != "y" && axis != "z") {
                std::cerr << "obj_fit: после --up нужна ось y или z (" << kUsage << ")" << std::endl;
                return false;
            }
            options.up = axis == "z" ? fit::UpAxis::z : fit::UpAxis::y;
        } else if (isOption) {
            std::cerr << "obj_fit: неизвестный параметр '" << arg << "' (" << kUsage << ")"
                      << std::endl;
            return false;
        } else if (files < 2) {
            (files++ == 0 ? options.in : options.out) = arg;
        } else {
            std::cerr << "obj_fit: лишний аргумент '" << arg << "' (" << kUsage << ")" << std::endl;
            return false;
        }
    }
    return true;
}

// Makes the address space the fitting holds a matter of what it allocates, not of how its
// threads happen to run, so that under a limit on it (ulimit -v) one input always has one
// outcome. A worker thread that allocates would get an arena of its own, reserved at 64 MiB
// (128 MiB while it is made, whether or not that fits at that moment): one arena serves all,
// and the workers hardly allocate anyway (fit_files.h). glibc would also raise the size from
// which blocks are mapped on their own each time it sees such a block freed, so that the same
// block would come from the heap or from a mapping depending on what was freed before; the size
// is fixed at glibc's own start value.
void keepAddressSpaceSteady() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // Read-only, so that a write to a closed standard output still fails as it would have,
    // while the files opened below never take its place.
    holdClosedStandardDescriptors(O_RDONLY);
    keepAddressSpaceSteady();
    fit::installSignalCleanup();
    Options options;
    try {
        if (!parseOptions(argc, argv, options)) return kUsageError;
        if (options.help) {
            printHelp();
            return 0;
        }
        fit::Failure failure;
        if (!fit::fitFile(options.in, options.out, options.up, failure)) {
            std::cerr << fit::failureMessage(failure) << std::endl;
            return kFailure;
        }
    } catch (const std::bad_alloc&) {
        // Outside the fitting itself (which reports it with its file), hardly any memory is used.
        std::cerr << "obj_fit: недостаточно памяти" << std::endl;
        return kFailure;
    }
    return 0;
}
