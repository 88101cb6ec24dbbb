// Keys, buttons and drags against the interaction state they change, and what each asks the
// caller to do (print, preview the sky, redraw, quit). No GL context, no window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/interaction_state.h"
#include "start_state.h"
#include "support/catalogue.h"
#include "support/console_text.h"

namespace {

// All interaction globals at one moment, so a test can say "only this changed".
struct State {
    int currentShader;
    float rotationX, rotationY, zoom;
    int lastMouseX, lastMouseY;
    bool mouseLeftDown, mouseRightDown, showWireframe;
    float skyHeight, sunElevation, sunIntensity;

    // Floats are compared exactly, so expected values must come from the same single-precision
    // steps as the code under test. A new field has to be added here too, or a change to it would
    // pass unnoticed.
    bool operator==(const State& o) const {
        return currentShader == o.currentShader && rotationX == o.rotationX &&
               rotationY == o.rotationY && zoom == o.zoom && lastMouseX == o.lastMouseX &&
               lastMouseY == o.lastMouseY && mouseLeftDown == o.mouseLeftDown &&
               mouseRightDown == o.mouseRightDown && showWireframe == o.showWireframe &&
               skyHeight == o.skyHeight && sunElevation == o.sunElevation &&
               sunIntensity == o.sunIntensity;
    }
};

// GoogleTest prints both states through this operator when a comparison fails, which shows the
// field that differs.
std::ostream& operator<<(std::ostream& os, const State& s) {
    return os << "{shader " << s.currentShader << ", rot " << s.rotationX << "/" << s.rotationY
              << ", zoom " << s.zoom << ", last " << s.lastMouseX << "," << s.lastMouseY
              << ", left " << s.mouseLeftDown << ", right " << s.mouseRightDown << ", wire "
              << s.showWireframe << ", sky " << s.skyHeight << "/" << s.sunElevation << "/"
              << s.sunIntensity << "}";
}

// The values are matched to the members of State by position. Two swapped entries of the same type
// would still compile, so keep this order equal to the declaration order.
State snapshot() {
    return {currentShader, rotationX,      rotationY,     zoom,      lastMouseX,   lastMouseY,
            mouseLeftDown, mouseRightDown, showWireframe, skyHeight, sunElevation, sunIntensity};
}

// What a key asked for, as words, so that a mismatch reads plainly.
std::string requests(const KeyOutcome& out) {
    std::string s;
    auto add = [&s](bool on, const char* word) {
        if (!on) return;
        if (!s.empty()) s += ' ';
        s += word;
    };
    // The order of these calls fixes the order of the words that the tests compare with: a digit
    // that selects the sky reads "select preview redraw". A key that asks for nothing gives an
    // empty string.
    add(out.quit, "quit");
    add(out.shaderSelected, "select");
    add(out.wireframeToggled, "wireframe");
    add(out.previewSky, "preview");
    add(out.redraw, "redraw");
    return s;
}

// Every program of the catalogue built.
constexpr size_t kAllPrograms = kProgramCount;
constexpr int kSky = static_cast<int>(kSkyEntry);
// The digit after the last program's.
constexpr unsigned char kPastTheDigits = digitKey(kProgramCount);

// The interaction state is global and outlives a test, so each test resets it first; otherwise the
// result would depend on which tests ran before in the same process.
class Controls : public ::testing::Test {
protected:
    void SetUp() override { restoreStartState(); }
};

// `start` stepped `count` times by `step` in single precision, with no bound applied.
float stepped(float start, float step, int count) {
    // Adds one step at a time instead of computing start + count * step, because 0.05 has no exact
    // binary form and every addition rounds. The exact comparisons need the same chain of
    // roundings as repeated key presses.
    for (int n = 0; n < count; ++n) start += step;
    return start;
}

// One row presses `key` `presses` times and expects a single parameter to change. `parameter` is a
// pointer to a member of State, so one test body serves height, elevation and intensity alike.
struct SkyPresses {
    const char* name;
    unsigned char key;
    int presses;
    float State::*parameter;
    float expected;
};
// GoogleTest finds this by overload when it prints a parameter, so a failure shows the row's name
// instead of its raw bytes.
void PrintTo(const SkyPresses& row, std::ostream* os) { *os << row.name; }

// Takes the fixture from Controls and only the parameter access from WithParamInterface, so the
// state reset also runs before each row.
class SkyKeys : public Controls, public ::testing::WithParamInterface<SkyPresses> {};

// The expectation is the starting snapshot with one field replaced, so a key that touches anything
// else fails too. The request is checked on every press, including those where the bound already
// holds the value still.
TEST_P(SkyKeys, stepWithinBoundsAndAlwaysPreviewAndRedraw) {
    const SkyPresses& row = GetParam();
    State expected = snapshot();
    expected.*row.parameter = row.expected;
    for (int n = 1; n <= row.presses; ++n)
        EXPECT_EQ(requests(applyKey(row.key, kAllPrograms)), "preview redraw") << "press " << n;
    EXPECT_EQ(snapshot(), expected);
}

// The rows count from the start values 0.8 for intensity, 0.5 for elevation and 5000 for height.
// Twenty height steps of 500 are exact in float, so 15000 can stand as a literal, while twenty
// elevation steps of 0.05 round and need stepped().
INSTANTIATE_TEST_SUITE_P(
    Presses, SkyKeys,
    ::testing::Values(
        SkyPresses{"IntensityUpFourTimesIsExactlyOne", 'I', 4, &State::sunIntensity, 1.0f},
        SkyPresses{"IntensityUpFifthTimeStaysAtOne", 'I', 5, &State::sunIntensity, 1.0f},
        SkyPresses{"IntensityDownOnceFromStart", 'i', 1, &State::sunIntensity, 0.8f - 0.05f},
        SkyPresses{"IntensityDownSixteenTimesIsZero", 'i', 16, &State::sunIntensity, 0.0f},
        SkyPresses{"IntensityDownSeventeenthStaysZero", 'i', 17, &State::sunIntensity, 0.0f},
        SkyPresses{"ElevationDownTenTimesIsExactlyZero", 'e', 10, &State::sunElevation, 0.0f},
        SkyPresses{"ElevationDownEleventhStaysZero", 'e', 11, &State::sunElevation, 0.0f},
        SkyPresses{"ElevationUpHasNoUpperLimit", 'E', 20, &State::sunElevation,
                   stepped(0.5f, 0.05f, 20)},
        SkyPresses{"HeightDownTenTimesIsZero", 'h', 10, &State::skyHeight, 0.0f},
        SkyPresses{"HeightDownEleventhStaysZero", 'h', 11, &State::skyHeight, 0.0f},
        SkyPresses{"HeightUpTwentyTimesHasNoUpperLimit", 'H', 20, &State::skyHeight, 15000.0f}));

// The sixteenth decrease only reaches 0 because the bound catches it: unbounded it would be
// negative. Guards the meaning of IntensityDownSixteenTimesIsZero.
TEST_F(Controls, sixteenthIntensityDecreaseIsCaughtByTheBound) {
    // Fifteen steps down from 0.8 leave about 0.05, but accumulated rounding puts the remainder
    // just under 0.05f. One more unbounded step would therefore land slightly below zero.
    for (int n = 0; n < 15; ++n) applyKey('i', kAllPrograms);
    EXPECT_GT(sunIntensity, 0.0f);
    EXPECT_LT(sunIntensity - 0.05f, 0.0f);
    // Exact equality with the unbounded chain shows that the bound has not acted during the first
    // fifteen presses.
    EXPECT_EQ(sunIntensity, stepped(0.8f, -0.05f, 15));
}

// Printing leaves every parameter as it was, so the picture has no reason to be drawn again and
// "redraw" must be absent.
TEST_F(Controls, printKeysPreviewWithoutRedrawOrChange) {
    const State before = snapshot();
    for (unsigned char key : {'p', 'P'}) {
        EXPECT_EQ(requests(applyKey(key, kAllPrograms)), "preview") << key;
        EXPECT_EQ(snapshot(), before) << key;
    }
}

TEST_F(Controls, wireframeKeysToggleInEitherCaseAndRedraw) {
    State expected = snapshot();
    // The order makes each letter case switch in both directions: w on, W off, W on, w off.
    for (unsigned char key : {'w', 'W', 'W', 'w'}) {
        expected.showWireframe = !expected.showWireframe;
        EXPECT_EQ(requests(applyKey(key, kAllPrograms)), "wireframe redraw") << key;
        EXPECT_EQ(snapshot(), expected) << key;
    }
}

TEST_F(Controls, escapeAsksToQuitAndChangesNothing) {
    const State before = snapshot();
    // 27 is the ASCII code of Escape. The key only reports the wish to quit, so the test process
    // carries on and can check the state afterwards.
    EXPECT_EQ(requests(applyKey(27, kAllPrograms)), "quit");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Controls, unboundKeysDoNothing) {
    const State before = snapshot();
    // Neighbours of the bound keys, other letters in both cases, control codes, high bytes.
    const unsigned char keys[] = {'0', kPastTheDigits, 'a', 'q', 'Q', 'x', 'o', 'O', 'v', 'V', 'j',
                                  'J', 'd', 'D', ' ', '\r', '\t', '\0', 1, 26, 28, 127, 255};
    for (unsigned char key : keys) {
        // The key is reported as a number because several of these codes have no printable form.
        EXPECT_EQ(requests(applyKey(key, kAllPrograms)), "") << int(key);
        EXPECT_EQ(snapshot(), before) << int(key);
    }
}

// `programCount` is the number of programs said to be built, which may be smaller or larger than
// the catalogue. `currentBefore` and `currentAfter` are zero-based positions, while the digit on
// the key counts from one.
struct DigitPress {
    const char* name;
    size_t programCount;
    int currentBefore;
    unsigned char key;
    int currentAfter;
    const char* requests;
};
void PrintTo(const DigitPress& row, std::ostream* os) { *os << row.name; }

class DigitKeys : public Controls, public ::testing::WithParamInterface<DigitPress> {};

TEST_P(DigitKeys, selectByPositionAmongThePrograms) {
    const DigitPress& row = GetParam();
    // Set before the snapshot, so that the expectation starts from the row's own selection and not
    // from the reset state.
    currentShader = row.currentBefore;
    State expected = snapshot();
    expected.currentShader = row.currentAfter;
    EXPECT_EQ(requests(applyKey(row.key, row.programCount)), row.requests);
    EXPECT_EQ(snapshot(), expected);
}

// A digit selects only if its position lies below the program count: with four programs, '4' is
// position 3 and works, '5' is position 4 and does nothing. The row with one program too many
// shows that the catalogue's size limits the digits as well. LastDigitSelectsLast chooses its
// expected words by a condition, so it stays valid whether or not the sky is the last entry.
INSTANTIATE_TEST_SUITE_P(
    Presses, DigitKeys,
    ::testing::Values(
        DigitPress{"OneSelectsFirst", kAllPrograms, 2, '1', 0, "select redraw"},
        DigitPress{"TwoSelectsSecond", kAllPrograms, 0, '2', 1, "select redraw"},
        DigitPress{"ThreeSelectsThird", kAllPrograms, 0, '3', 2, "select redraw"},
        DigitPress{"FourSelectsFourth", kAllPrograms, 0, '4', 3, "select redraw"},
        DigitPress{"FiveSelectsFifthAndPreviewsSky", kAllPrograms, 0, digitKey(kSkyEntry), kSky,
                   "select preview redraw"},
        DigitPress{"ReselectingCurrentStillReports", kAllPrograms, 2, '3', 2, "select redraw"},
        DigitPress{"ReselectingFifthPreviewsAgain", kAllPrograms, kSky, digitKey(kSkyEntry), kSky,
                   "select preview redraw"},
        DigitPress{"LastDigitSelectsLast", kAllPrograms, 0, digitKey(kAllPrograms - 1),
                   static_cast<int>(kAllPrograms - 1), kAllPrograms - 1 == kSkyEntry
                   ? "select preview redraw" : "select redraw"},
        DigitPress{"DigitPastTheCatalogueDoesNothingEvenWithMorePrograms", kAllPrograms + 1, 0,
                   kPastTheDigits, 0, ""},
        DigitPress{"FourWithFourProgramsSelectsLast", 4, 0, '4', 3, "select redraw"},
        DigitPress{"FiveWithFourProgramsDoesNothing", 4, 2, '5', 2, ""},
        DigitPress{"TwoWithOneProgramDoesNothing", 1, 0, '2', 0, ""},
        DigitPress{"OneWithNoProgramsDoesNothing", 0, 0, '1', 0, ""}));

// The line each kind of key prints, from the state the key left.
TEST_F(Controls, keyLinesNameTheProgramOrTheWireframeState) {
    // Invented names, so the printed line can only match if it takes the name from the list passed
    // in.
    const std::vector<std::string> names = {"Первая", "Вторая", "Третья"};
    EXPECT_EQ(keyLine(applyKey('3', names.size()), names), "Активирован шейдер: Третья");
    EXPECT_EQ(keyLine(applyKey('1', names.size()), names), "Активирован шейдер: Первая");
    // The two wireframe lines depend on each other: the first press switches it on from the start
    // state, the second switches it off again.
    EXPECT_EQ(keyLine(applyKey('w', names.size()), names), "Wireframe: ВКЛ");
    EXPECT_EQ(keyLine(applyKey('W', names.size()), names), "Wireframe: ВЫКЛ");
    for (unsigned char key : {'p', 'h', 'I', '4', 'x'})
        EXPECT_EQ(keyLine(applyKey(key, names.size()), names), "") << key;
}

// The help text comes from the key table; the viewer prints it at start-up.
TEST_F(Controls, helpTextListsTheControlsByteForByte) {
    // The capture must start before the call and is ended by fetching the text, so nothing else
    // may print in between.
    testing::internal::CaptureStdout();
    printHelp();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), console::kHelpText);
}

