// The keys, turn and picture size a prepared start is handed, read from their text: what is
// taken, and the junk that is refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "launch/picture_request.h"
#include "support/console_text.h"

namespace {

using launch::Turn;

struct KeysCase {
    // A std::string rather than a C string, so that the row built with an explicit length of 3
    // keeps its NUL; read as a C string it would end after "2" and pass as a good key.
    std::string text;
    // No value means the text is refused, which differs from an empty string: empty text is
    // accepted and presses nothing.
    std::optional<std::string> keys;
};

TEST(PictureRequest, keysArePrintableCharactersPressedAsTheyStand) {
    const KeysCase cases[] = {
        {"", ""},
        {"2W", "2W"},
        {"12345wWpPhHeEiI", "12345wWpPhHeEiI"},
        {"x!~", "x!~"},       // the ends of the printable range: bound to nothing, still kept
        {"2 W", std::nullopt},  // a blank
        {"\x1b", std::nullopt},  // ESC would end the program before anything is shown
        {"2\n", std::nullopt},
        {"\x7f", std::nullopt},
        {"й", std::nullopt},  // bytes past ASCII
        {std::string("2\0W", 3), std::nullopt},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing the optionals checks refusal and content at once, since an empty optional
        // equals only another empty one.
        EXPECT_EQ(launch::parseKeys(c.text), c.keys);
    }
}

struct TurnCase {
    const char* text;
    // No value where the text must be refused as a whole, even if one of its halves is a good
    // number.
    std::optional<Turn> turn;
};

TEST(PictureRequest, turnIsTwoSignedDecimalNumbersBetweenOneComma) {
    // Both limits are themselves accepted, and leading zeros don't mean octal: "0010" is 10, not
    // 8.
    const TurnCase cases[] = {
        {"30,0", Turn{30, 0}},
        {"-12.5,7.25", Turn{-12.5, 7.25}},
        {"+.5,-0.75", Turn{0.5, -0.75}},
        {"0.1,10.", std::nullopt},  // a point must have digits after it
        {"3600,-3600", Turn{3600, -3600}},
        {"3600.5,0", std::nullopt},  // more than ten whole turns
        {"0,-99999999999999999999", std::nullopt},
        {"007,0010", Turn{7, 10}},
        {"30", std::nullopt},
        {"30,", std::nullopt},
        {",30", std::nullopt},
        {"1,2,3", std::nullopt},
        {"30 ,0", std::nullopt},
        {" 30,0", std::nullopt},
        {"30;0", std::nullopt},
        {"1e2,0", std::nullopt},
        {"inf,0", std::nullopt},
        {"nan,0", std::nullopt},
        {"0x10,0", std::nullopt},
        {"--1,0", std::nullopt},
        {"-,0", std::nullopt},
        {".,0", std::nullopt},
        {"1,5", Turn{1, 5}},
        {"1,5x", std::nullopt},
        {"", std::nullopt},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Turn> turn = launch::parseTurn(c.text);
        // Checked before either optional is dereferenced; a mismatch ends the whole test, so later
        // rows are not tried.
        ASSERT_EQ(turn.has_value(), c.turn.has_value());
        if (!turn) continue;
        // Exact comparison works because the fractions in the accepted rows, such as 12.5, 7.25
        // and 0.75, have exact binary forms.
        EXPECT_EQ(turn->aboutVertical, c.turn->aboutVertical);
        EXPECT_EQ(turn->aboutHorizontal, c.turn->aboutHorizontal);
    }
}

struct SizeCase {
    const char* text;
    std::optional<int> size;
};

TEST(PictureRequest, sizeIsAWholeNumberOfPixelsUpToTheLargestSide) {
    // 4096 and 4097 sit on either side of the upper limit, as 1 and 0 do at the lower one. "0256"
    // is decimal, where octal would give 174, and the twenty-digit row must be refused rather than
    // wrap into range.
    const SizeCase cases[] = {
        {"256", 256},  {"1", 1},           {"4096", 4096},         {"0256", 256},
        {"0", std::nullopt},    {"4097", std::nullopt}, {"-256", std::nullopt},
        {"+256", std::nullopt}, {"256px", std::nullopt}, {" 256", std::nullopt},
        {"25.6", std::nullopt}, {"", std::nullopt},      {"99999999999999999999", std::nullopt},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(launch::parsePictureSize(c.text), c.size);
    }
}

TEST(PictureRequest, linesNameTheFileOrTheVariableAsTheConsoleTextGivesThem) {
    // The line is returned without its newline, while the expected console text ends with one, so
    // it is added here.
    EXPECT_EQ(launch::pictureFailureLine("/no/such/a.png", "No such file or directory") + "\n",
              console::launcher::pictureNotWritten("/no/such/a.png", "No such file or directory"));
    EXPECT_EQ(launch::badValueLine("OBJ_VIEWER_LAUNCH_TURN", "1,x") + "\n",
              console::launcher::badHandover("OBJ_VIEWER_LAUNCH_TURN", "1,x"));
}

}  // namespace
