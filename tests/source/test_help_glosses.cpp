// docs/console.md against the --help of both built commands: every line they print has one row
// in that command's --help table there, and every row there a line. The launcher's --help is
// written by the build from the shader catalogue and the key table, so a program or a key added
// there fails here until its English is added.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/viewer_session.h"

namespace {

const std::string kEllipsis = "…";

// The lines of `markdown` between `heading` ("## …") and the next heading, or none without it.
std::vector<std::string> sectionLines(const std::string& markdown, const std::string& heading) {
    std::vector<std::string> lines;
    bool inside = false;
    size_t at = 0;
    while (at < markdown.size()) {
        const size_t end = std::min(markdown.find('\n', at), markdown.size());
        const std::string line = markdown.substr(at, end - at);
        at = end + 1;
        if (line.rfind("## ", 0) == 0) {
            if (inside) break;
            inside = line == heading;
        } else if (inside) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The code spans of a table row's first cell, with the "\|" that a table needs for "|" read
// back; none for a line that is no row, the table's header or its rule.
std::vector<std::string> firstCellSpans(const std::string& row) {
    if (row.rfind("| `", 0) != 0) return {};
    size_t end = 1;
    while (end < row.size() && !(row[end] == '|' && row[end - 1] != '\\')) ++end;
    const std::string cell = row.substr(1, end - 1);
    std::vector<std::string> spans;
    for (size_t open = cell.find('`'); open != std::string::npos;) {
        const size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        std::string span = cell.substr(open + 1, close - open - 1);
        for (size_t bar = span.find("\\|"); bar != std::string::npos; bar = span.find("\\|", bar + 1))
            span.erase(bar, 1);
        spans.push_back(span);
        open = cell.find('`', close + 1);
    }
    return spans;
}

// A gloss stands for a line when the two are equal, or when it ends in "…" and the line starts
// with the rest of it and goes on: the end is a path that depends on where the command lies.
bool glosses(const std::string& gloss, const std::string& line) {
    if (gloss.size() <= kEllipsis.size()) return gloss == line;
    const size_t fixed = gloss.size() - kEllipsis.size();
    if (gloss.compare(fixed, kEllipsis.size(), kEllipsis) != 0) return gloss == line;
    return line.size() > fixed && line.compare(0, fixed, gloss, 0, fixed) == 0;
}

// What is wrong between the table under `heading` and `help`: a section that is not there, a
// line printed with no row or with more than one, and a row that no line printed.
std::vector<std::string> glossFaults(const std::string& markdown, const std::string& heading,
                                     const std::string& help) {
    std::vector<std::string> glossed;
    for (const std::string& row : sectionLines(markdown, heading))
        for (const std::string& span : firstCellSpans(row)) glossed.push_back(span);
    if (glossed.empty()) return {"no table under " + heading};
    std::vector<std::string> faults;
    std::vector<bool> used(glossed.size(), false);
    size_t at = 0;
    while (at < help.size()) {
        const size_t end = std::min(help.find('\n', at), help.size());
        const std::string line = help.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        int rows = 0;
        for (size_t i = 0; i < glossed.size(); ++i) {
            if (!glosses(glossed[i], line)) continue;
            ++rows;
            used[i] = true;
        }
        if (rows != 1) faults.push_back(std::to_string(rows) + " rows for: " + line);
    }
    for (size_t i = 0; i < glossed.size(); ++i)
        if (!used[i]) faults.push_back("no line for the row: " + glossed[i]);
    return faults;
}

struct Command {
    const char* binary;
    const char* heading;
};

TEST(HelpGlosses, everyHelpLineOfBothCommandsHasOneRowAndEveryRowALine) {
    const std::optional<std::string> markdown = readFile(CONSOLE_GLOSS);
    ASSERT_TRUE(markdown.has_value()) << CONSOLE_GLOSS;
    for (const Command& command : {Command{LAUNCHER_BINARY, "## `obj_viewer_shader --help`"},
                                   Command{OBJ_FIT_BINARY, "## `obj_fit --help`"}}) {
        SCOPED_TRACE(command.binary);
        const CommandResult help = runCommand({command.binary, "--help"});
        ASSERT_EQ(help.exitCode, 0) << help.err;
        for (const std::string& fault : glossFaults(*markdown, command.heading, help.out))
            ADD_FAILURE() << fault << "\n(docs/console.md, " << command.heading << ")";
    }
}

// The rule on a small page: rows in another section do not count, "\|" is "|", "…" stands for
// the rest of a line but not for nothing, and a blank line needs no row.
TEST(HelpGlosses, aLineWithoutItsRowOrWithTwoAndARowWithoutItsLineAreFound) {
    const std::string page =
        "## `tool --help`\n\n"
        "| Printed | Meaning |\n|---|---|\n"
        "| `Использование: tool [a\\|b]` | usage |\n"
        "| `  -x       икс` / `  -y       игрек` | x / y |\n"
        "| `Папка …` | the folder … |\n"
        "| `Папка /tmp…` | the folder /tmp… |\n"
        "| `  -z       зет` | z, no longer printed |\n"
        "| `Коды выхода: …` | exit codes |\n"
        "\n## other\n\n| `  -w       дубль` | w |\n";
    const std::string help =
        "Использование: tool [a|b]\n\n  -x       икс\n  -y       игрек\n  -w       дубль\n"
        "Папка /tmp/x\nКоды выхода: \n";
    EXPECT_EQ(glossFaults(page, "## `tool --help`", help),
              (std::vector<std::string>{"0 rows for:   -w       дубль", "2 rows for: Папка /tmp/x",
                                        "0 rows for: Коды выхода: ",
                                        "no line for the row:   -z       зет",
                                        "no line for the row: Коды выхода: …"}));
    EXPECT_EQ(glossFaults(page, "## `other --help`", help),
              std::vector<std::string>{"no table under ## `other --help`"});
}

}  // namespace
