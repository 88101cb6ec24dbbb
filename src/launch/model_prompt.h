// The question the launcher asks when it is given no model: the program's own prompt, asked
// here because a relative answer must be taken from where the user stands, not from the shader
// folder the program runs in. Needs no GL context.
#pragma once

#include <cstddef>
#include <string>

namespace launch {

extern const char* const kPrompt;  // "Введите путь к OBJ файлу: "

// The program's own prompt takes at most this many bytes; a longer answer names no file.
constexpr size_t kMaxAnswerBytes = 4096;

struct Answer {
    bool names = false;  // false: the answer names no file and is refused
    std::string path;    // what to open; for a refused answer, the answer as it is shown
};

// Reads one line from `fd` (its line feed is not part of it) and not one byte more, so that what
// follows in a pipe stays there for whoever reads it next: at a terminal, the line the user
// typed, with the terminal's own editing. An empty line, one past kMaxAnswerBytes (reading stops
// one byte past the limit, so an endless one ends at once) or one holding NUL bytes names no
// file; the answer shown then has its NUL bytes dropped. A leading "~/" is the home folder
// `home` (when not empty). A typed "-" is the file named "-", as at the program's own prompt.
// A read error ends the line as the end of the input does.
Answer readAnswer(int fd, const std::string& home);

// The program's two lines for a path that names no file, each with its line end.
std::string notFoundLines(const std::string& shown);

}  // namespace launch