// The words of a manual's key column, split at blanks, slashes, commas and quotes: the keys it
// names (and a roff macro or "to").
std::vector<std::string> keyWords(const std::string& keys) {
    // Starts with one empty word, the one being built, so back() is valid from the first character
    // on.
    std::vector<std::string> words(1);
    for (char c : keys) {
        if (c == ' ' || c == '/' || c == ',' || c == '"') {
            // A new word is opened only after a non-empty one, so runs of separators add no
            // blanks: `.BR 1 " to " 5` gives ".BR", "1", "to" and "5".
            if (!words.back().empty()) words.emplace_back();
        } else {
            words.back() += c;
        }
    }
    // A trailing separator, or an empty input, leaves an unfinished empty word that must not be
    // counted as a key.
    if (words.back().empty()) words.pop_back();
    return words;
}

// Compares whole words, so the letters inside "to" or a roff macro such as ".BR" do not pass for
// keys.
bool namesKey(const std::vector<ManualLine>& lines, char key) {
    for (const ManualLine& line : lines)
        for (const std::string& word : keyWords(line.keys))
            if (word == std::string(1, key)) return true;
    return false;
}

// The launcher's --help and the man page are written from these lines at build time, so a
// letter key bound without them would be missing from both: the man page names each letter,
// the launcher's help each letter in one of its cases.
TEST_F(Controls, manualsNameEveryBoundLetter) {
    const std::vector<ManualLine> launcher = launcherControls(), man = manControls();
    // In ASCII a few punctuation characters lie between 'Z' and 'a', which the isalpha test skips
    // before any key is applied.
    for (int key = 'A'; key <= 'z'; ++key) {
        // Whether a letter is bound is found by pressing it, so a newly bound letter is covered
        // without a list to maintain here. The presses pile up changes in the state, which does
        // not matter because only the requests are read.
        if (!std::isalpha(key) || requests(applyKey(key, kAllPrograms)).empty()) continue;
        EXPECT_TRUE(namesKey(man, key)) << char(key);
        EXPECT_TRUE(namesKey(launcher, key) || namesKey(launcher, std::toupper(key)) ||
                    namesKey(launcher, std::tolower(key)))
            << char(key);
    }
}

