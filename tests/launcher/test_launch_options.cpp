// The launcher's reading of its command line: what each line asks for, the order rules, and the
// words of every mistake, with no program started.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "launch/launch_options.h"
#include "support/console_text.h"

namespace {

using launch::Action;
using launch::LaunchOptions;
using launch::readOptions;

// Passes argument lists straight to readOptions and compares the returned choices with a table, so
// no process or display is involved. The first table covers the action, fitting, axis, model, GLUT
// arguments and shader folders. A second one covers the options that prepare a start, with their
// value forms and their dependence on one another. Both expect a mistake to come back as a
// complete line of text, and a last test ties the usage line to the text expected elsewhere.
struct Case {
    const char* name;
    std::vector<std::string> args;
    Action action;
    std::string mistake = "";  // for Action::mistake
    bool fit = true;
    char up = 'y';
    // No value means that no model was named, which is different from an empty name: {""} yields a
    // model that is the empty string.
    std::optional<std::string> model = std::nullopt;
    // GLUT's options together with their values, in the order given, whether they stood before or
    // after the model.
    std::vector<std::string> glutArgs = {};
    std::string shaderDir = "";
    std::string copyTo = "";
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the object's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LauncherOptionsReading : public ::testing::TestWithParam<Case> {};

TEST_P(LauncherOptionsReading, givesTheActionAndChoicesOrTheFirstMistake) {
    const Case& c = GetParam();
    const LaunchOptions o = readOptions(c.args);
    EXPECT_EQ(o.action, c.action);
    // Compared for every action, so help, version, copying and running must all leave the text
    // empty.
    EXPECT_EQ(o.mistake, c.mistake);
    // The remaining choices are compared only for a run. A row for another action can therefore
    // leave its later fields at their defaults.
    if (c.action != Action::run) return;
    EXPECT_EQ(o.fit, c.fit);
    EXPECT_EQ(o.up, c.up);
    EXPECT_EQ(o.model, c.model);
    EXPECT_EQ(o.glutArgs, c.glutArgs);
    EXPECT_EQ(o.shaderDir, c.shaderDir);
}

// Instantiated for the whole table, but it has something to check only in the rows that ask for
// copying. The others pass without reading any options.
TEST_P(LauncherOptionsReading, copyShadersNamesItsFolder) {
    const Case& c = GetParam();
    if (c.action == Action::copyShaders) {
        EXPECT_EQ(readOptions(c.args).copyTo, c.copyTo);
    }
}

using namespace console::launcher;
using console::extraArgument;
using console::kUpNeedsAnAxis;
using console::unknownOption;

// Arguments are read from left to right and the first decisive one settles the result: "--help"
// before "--bogus" gives help, the other way round gives the mistake. A GLUT option takes the next
// word as its value whatever it looks like, so "-display --help" asks for no help. After the
// model, GLUT's options are still accepted, while the launcher's own, "--" included, are refused.
// The name function at the end needs names that are unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherOptionsReading,
    ::testing::Values(
        Case{"nothingAsksForTheModel", {}, Action::run},
        Case{"aModelIsFittedWithYUp", {"m.obj"}, Action::run, "", true, 'y', "m.obj"},
        Case{"fitIsTheDefaultKept", {"--fit", "m.obj"}, Action::run, "", true, 'y', "m.obj"},
        Case{"noFitAndUpZ", {"--no-fit", "--up", "z", "m.obj"}, Action::run, "", false, 'z', "m.obj"},
        Case{"standardInput", {"-"}, Action::run, "", true, 'y', "-"},
        Case{"doubleDashMakesAnOptionTheModel", {"--", "--help"}, Action::run, "", true, 'y', "--help"},
        Case{"doubleDashAloneAsksForTheModel", {"--"}, Action::run},
        Case{"emptyModelIsStillTheModel", {""}, Action::run, "", true, 'y', ""},
        Case{"glutOptionsBeforeAndAfterTheModel",
             {"-geometry", "300x200+4+3", "m.obj", "-display", ":5", "-sync", "-iconic", "-direct",
              "-indirect", "-gldebug"},
             Action::run, "", true, 'y', "m.obj",
             {"-geometry", "300x200+4+3", "-display", ":5", "-sync", "-iconic", "-direct",
              "-indirect", "-gldebug"}},
        Case{"glutValueMayLookLikeAnOption", {"-display", "--help", "m.obj"}, Action::run, "", true,
             'y', "m.obj", {"-display", "--help"}},
        Case{"ownShaders", {"--shaders", "my shaders", "m.obj"}, Action::run, "", true, 'y', "m.obj",
             {}, "my shaders"},
        Case{"helpEndsTheReading", {"--help", "--bogus"}, Action::help},
        Case{"shortHelp", {"-h", "m.obj"}, Action::help},
        Case{"versionAfterFit", {"--fit", "--version"}, Action::version},
        Case{"copyShaders", {"--copy-shaders", "mine"}, Action::copyShaders, "", true, 'y',
             std::nullopt, {}, "", "mine"},
        Case{"unknownOption", {"--bogus", "m.obj"}, Action::mistake, unknownOption("--bogus")},
        Case{"shortUnknownOption", {"-x"}, Action::mistake, unknownOption("-x")},
        Case{"mistakeBeforeHelp", {"--bogus", "--help"}, Action::mistake, unknownOption("--bogus")},
        Case{"upWithoutAxis", {"--up"}, Action::mistake, kUpNeedsAnAxis},
        Case{"upWithAnotherAxis", {"--up", "x", "m.obj"}, Action::mistake, kUpNeedsAnAxis},
        Case{"twoModels", {"a.obj", "b.obj"}, Action::mistake, extraArgument("b.obj") + kOneModelOnly},
        Case{"secondModelAfterDoubleDash", {"--", "a.obj", "b.obj"}, Action::mistake,
             extraArgument("b.obj") + kOneModelOnly},
        Case{"ownOptionAfterTheModel", {"a.obj", "--no-fit"}, Action::mistake,
             optionAfterTheModel("--no-fit")},
        Case{"helpAfterTheModel", {"a.obj", "--help"}, Action::mistake, optionAfterTheModel("--help")},
        Case{"doubleDashAfterTheModel", {"a.obj", "--"}, Action::mistake, optionAfterTheModel("--")},
        Case{"glutOptionWithoutValue", {"a.obj", "-geometry"}, Action::mistake,
             valueMissing("-geometry")},
        Case{"shadersWithoutFolder", {"--shaders"}, Action::mistake, valueMissing("--shaders")},
        Case{"shadersWithAnEmptyFolder", {"--shaders", "", "m.obj"}, Action::mistake,
             valueMissing("--shaders")},
        Case{"copyShadersWithoutFolder", {"--copy-shaders"}, Action::mistake,
             valueMissing("--copy-shaders")},
        Case{"copyShadersWithAnEmptyFolder", {"--copy-shaders", ""}, Action::mistake,
             valueMissing("--copy-shaders")},
        Case{"copyShadersWithAModel", {"--copy-shaders", "mine", "a.obj"}, Action::mistake,
             kCopyShadersTakesOnlyAFolder},
        Case{"copyShadersAfterAnOption", {"--no-fit", "--copy-shaders", "mine"}, Action::mistake,
             kCopyShadersTakesOnlyAFolder}),
    [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

// A prepared start: --output, --keys, --turn and --size in the forms the library reads, the
// keys those the program's key table binds, --size only beside --output, all before the model.
struct PreparedCase {
    const char* name;
    std::vector<std::string> args;
    std::string mistake = "";  // empty: read as below
    std::optional<std::string> output = std::nullopt;
    // An empty string and no value differ here as well: {"--keys", ""} is a valid request for no
    // keys, whereas an empty --output is a missing value.
    std::optional<std::string> keys = std::nullopt;
    std::optional<std::string> turn = std::nullopt;
    std::optional<int> size = std::nullopt;
};

void PrintTo(const PreparedCase& c, std::ostream* os) { *os << c.name; }

class PreparedStartReading : public ::testing::TestWithParam<PreparedCase> {};

TEST_P(PreparedStartReading, takesTheValuesTheLibraryReadsOrTellsTheMistake) {
    const PreparedCase& c = GetParam();
    const LaunchOptions o = readOptions(c.args);
    EXPECT_EQ(o.mistake, c.mistake);
    // The table has no column for the action: a row without a mistake must run, and one with a
    // mistake must report it.
    EXPECT_EQ(o.action, c.mistake.empty() ? Action::run : Action::mistake);
    // After a mistake the other fields are not compared, so nothing here settles what they hold.
    if (!c.mistake.empty()) return;
    EXPECT_EQ(o.output, c.output);
    EXPECT_EQ(o.keys, c.keys);
    EXPECT_EQ(o.turn, c.turn);
    EXPECT_EQ(o.size, c.size);
    // Each row that is read without a mistake must therefore name m.obj as its model.
    EXPECT_EQ(o.model, std::optional<std::string>("m.obj"));
    // Tests whether the values are present, not what they contain, so --keys with an empty string
    // still counts as preparing the start. The size is left out: it is accepted only together with
    // an output, which already counts.
    EXPECT_EQ(launch::preparesTheStart(o), c.output || c.keys || c.turn);
}

// The limits are tried from both sides where it matters: size 4096 is taken, 0 and 4097 are
// refused, and a turn of 3600.5 degrees is past ten full turns of 360. Keys fail in two ways: a
// printable character with no binding, such as x, 6 or 0, is named by itself, while a blank, an
// escape or a non-ASCII letter rejects the whole value. --size may stand before --output, so their
// dependence cannot be judged when --size is met. "m.obj --output" is reported for its position,
// not for its missing value.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreparedStartReading,
    ::testing::Values(
        PreparedCase{"noneAsked", {"m.obj"}},
        PreparedCase{"thumbnailerOrder", {"--size", "256", "--output", "t.png", "m.obj"}, "", "t.png",
                     std::nullopt, std::nullopt, 256},
        PreparedCase{"everyBoundKind",
                     {"--output", "p.png", "--keys", "2wWhHeEiIpP5", "--turn", "-30.5,+12", "m.obj"}, "",
                     "p.png", "2wWhHeEiIpP5", "-30.5,+12"},
        PreparedCase{"keysAndTurnWithoutAPicture", {"--keys", "3", "--turn", "0,30", "m.obj"}, "",
                     std::nullopt, "3", "0,30"},
        PreparedCase{"noKeysAtAll", {"--keys", "", "m.obj"}, "", std::nullopt, ""},
        PreparedCase{"lastOfARepeatedOptionCounts",
                     {"--output", "a.png", "--output", "b.png", "--size", "9", "--size", "4096", "m.obj"},
                     "", "b.png", std::nullopt, std::nullopt, 4096},
        PreparedCase{"turnValueMayLookLikeAnOption", {"--turn", "-1,-2", "m.obj"}, "", std::nullopt,
                     std::nullopt, "-1,-2"},
        PreparedCase{"unboundLetter", {"--keys", "2x", "m.obj"}, unboundKey('x')},
        PreparedCase{"digitPastTheCatalogue", {"--keys", "6", "m.obj"}, unboundKey('6')},
        PreparedCase{"zeroIsNoProgram", {"--keys", "0", "m.obj"}, unboundKey('0')},
        PreparedCase{"escapeWouldQuit", {"--keys", "2\x1b", "m.obj"}, keysNotInForm("2\x1b")},
        PreparedCase{"blankInKeys", {"--keys", "2 W", "m.obj"}, keysNotInForm("2 W")},
        PreparedCase{"keysPastAscii", {"--keys", "ш", "m.obj"}, keysNotInForm("ш")},
        PreparedCase{"turnOfOneNumber", {"--turn", "30", "m.obj"}, turnNotInForm("30")},
        PreparedCase{"turnWithAnExponent", {"--turn", "1e2,0", "m.obj"}, turnNotInForm("1e2,0")},
        PreparedCase{"turnPastTenTurns", {"--turn", "3600.5,0", "m.obj"}, turnNotInForm("3600.5,0")},
        PreparedCase{"sizeWithoutOutput", {"--size", "256", "m.obj"}, kSizeOnlyWithOutput},
        PreparedCase{"sizeZero", {"--output", "p.png", "--size", "0", "m.obj"}, sizeNotInForm("0")},
        PreparedCase{"sizeWithAUnit", {"--output", "p.png", "--size", "256px", "m.obj"},
                     sizeNotInForm("256px")},
        PreparedCase{"sizePastTheLargest", {"--output", "p.png", "--size", "4097", "m.obj"},
                     sizeNotInForm("4097")},
        PreparedCase{"outputWithoutValue", {"m.obj", "--output"}, optionAfterTheModel("--output")},
        PreparedCase{"outputEmpty", {"--output", "", "m.obj"}, valueMissing("--output")},
        PreparedCase{"outputLast", {"--output"}, valueMissing("--output")},
        PreparedCase{"keysAfterTheModel", {"m.obj", "--keys", "2"}, optionAfterTheModel("--keys")},
        PreparedCase{"turnAfterTheModel", {"m.obj", "--turn", "1,2"}, optionAfterTheModel("--turn")}),
    [](const ::testing::TestParamInfo<PreparedCase>& c) { return std::string(c.param.name); });

// The usage line is the one the tests of the installed command expect after every mistake.
TEST(LauncherUsageLine, isTheOneTheInstalledCommandIsExpectedToPrint) {
    // The launcher's constant has no line end and the expected text does, hence the appended "\n".
    // A change of wording on one side alone fails here, without an installed tree.
    EXPECT_EQ(std::string(launch::kUsageLine) + "\n", kUsageLine);
}

}  // namespace
