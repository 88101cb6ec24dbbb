// The obj_fit program on files and pipes: what it writes, and what it leaves behind on failure.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fit/fit_files.h"
#include "fit/fit_lines.h"
#include "support/process.h"
#include "support/viewer_session.h"

namespace {

constexpr Milliseconds kRunTimeout(20000);

// Long enough to cross the program's 1 MiB reading pieces many times, with lines that straddle
// their borders, CR LF ends and a last line without a line feed.
std::string bigModel() {
    std::string text = "# grid\r\n";
    const int n = 400;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            text += "v " + std::to_string(i * 2.5) + " " + std::to_string(j) + " -17.125\r\n";
    for (int k = 1; k + 2 <= n * n; k += 3)
        text += "f " + std::to_string(k) + " " + std::to_string(k + 1) + " -1\r\n";
    return text + "v 1e3 1e3 1e3";
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

CommandResult runFit(const std::vector<std::string>& args, const std::string& stdinText = "",
                     const std::vector<std::pair<std::string, std::string>>& env = {}) {
    ProcessOptions options;
    options.args = {OBJ_FIT_BINARY};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.stdinText = stdinText;
    options.env = env;
    ChildProcess child(options);
    const auto code = child.wait(kRunTimeout);
    return {code, child.out(), child.err()};
}

// The program's copy is the in-memory fitting of the same text, whichever way it travels.
TEST(ObjFit, fileToFileMatchesTheFittingOfTheText) {
    TempDir dir;
    const std::string model = bigModel();
    dir.write("in.obj", model);
    const CommandResult r = runFit({"--up", "z", dir.file("in.obj"), dir.file("out.obj")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(dir.file("out.obj")), fit::fitText(model, fit::UpAxis::z));
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"in.obj", "out.obj"}));
}

// Cut into parts far smaller than its lines, a file still fits exactly as a whole: parts start
// at line starts only, the byte-order mark is looked for in the first part only, and a line
// longer than a part belongs to the part where it starts.
TEST(ObjFit, tinyPartsFitLikeTheWholeText) {
    TempDir dir;
    const std::string model = "\xEF\xBB\xBFv 1000 5 -400\r\n# " + std::string(300, 'v') +
                              "\n  v 1600 5 400 " + std::string(200, ' ') + "# end\nvn 0 0 1\n" +
                              "f 1 2 -1\n" + bigModel().substr(0, 5000) + "\nv 1 2 3";
    dir.write("in.obj", model);
    for (const size_t partBytes : {size_t(1), size_t(7), size_t(64), size_t(1000)}) {
        fit::Failure failure;
        ASSERT_TRUE(fit::fitFile(dir.file("in.obj"), dir.file("out.obj"), fit::UpAxis::z,
                                 failure, partBytes))
            << fit::failureMessage(failure);
        EXPECT_EQ(readFile(dir.file("out.obj")), fit::fitText(model, fit::UpAxis::z))
            << partBytes;
    }
}

TEST(ObjFit, pipeToStandardOutputIsSpooledAndTheSpoolRemoved) {
    TempDir tmp;
    const std::string model = bigModel();
    const CommandResult r = runFit({}, model, {{"TMPDIR", tmp.path()}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, fit::fitText(model, fit::UpAxis::y));
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{});
}

TEST(ObjFit, fittingInPlaceReplacesTheFileWhole) {
    TempDir dir;
    const std::string model = bigModel();
    dir.write("model.obj", model);
    const CommandResult r = runFit({dir.file("model.obj"), dir.file("model.obj")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir.file("model.obj")), fit::fitText(model, fit::UpAxis::y));
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"model.obj"});
}

// Every failure: exit status 1, one line on standard error that names the file and the cause,
// nothing on standard output, and the files in the folder exactly as they were.
struct FailureCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's folder
    std::string errStart;           // the start of the one error line, "@" for the folder
    std::string errHas;
    bool emptyTmpDir;  // TMPDIR names a folder that does not exist
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string withFolder(std::string s, const std::string& folder) {
    const size_t at = s.find('@');
    return at == std::string::npos ? s : s.replace(at, 1, folder);
}

class Failing : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failing, reportsOneLineAndLeavesNoPartialOutput) {
    const FailureCase& c = GetParam();
    TempDir dir;
    dir.write("in.obj", bigModel());
    dir.write("old.obj", "v 1 2 3\n");
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(withFolder(a, dir.path()));
    std::vector<std::pair<std::string, std::string>> env;
    if (c.emptyTmpDir) env.push_back({"TMPDIR", dir.file("no such folder")});
    const CommandResult r = runFit(args, "v 0 0 0\n", env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    const std::string start = withFolder(c.errStart, dir.path());
    EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"folder", "in.obj", "old.obj"}));
    EXPECT_EQ(readFile(dir.file("old.obj")), "v 1 2 3\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Failing,
    ::testing::Values(
        FailureCase{"missingInput", {"@/missing.obj", "@/old.obj"},
                    "obj_fit: '@/missing.obj': не удаётся открыть: ", "No such file", false},
        FailureCase{"inputIsAFolder", {"@/folder", "@/old.obj"},
                    "obj_fit: '@/folder': не удаётся прочитать: ", "Is a directory", false},
        FailureCase{"outputFolderMissing", {"@/in.obj", "@/none/out.obj"},
                    "obj_fit: '@/none/out.obj': не удаётся создать: ", "No such file", false},
        FailureCase{"outputIsAFolder", {"@/in.obj", "@/folder"},
                    "obj_fit: '@/folder': не удаётся создать: ", "Is a directory", false},
        FailureCase{"fullDisk", {"@/in.obj", "/dev/full"},
                    "obj_fit: '/dev/full': не удаётся записать: ", "No space left", false},
        FailureCase{"noTemporaryFolderForAPipe", {"-", "@/old.obj"},
                    "obj_fit: '@/no such folder': не удаётся создать временный файл: ",
                    "No such file", true},
        FailureCase{"unknownOption", {"--down", "@/in.obj"},
                    "obj_fit: неизвестный параметр '--down' (obj_fit [--up y|z]", "", false},
        FailureCase{"upWithoutAxis", {"@/in.obj", "--up"},
                    "obj_fit: после --up нужна ось y или z (obj_fit [--up y|z]", "", false},
        FailureCase{"upWithAnotherAxis", {"--up", "x", "@/in.obj"},
                    "obj_fit: после --up нужна ось y или z", "", false},
        FailureCase{"threeFiles", {"@/in.obj", "@/old.obj", "@/third.obj"},
                    "obj_fit: лишний аргумент '@/third.obj' (obj_fit [--up y|z]", "", false}));

TEST(ObjFit, helpGoesToStandardOutput) {
    const CommandResult r = runFit({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("Использование: obj_fit [--up y|z] [ВХОД.obj|-] [ВЫХОД.obj|-]\n", 0), 0u)
        << r.out;
    EXPECT_EQ(r.err, "");
}

// After "--" a name that looks like an option is a file.
TEST(ObjFit, doubleDashEndsTheOptions) {
    TempDir dir;
    dir.write("--up", "v 5 6 7\n");
    ProcessOptions options;
    options.args = {OBJ_FIT_BINARY, "--", "--up"};
    options.workDir = dir.path();
    options.stdinText = "";
    ChildProcess child(options);
    EXPECT_EQ(child.wait(kRunTimeout), 0) << child.err();
    EXPECT_EQ(child.out(), "v 0 0 0\n");
}

}  // namespace
