// The question the launcher asks when it is given no model.
#include "launch/model_prompt.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace launch {

const char* const kPrompt = "Введите путь к OBJ файлу: ";

namespace {

// One byte at a time: a larger read would take bytes past the line end out of a pipe.
std::string readLine(int fd) {
    std::string line;
    while (line.size() <= kMaxAnswerBytes) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        line.push_back(c);
    }
    return line;
}

}  // namespace

Answer readAnswer(int fd, const std::string& home) {
    std::string line = readLine(fd);
    Answer answer;
    const bool hasNul = line.find('\0') != std::string::npos;
    answer.names = !line.empty() && line.size() <= kMaxAnswerBytes && !hasNul;
    line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
    if (answer.names && !home.empty() && line.compare(0, 2, "~/") == 0)
        line = home + "/" + line.substr(2);
    answer.path = line;
    return answer;
}

std::string notFoundLines(const std::string& shown) {
    return "Модель '" + shown + "' не найдена!\nНе удалось загрузить модель.\n";
}

}  // namespace launch
