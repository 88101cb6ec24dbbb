// The layout of src/: no two files include each other's headers, directly or through a chain,
// every folder of src/ keeps its files short, and README's layout table names what each folder
// includes of the others. Read from the real #include lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/viewer_session.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = fs::path(SOURCE_DIR) / "src";

// The folders whose files must stay short, and how short.
const std::set<std::string> kShortFileFolders = {"obj",    "model", "app", "render",
                                                 "shader", "load",  "fit", "launch"};
constexpr size_t kMostLines = 350;

bool isSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c";
}

// A file and the header it names: "fit/fit_files.cpp" includes "fit/fit_streams.h".
struct Include {
    std::string from;
    std::string header;
};

// A header and its source file are one unit ("fit/fit_files"): what the unit's files include
// is what the unit depends on, so a .cpp that includes a header whose own header includes the
// .cpp's header closes a circle.
std::string unitOf(const std::string& file) { return fs::path(file).replace_extension().string(); }

// Every #include "..." of every source file under root, each naming a file found under root:
// first relative to root, then to the including file's folder. System headers and files of
// the build are not there and are left out.
// The name in a line `#include "name"` (blanks allowed around the '#'), or "" for any other.
std::string includedName(const std::string& line) {
    const auto skipBlanks = [&](size_t at) { return line.find_first_not_of(" \t", at); };
    size_t at = skipBlanks(0);
    if (at == std::string::npos || line[at] != '#') return "";
    at = skipBlanks(at + 1);
    const std::string keyword = "include";
    if (at == std::string::npos || line.compare(at, keyword.size(), keyword) != 0) return "";
    at = skipBlanks(at + keyword.size());
    if (at == std::string::npos || line[at] != '"') return "";
    const size_t end = line.find('"', at + 1);
    return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}

std::vector<Include> readIncludes(const fs::path& root) {
    std::vector<Include> includes;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || !isSource(entry.path())) continue;
        const std::string from = fs::relative(entry.path(), root).string();
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            const std::string name = includedName(line);
            if (name.empty()) continue;
            for (const fs::path& base : {root, entry.path().parent_path()}) {
                const fs::path named = (base / name).lexically_normal();
                if (!fs::is_regular_file(named)) continue;
                includes.push_back({from, fs::relative(named, root).string()});
                break;
            }
        }
    }
    return includes;
}

// One include of a unit on another, with the lines that make it.
using Edges = std::map<std::string, std::map<std::string, Include>>;

// The circles of units, each as the includes that go round it once, in order, starting from
// its first unit by name.
std::vector<std::vector<Include>> includeCircles(const std::vector<Include>& includes) {
    Edges edges;
    for (const Include& i : includes) {
        const std::string a = unitOf(i.from), b = unitOf(i.header);
        if (a != b) edges[a].emplace(b, i);
    }
    std::vector<std::vector<Include>> circles;
    std::vector<std::string> path;
    // A depth-first walk from `start` through units after it by name: every circle is found
    // from its first unit alone.
    std::function<void(const std::string&, const std::string&)> walk =
        [&](const std::string& start, const std::string& unit) {
            const auto out = edges.find(unit);
            if (out == edges.end()) return;
            for (const auto& [next, include] : out->second) {
                if (next == start) {
                    std::vector<Include> circle;
                    for (size_t k = 0; k < path.size(); ++k)
                        circle.push_back(edges.at(path[k]).at(path[(k + 1) % path.size()]));
                    circles.push_back(circle);
                } else if (next > start &&
                           std::find(path.begin(), path.end(), next) == path.end()) {
                    path.push_back(next);
                    walk(start, next);
                    path.pop_back();
                }
            }
        };
    std::vector<std::string> units;
    for (const auto& [unit, unused] : edges) units.push_back(unit);
    for (const std::string& unit : units) {
        path = {unit};
        walk(unit, unit);
    }
    return circles;
}

std::string folderOf(const std::string& file) {
    return fs::path(file).begin()->string();
}

std::string describe(const std::vector<Include>& circle) {
    std::string text;
    for (const Include& i : circle) text += "\n  " + i.from + " includes " + i.header;
    return text;
}

// A tree of files under a temporary folder, each path with its text.
void writeTree(const TempDir& dir, const std::map<std::string, std::string>& files) {
    for (const auto& [name, text] : files) {
        fs::create_directories(fs::path(dir.file(name)).parent_path());
        dir.write(name, text);
    }
}

