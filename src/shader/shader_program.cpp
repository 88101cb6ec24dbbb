// Shader files to compiled stages to one linked program.
#include "shader/shader_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

namespace {

constexpr GLsizei kInfoLogSize = 512;
constexpr size_t kReadBlockBytes = 64 << 10;

// Reads the whole of a regular file into `text`. Anything else, a directory, a FIFO, a device or
// a socket, is refused without blocking: a FIFO without a writer would stop start-up in open().
bool readRegularFile(const std::string& path, std::string& text) {
    // O_NONBLOCK has to be given here, because the file type is checked only once the descriptor
    // exists. O_CLOEXEC keeps the descriptor out of any program started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    // Asks about the open descriptor, not the path, so the answer concerns the very file that is
    // read below.
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    // Only saves reallocations; the loop reads to the end of the file whatever size was reported.
    if (ok) text.reserve(static_cast<size_t>(status.st_size));
    char block[kReadBlockBytes];
    while (ok) {
        const ssize_t got = ::read(fd, block, sizeof block);
        // A signal interrupted the read before any byte arrived, so trying again loses nothing.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // Zero is the end of the file and means success; a negative count is a read error,
            // which leaves a partial text behind.
            ok = got == 0;
            break;
        }
        text.append(block, static_cast<size_t>(got));
    }
    ::close(fd);
    return ok;
}

}  // namespace

std::string loadShaderSource(const std::string& path) {
    std::string text;
    if (!readRegularFile(path, text)) {
        std::cerr << "Не удалось открыть файл шейдера: " << path << std::endl;
        // Returns a fresh empty string, so bytes read before an error never reach the compiler.
        return std::string();
    }
    return text;
}

GLuint compileShader(GLenum stage, const std::string& source) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    // GL copies the text during this call, so the pointer need not outlive it. A null length array
    // means the string ends at its NUL.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != 0) return shader;
    // Zero-filled, so the print below has a terminated string even if GL writes nothing.
    char log[kInfoLogSize] = {};
    glGetShaderInfoLog(shader, kInfoLogSize, nullptr, log);
    std::cerr << "Ошибка компиляции шейдера:\n" << log << std::endl;
    glDeleteShader(shader);
    return 0;
}

GLuint createShaderProgram(const std::string& vertexPath, const std::string& fragmentPath) {
    const std::string vertexSource = loadShaderSource(vertexPath);
    const std::string fragmentSource = loadShaderSource(fragmentPath);
    // Tested after both reads, so two unreadable files are both reported in one run.
    if (vertexSource.empty() || fragmentSource.empty()) return 0;
    const GLuint vertexShader = compileShader(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragmentShader = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (vertexShader == 0 || fragmentShader == 0) {
        // At least one id is 0 in this branch, so at most one of these two deletions runs.
        if (vertexShader != 0) glDeleteShader(vertexShader);
        if (fragmentShader != 0) glDeleteShader(fragmentShader);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 0) {
        char log[kInfoLogSize] = {};
        glGetProgramInfoLog(program, kInfoLogSize, nullptr, log);
        std::cerr << "Ошибка линковки шейдерной программы:\n" << log << std::endl;
        // Deleting the program detaches its shaders, so the two deletions that follow can release
        // them at once.
        glDeleteProgram(program);
        glDeleteShader(vertexShader);
        glDeleteShader(fragmentShader);
        return 0;
    }
    // The shaders are still attached, so GL only marks them for deletion and frees them together
    // with the program.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    return program;
}