// The digit lines of both manuals follow the catalogue: every digit and every program.
TEST_F(Controls, manualsListEveryDigitWithItsProgram) {
    // The expected lines are built up from the catalogue in one pass, so adding a program changes
    // the expectation with it.
    std::string launcherKeys, launcherText = "шейдер ", manText =
        "Select a shader program by its position among those that built:";
    for (size_t i = 0; i < kProgramCount; ++i) {
        const std::string name = kCatalogue[i].name, digit(1, digitKey(i));
        launcherKeys += (i ? " " : "") + digit;
        // The launcher uses the name up to its first blank, the man page the name up to " (".
        // "Wireframe Style" thus becomes "Wireframe" in one and stays whole in the other; a name
        // without the searched text is kept entire, since substr accepts npos.
        launcherText += (i ? ", " : "") + name.substr(0, name.find(' '));
        manText += (i ? ", " : " ") + digit + " " + name.substr(0, name.find(" ("));
    }
    const std::vector<ManualLine> launcher = launcherControls(), man = manControls();
    // Recognises the digit line by a '1' among its keys; find_if takes the first match, so no
    // earlier line may have that character in its key column.
    const auto digits = [](const ManualLine& line) { return line.keys.find('1') != std::string::npos; };
    const auto launcherLine = std::find_if(launcher.begin(), launcher.end(), digits);
    const auto manLine = std::find_if(man.begin(), man.end(), digits);
    // These two must be ASSERT, not EXPECT: going on with an end iterator would dereference it
    // below.
    ASSERT_NE(launcherLine, launcher.end());
    ASSERT_NE(manLine, man.end());
    EXPECT_EQ(launcherLine->keys, launcherKeys);
    EXPECT_EQ(launcherLine->text, launcherText);
    // The roff macro .BR alternates bold and roman, so the first and last digits are bold and the
    // quoted " to " between them, with its blanks, is roman.
    EXPECT_EQ(manLine->keys, ".BR 1 \" to \" " + std::string(1, digitKey(kProgramCount - 1)));
    EXPECT_EQ(manLine->text, manText + ".");
}

