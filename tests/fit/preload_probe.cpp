// A library a test preloads into the program behind the launcher's. When the program's main
// starts GLUT, after every library's constructor has run, it writes the program's environment,
// one entry a line, to the file named by OBJ_TEST_ENVIRONMENT_OUT. Looked up through it,
// glXGetProcAddressARB finds nothing for the GL functions named, separated by blanks, in
// OBJ_TEST_HIDDEN_GL: the libraries before it see a driver without them.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

// " name1 name2 ", so that a name is found with its blanks around it.
const std::string& hiddenNames() {
    static const std::string names = [] {
        const char* listed = std::getenv("OBJ_TEST_HIDDEN_GL");
        return " " + std::string(listed ? listed : "") + " ";
    }();
    return names;
}

}  // namespace

extern "C" void glutInit(int* argc, char** argv) {
    using Init = void (*)(int*, char**);
    static const auto real = reinterpret_cast<Init>(::dlsym(RTLD_NEXT, "glutInit"));
    if (const char* path = std::getenv("OBJ_TEST_ENVIRONMENT_OUT")) {
        if (FILE* out = std::fopen(path, "w")) {
            for (char** entry = environ; *entry; ++entry) std::fprintf(out, "%s\n", *entry);
            std::fclose(out);
        }
    }
    if (real) real(argc, argv);
}

extern "C" void (*glXGetProcAddressARB(const unsigned char* name))() {
    using Lookup = void (*(*)(const unsigned char*))();
    static const auto real = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "glXGetProcAddressARB"));
    const std::string padded = " " + std::string(reinterpret_cast<const char*>(name)) + " ";
    if (hiddenNames().find(padded) != std::string::npos) return nullptr;
    return real ? real(name) : nullptr;
}