TEST(IncludeGraph, findsEveryCircleOfUnitsAndNothingElse) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::vector<std::string> circles;  // each as describe() gives it
    };
    const std::vector<Case> cases = {
        {"a header and a source of the same unit",
         {{"a/x.h", ""}, {"a/x.cpp", "#include \"a/x.h\"\n"}}, {}},
        {"a chain without a way back",
         {{"a/x.h", "#include \"a/y.h\"\n"}, {"a/y.h", "#include <vector>\n"},
          {"a/y.cpp", "#include \"a/y.h\"\n#include \"missing/z.h\"\n"}},
         {}},
        {"a source and a header that include each other's units",
         {{"a/x.h", ""}, {"a/x.cpp", "#include \"a/x.h\"\n  #  include \"a/y.h\"\n"},
          {"a/y.h", "#include \"a/x.h\"\n"}},
         {"\n  a/x.cpp includes a/y.h\n  a/y.h includes a/x.h"}},
        {"three units round, through a header named beside its includer",
         {{"a/x.h", "#include \"y.h\"\n"}, {"a/y.h", "#include \"b/z.h\"\n"},
          {"b/z.cpp", "#include \"a/x.h\"\n"}, {"b/z.h", ""}},
         {"\n  a/x.h includes a/y.h\n  a/y.h includes b/z.h\n  b/z.cpp includes a/x.h"}},
        {"an include in a comment is no include",
         {{"a/x.h", "// #include \"a/y.h\"\n"}, {"a/y.h", "#include \"a/x.h\"\n"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeTree(dir, c.files);
        std::vector<std::string> found;
        for (const auto& circle : includeCircles(readIncludes(dir.path())))
            found.push_back(describe(circle));
        EXPECT_EQ(found, c.circles);
    }
}

TEST(IncludeGraph, noFilesOfSrcIncludeEachOther) {
    const std::vector<Include> includes = readIncludes(kSourceRoot);
    ASSERT_GT(includes.size(), 50u) << "the #include lines of " << kSourceRoot << " were not read";
    for (const auto& circle : includeCircles(includes))
        ADD_FAILURE() << "include circle:" << describe(circle);
}

// README's layout table: for each "| `src/FOLDER` | what | may include |" row, the last column.
std::map<std::string, std::string> mayIncludeColumns() {
    const std::string rowStart = "| `src/", folderEnd = "` |";
    std::map<std::string, std::string> rows;
    std::ifstream in(fs::path(SOURCE_DIR) / "README.md");
    for (std::string line; std::getline(in, line);) {
        line.erase(line.find_last_not_of(" \t\r") + 1);
        const size_t folderEndAt = line.find(folderEnd, rowStart.size());
        if (line.rfind(rowStart, 0) != 0 || folderEndAt == std::string::npos) continue;
        if (line.size() < 2 || line.compare(line.size() - 2, 2, " |") != 0) continue;
        const size_t columnStart = line.rfind("| ", line.size() - 3);
        if (columnStart == std::string::npos || columnStart <= folderEndAt) continue;
        rows[line.substr(rowStart.size(), folderEndAt - rowStart.size())] =
            line.substr(columnStart + 2, line.size() - 2 - columnStart - 2);
    }
    return rows;
}

// A folder's row names each header it includes from another folder: the folder whole
// (`src/load`) or the header itself (`load/load_workers.h`).
TEST(SourceLayout, readmeNamesWhatEachFolderIncludesOfTheOthers) {
    const std::map<std::string, std::string> rows = mayIncludeColumns();
    ASSERT_GT(rows.size(), 5u) << "README's layout table was not read";
    for (const Include& i : readIncludes(kSourceRoot)) {
        const std::string from = folderOf(i.from), to = folderOf(i.header);
        if (from == to) continue;
        ASSERT_TRUE(rows.count(from)) << "README's layout table has no row for src/" << from;
        const std::string& column = rows.at(from);
        const bool named = column.find("`src/" + to + "`") != std::string::npos ||
                           column.find("`" + i.header + "`") != std::string::npos;
        EXPECT_TRUE(named) << "src/" << from << "'s row does not name " << i.header << " ("
                           << i.from << " includes it): " << column;
    }
}

TEST(SourceLayout, noFileOfSrcIsOverTheLimit) {
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot)) {
        const std::string file = fs::relative(entry.path(), kSourceRoot).string();
        if (!entry.is_regular_file() || !kShortFileFolders.count(folderOf(file))) continue;
        ++files;
        std::ifstream in(entry.path());
        size_t lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        EXPECT_LE(lines, kMostLines) << file;
    }
    EXPECT_GT(files, 30u);
}

}  // namespace