// The flags before and after are given separately for each button, so a row can show that an event
// leaves the other button's flag alone.
struct ButtonEvent {
    const char* name;
    int button, state;
    bool leftBefore, rightBefore;
    bool leftAfter, rightAfter;
    int lastXAfter, lastYAfter;
};
void PrintTo(const ButtonEvent& row, std::ostream* os) { *os << row.name; }

class MouseButtons : public Controls, public ::testing::WithParamInterface<ButtonEvent> {};

TEST_P(MouseButtons, recordTheButtonAndThePositionItUses) {
    const ButtonEvent& row = GetParam();
    // Neither value equals the event's coordinates 30 and 40, so a stored coordinate can be told
    // from an untouched one on each axis separately.
    lastMouseX = 7;
    lastMouseY = 9;
    mouseLeftDown = row.leftBefore;
    mouseRightDown = row.rightBefore;
    State expected = snapshot();
    expected.mouseLeftDown = row.leftAfter;
    expected.mouseRightDown = row.rightAfter;
    expected.lastMouseX = row.lastXAfter;
    expected.lastMouseY = row.lastYAfter;
    applyMouseButton(row.button, row.state, 30, 40);
    EXPECT_EQ(snapshot(), expected);
}

constexpr int kUp = 1;
// The left button stores both coordinates because rotation uses both axes; the right one stores
// only y, which is all that zooming uses. The release rows begin with both flags set, to prove
// that only the released button's flag is cleared.
INSTANTIATE_TEST_SUITE_P(
    Events, MouseButtons,
    ::testing::Values(
        ButtonEvent{"LeftPressStoresXAndY", kLeftButton, kButtonDown, false, false, true, false, 30, 40},
        ButtonEvent{"LeftReleaseStoresXAndY", kLeftButton, kUp, true, true, false, true, 30, 40},
        ButtonEvent{"RightPressStoresOnlyY", kRightButton, kButtonDown, false, false, false, true, 7, 40},
        ButtonEvent{"RightReleaseStoresOnlyY", kRightButton, kUp, true, true, true, false, 7, 40},
        ButtonEvent{"MiddlePressChangesNothing", 1, kButtonDown, false, false, false, false, 7, 9},
        ButtonEvent{"MiddleReleaseChangesNothing", 1, kUp, true, true, true, true, 7, 9},
        ButtonEvent{"WheelChangesNothing", 3, kButtonDown, false, true, false, true, 7, 9}));

