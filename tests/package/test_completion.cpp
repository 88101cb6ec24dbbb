// The bash completion of both commands, each file loaded into a bash of its own, without
// bash-completion's helpers, and asked as bash asks it: COMP_WORDS and COMP_CWORD set, then the
// function that `complete` registered for the command, in a folder of models, other files and
// subfolders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "package/package_tools.h"

namespace {

// The trailing slash matters, as check() appends the bare command name: each completion file must
// be named exactly as its command.
const std::string kCompletions = std::string(SOURCE_DIR) + "/packaging/completions/";

// Run as: bash -c kAsk _ FOLDER COMPLETION_FILE COMMAND WORD... (the last word is the one being
// completed). Prints the offers, one a line.
const std::string kAsk = R"sh(cd -- "$1" || exit 3
source "$2" || exit 3
shift 2
registered="$(complete -p "$1")" || exit 3
function="${registered##*-F }"
function="${function%% *}"
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="${COMP_WORDS[*]}"
COMP_POINT=${#COMP_LINE}
"$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
for offer in "${COMPREPLY[@]}"; do printf '%s\n' "$offer"; done
)sh";

// One command line and the complete set of offers expected for it: an offer too many fails the
// case as much as a missing one.
struct Case {
    const char* command;
    // Give at least one word, an empty string where nothing is typed yet; with none, COMP_CWORD
    // would be 0 and point at the command itself.
    std::vector<std::string> words;  // after the command; the last is being completed
    std::set<std::string> offers;
};

// SetUp makes these folders and the cases expect them as offers. The space in one name shows
// whether an offer stays whole: split at the blank, it would print as two lines and match nothing.
const std::set<std::string> kFolders = {"models", "more shaders"};
// Models in every form the launcher unpacks, in any letter case.
const std::set<std::string> kViewerModels = {"model.obj",    "PART.OBJ",     "scan.obj.gz",
                                             "Mesh.OBJ.XZ",  "tank.obj.zst", "ROCK.Obj.Gz",
                                             "models",       "more shaders"};
// The compressed models lie in the same folder but must not be offered here.
const std::set<std::string> kFitModels = {"model.obj", "PART.OBJ", "models", "more shaders"};

class BashCompletion : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp, and GoogleTest then leaves out the test's body.
        if (!findProgram("bash")) GTEST_SKIP() << "bash is not installed";
        // Some names are near misses that no model case expects: scan.gz has no .obj, scan.obj.bz2
        // another compression, and obj.zst and png no dot before the ending.
        for (const char* file : {"model.obj", "PART.OBJ", "scan.obj.gz", "Mesh.OBJ.XZ", "tank.obj.zst",
                                 "ROCK.Obj.Gz", "notes.txt", "scan.gz", "scan.obj.bz2", "obj.zst",
                                 "picture.png", "SHOT.PNG", "png"}) {
            dir_.write(file, "v 0 0 0\n");
        }
        for (const std::string& folder : kFolders) ::mkdir(dir_.file(folder).c_str(), 0755);
    }

    // Each case gets a new bash, so nothing carries over. A failed ASSERT leaves the function and
    // skips the remaining cases; a failed EXPECT goes on.
    void check(const std::vector<Case>& cases) const {
        for (const Case& c : cases) {
            std::string line = c.command;
            for (const std::string& word : c.words) line += " '" + word + "'";
            SCOPED_TRACE(line);
            // "ask" becomes $0, so the folder is $1 and the completion file $2; after shift 2 the
            // command and its words remain. For --up and an empty word, COMP_WORDS has three
            // entries, COMP_CWORD is 2, and the function gets "" as the current word and --up as
            // the previous one.
            std::vector<std::string> args = {"bash", "--noprofile", "--norc", "-c", kAsk, "ask",
                                             dir_.path(), kCompletions + c.command, c.command};
            args.insert(args.end(), c.words.begin(), c.words.end());
            const CommandResult r = runCommand(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            // The script's exit status does not reflect a failure inside the completion function,
            // but a message from bash, such as an unknown helper, shows up here.
            EXPECT_EQ(r.err, "");
            const std::vector<std::string> lines = splitLines(r.out);
            EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), c.offers) << r.out;
        }
    }

    TempDir dir_;
};

// "M" must give Mesh.OBJ.XZ without model.obj, so the typed prefix keeps its case although endings
// match in any.
TEST_F(BashCompletion, viewerOffersItsOptionsAxesModelsAndFolders) {
    check({
        {"obj_viewer_shader", {"--up", ""}, {"y", "z"}},
        {"obj_viewer_shader", {"--sh"}, {"--shaders"}},
        {"obj_viewer_shader", {"--no"}, {"--no-fit"}},
        {"obj_viewer_shader", {"--co"}, {"--copy-shaders"}},
        {"obj_viewer_shader", {"--ver"}, {"--version"}},
        {"obj_viewer_shader", {""}, kViewerModels},
        {"obj_viewer_shader", {"--fit", "--up", "z", "--shaders", "models", ""}, kViewerModels},
        {"obj_viewer_shader", {"sc"}, {"scan.obj.gz"}},
        {"obj_viewer_shader", {"M"}, {"Mesh.OBJ.XZ"}},
        {"obj_viewer_shader", {"t"}, {"tank.obj.zst"}},
        {"obj_viewer_shader", {"--shaders", ""}, kFolders},
        {"obj_viewer_shader", {"--copy-shaders", "m"}, kFolders},
        {"obj_viewer_shader", {"--copy-shaders", "models", ""}, {}},
        {"obj_viewer_shader", {"model.obj", "-i"}, {"-iconic", "-indirect"}},
        {"obj_viewer_shader", {"model.obj", "-geometry", ""}, {}},
        {"obj_viewer_shader", {"--", "-"}, {}},
        {"obj_viewer_shader", {"-display", ":0", ""}, kViewerModels},
    });
}

// In the last case -1,2 starts with a dash but is the value of --turn, so models still follow.
TEST_F(BashCompletion, viewerOffersPicturesAfterOutputAndNothingForKeysTurnOrSize) {
    check({
        {"obj_viewer_shader", {"--ou"}, {"--output"}},
        {"obj_viewer_shader", {"--t"}, {"--turn"}},
        {"obj_viewer_shader", {"--k"}, {"--keys"}},
        {"obj_viewer_shader", {"--si"}, {"--size"}},
        {"obj_viewer_shader", {"--output", ""}, {"picture.png", "SHOT.PNG", "models", "more shaders"}},
        {"obj_viewer_shader", {"--output", "p"}, {"picture.png"}},
        {"obj_viewer_shader", {"--keys", ""}, {}},
        {"obj_viewer_shader", {"--turn", ""}, {}},
        {"obj_viewer_shader", {"--output", "t.png", "--size", ""}, {}},
        {"obj_viewer_shader",
         {"--size", "64", "--output", "t.png", "--keys", "2W", "--turn", "-1,2", ""},
         kViewerModels},
    });
}

TEST_F(BashCompletion, fitToolOffersItsOptionsAxesAndTwoObjFiles) {
    check({
        {"obj_fit", {"--up", ""}, {"y", "z"}},
        {"obj_fit", {"--h"}, {"--help"}},
        {"obj_fit", {"-"}, {"--up", "-h", "--help", "--"}},
        {"obj_fit", {""}, kFitModels},
        {"obj_fit", {"--up", "z", "model.obj", ""}, kFitModels},
        {"obj_fit", {"model.obj", "-"}, {}},
        {"obj_fit", {"model.obj", "fitted.obj", ""}, {}},
    });
}

}  // namespace
