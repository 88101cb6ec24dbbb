// obj_fit: writes a copy of an OBJ file whose model is centred and scaled to the viewer's view.
//   obj_fit [--up y|z] [IN.obj|-] [OUT.obj|-]
#include <fcntl.h>

#include <iostream>
#include <new>
#include <string>

#include "app/standard_descriptors.h"
#include "fit/fit_cleanup.h"
#include "fit/fit_files.h"
#include "load/memory_advice.h"

namespace {

constexpr int kFailure = 1;
constexpr int kUsageError = 2;  // as the launcher and the scripts end on a wrong command line
constexpr const char* kUsage = "obj_fit [--up y|z] [ВХОД.obj|-] [ВЫХОД.obj|-]";

struct Options {
    fit::UpAxis up = fit::UpAxis::y;
    std::string in = fit::kStandardStream;
    std::string out = fit::kStandardStream;
    bool help = false;
};

void printHelp() {
    std::cout << "Использование: " << kUsage << '\n'
              << "Пишет копию OBJ файла, в которой модель помещена в начало координат и "
                 "уменьшена или увеличена под камеру просмотрщика.\n"
              << "  --up y     модель стоит на оси Y (по умолчанию): только поместить\n"
              << "  --up z     модель стоит на оси Z: повернуть её осью Y вверх\n"
              << "  --         дальше только файлы, даже если начинаются с '-'\n"
              << "  -h, --help показать эту справку\n"
              << "Без файлов или с '-' читает стандартный ввод и пишет в стандартный вывод.\n";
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

}  // namespace

int main(int argc, char** argv) {
    // Read-only, so that a write to a closed standard output still fails as it would have,
    // while the files opened below never take its place.
    holdClosedStandardDescriptors(O_RDONLY);
    // Eight threads would otherwise reserve 64 MiB of address space each for their own malloc
    // arenas, which under an address-space limit (ulimit -v) fails the fitting for nothing.
    shareAllocatorArenas();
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