// `x` and `y` are absolute positions, so the movement is their difference from 100. The remaining
// fields are the complete expected result, including the stored pointer position and whether a
// redraw is asked for.
struct Drag {
    const char* name;
    bool left, middle, right;  // buttons pressed at (100, 100) before the move
    int x, y;                  // where the pointer moves to
    float rotationX, rotationY, zoom;
    int lastX, lastY;
    bool redraw;
};
void PrintTo(const Drag& row, std::ostream* os) { *os << row.name; }

class Drags : public Controls, public ::testing::WithParamInterface<Drag> {};

TEST_P(Drags, rotateWithLeftElseZoomWithRight) {
    const Drag& row = GetParam();
    // The buttons are pressed through the real handler, so the stored position and the flags are
    // those a user's press would leave.
    if (row.left) applyMouseButton(kLeftButton, kButtonDown, 100, 100);
    if (row.middle) applyMouseButton(1, kButtonDown, 100, 100);
    if (row.right) applyMouseButton(kRightButton, kButtonDown, 100, 100);
    // Taken after the presses, so the expected button flags are already those of held buttons and
    // only the effect of the move is filled in.
    State expected = snapshot();
    expected.rotationX = row.rotationX;
    expected.rotationY = row.rotationY;
    expected.zoom = row.zoom;
    expected.lastMouseX = row.lastX;
    expected.lastMouseY = row.lastY;
    // Rotation turns half a degree per pixel: 10 pixels right give 5. Zoom changes by 0.05 per
    // pixel from 5: 20 down give 6, 80 up give exactly 1, and 81 up are stopped at 1.
    EXPECT_EQ(applyMouseMotion(row.x, row.y), row.redraw);
    EXPECT_EQ(snapshot(), expected);
}

// A right press stores no x, so lastMouseX keeps its start value 0 in the zoom rows.
INSTANTIATE_TEST_SUITE_P(
    Moves, Drags,
    ::testing::Values(
        Drag{"LeftTenRightAddsFiveToRotationY", true, false, false, 110, 100, 0, 5, 5, 110, 100, true},
        Drag{"LeftDownAddsToRotationX", true, false, false, 100, 130, 15, 0, 5, 100, 130, true},
        Drag{"LeftUpAndLeftSubtracts", true, false, false, 90, 80, -10, -5, 5, 90, 80, true},
        Drag{"RightTwentyDownZoomsOut", false, false, true, 100, 120, 0, 0, 6, 0, 120, true},
        Drag{"RightEightyUpReachesExactlyOne", false, false, true, 100, 20, 0, 0, 1, 0, 20, true},
        Drag{"RightEightyOneUpStaysAtOne", false, false, true, 100, 19, 0, 0, 1, 0, 19, true},
        Drag{"RightHundredUpStaysAtOne", false, false, true, 100, 0, 0, 0, 1, 0, 0, true},
        Drag{"RightIgnoresSidewaysMovement", false, false, true, 300, 100, 0, 0, 5, 0, 100, true},
        Drag{"BothButtonsOnlyRotate", true, false, true, 110, 120, 10, 5, 5, 110, 120, true},
        Drag{"NoButtonDoesNothing", false, false, false, 150, 150, 0, 0, 5, 0, 0, false},
        Drag{"MiddleButtonDoesNothing", false, true, false, 150, 150, 0, 0, 5, 0, 0, false}));

TEST_F(Controls, repeatedDragsTakeAnglesPast360WithoutWrapping) {
    applyMouseButton(kLeftButton, kButtonDown, 0, 0);
    // Nine moves of 100 pixels at half a degree each make 450, past a full turn.
    for (int step = 1; step <= 9; ++step) applyMouseMotion(step * 100, step * 100);
    EXPECT_EQ(rotationY, 450.0f);
    EXPECT_EQ(rotationX, 450.0f);
    // Eighteen moves back, from 900 to -900, subtract 900 degrees and end at -450, so negative
    // angles do not wrap either.
    for (int step = 8; step >= -9; --step) applyMouseMotion(step * 100, step * 100);
    EXPECT_EQ(rotationY, -450.0f);
    EXPECT_EQ(rotationX, -450.0f);
}

TEST_F(Controls, releasingLeftWhileRightHeldZoomsFromTheReleasePosition) {
    applyMouseButton(kRightButton, kButtonDown, 0, 50);
    applyMouseButton(kLeftButton, kButtonDown, 0, 50);
    // The release stores y = 70 while the right button is still held, so the next move is measured
    // from there.
    applyMouseButton(kLeftButton, kUp, 0, 70);
    EXPECT_TRUE(applyMouseMotion(0, 90));
    // From 70 to 90 is 20 pixels, which adds 1 to the start zoom of 5. Measured from the press at
    // 50 it would be 40 pixels and give 7.
    EXPECT_EQ(zoom, 6.0f);
    EXPECT_EQ(rotationX, 0.0f);
}

}  // namespace
