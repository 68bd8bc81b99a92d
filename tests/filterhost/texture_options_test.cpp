// Tests of the texture command's option checks: every option read as the
// settings it stands for, and every malformed one refused with a usage
// error that names it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "command_texture.h"
#include "session.h"

namespace {

using filterhost::ColormapEntry;
using filterhost::CommandFailure;
using filterhost::TextureArguments;
using filterhost::TextureSettings;
using ::testing::HasSubstr;

// The output is the one argument the parser insists on. Starting from it means that a case which
// sets a single option is judged by that option alone.
TextureArguments writingOutPng() {
    TextureArguments arguments;
    arguments.output = "out.png";
    return arguments;
}

// The usage error that `run` throws; fails the test when it throws none.
CommandFailure usageFailure(const std::function<void()> &run) {
    // Only CommandFailure is caught. An exception of another type passes through to GoogleTest,
    // which reports it as a failure of the test.
    try {
        run();
    } catch (const CommandFailure &failure) {
        return failure;
    }
    // Reached only when run returned normally. ADD_FAILURE is used because the fatal FAIL returns
    // from the function without a value, which does not compile in a function that returns one.
    ADD_FAILURE() << "no failure";
    // The blank failure lets the caller carry on with its checks; the test has already been marked
    // as failed.
    return {};
}

TEST(TextureOptions, DefaultsLeaveTheTextureAsItIs) {
    TextureSettings settings = filterhost::parseTextureArguments(writingOutPng());
    EXPECT_EQ(settings.output, "out.png");
    // None of these may count as set when its option is absent. A colour map counts as set even
    // when it has no entries, as the ColormapEmpty case below shows, so this checks that it is
    // absent and not merely empty.
    EXPECT_FALSE(settings.pattern || settings.scale || settings.turbulence || settings.detail ||
                 settings.bias || settings.gain || settings.colormap);
    EXPECT_EQ(settings.width, 256);
    EXPECT_EQ(settings.height, 256);
    EXPECT_EQ(settings.mode, 1);
}

// One row of the accepted table: the text given to a single option and a check of the settings
// that come out of it.
struct GoodCase {
    const char *label;
    // A pointer to member picks the option, so one test body can fill in any of the string options
    // of TextureArguments.
    std::optional<std::string> TextureArguments::*option;
    std::string text;
    // An ASSERT that fails inside the check leaves only the check itself, which is enough because
    // nothing follows it in the test body.
    std::function<void(const TextureSettings &)> check;
};

// GoogleTest finds this overload by the argument's type and prints the label. Without it the
// parameter would appear as a dump of its bytes.
void PrintTo(const GoodCase &c, std::ostream *os) { *os << c.label; }

class TextureOptionAccepted : public ::testing::TestWithParam<GoodCase> {};

TEST_P(TextureOptionAccepted, GivesTheSetting) {
    TextureArguments arguments = writingOutPng();
    // The member access and the call bind tighter than .*, so GetParam().option is worked out
    // first and then applied to arguments.
    arguments.*GetParam().option = GetParam().text;
    GetParam().check(filterhost::parseTextureArguments(arguments));
}

// Many rows sit on the edge of a range: detail 0 and 32, bias 0, gain 1, sides 2 and 8192. The
// matching values just outside are in the refused table, such as detail 33 and width 8193, so a
// changed limit has to be changed in both. The labels become test names, so they must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texture, TextureOptionAccepted,
    ::testing::Values(GoodCase{"PatternNumber", &TextureArguments::pattern, "18",
                               [](const TextureSettings &s) { EXPECT_EQ(s.pattern, 18); }},
                      // Numbers the library renders flat are still its patterns to choose.
                      GoodCase{"PatternNegative", &TextureArguments::pattern, "-4",
                               [](const TextureSettings &s) { EXPECT_EQ(s.pattern, -4); }},
                      GoodCase{"ScaleExponent", &TextureArguments::scale, "2.5e2",
                               [](const TextureSettings &s) { EXPECT_EQ(s.scale, 250.0); }},
                      GoodCase{"TurbulenceNegative", &TextureArguments::turbulence, "-0.75",
                               [](const TextureSettings &s) { EXPECT_EQ(s.turbulence, -0.75); }},
                      GoodCase{"DetailLimit", &TextureArguments::detail, "32",
                               [](const TextureSettings &s) { EXPECT_EQ(s.detail, 32.0); }},
                      GoodCase{"DetailZero", &TextureArguments::detail, "0",
                               [](const TextureSettings &s) { EXPECT_EQ(s.detail, 0.0); }},
                      GoodCase{"BiasZero", &TextureArguments::bias, "0",
                               [](const TextureSettings &s) { EXPECT_EQ(s.bias, 0.0); }},
                      GoodCase{"GainOne", &TextureArguments::gain, "1",
                               [](const TextureSettings &s) { EXPECT_EQ(s.gain, 1.0); }},
                      GoodCase{"SizeSmallest", &TextureArguments::size, "2x2",
                               [](const TextureSettings &s) {
                                   EXPECT_EQ(s.width, 2);
                                   EXPECT_EQ(s.height, 2);
                               }},
                      GoodCase{"SizeLargestUpperCaseCross", &TextureArguments::size, "8192X8192",
                               [](const TextureSettings &s) {
                                   // The capital X in the text must separate the two sides just as
                                   // the small one does.
                                   EXPECT_EQ(s.width, 8192);
                                   EXPECT_EQ(s.height, 8192);
                               }},
                      GoodCase{"SizeNotSquare", &TextureArguments::size, "128x64",
                               [](const TextureSettings &s) {
                                   // Two different sides show that the first number is the width;
                                   // a square size would pass even with the two swapped.
                                   EXPECT_EQ(s.width, 128);
                                   EXPECT_EQ(s.height, 64);
                               }},
                      GoodCase{"ModeTwo", &TextureArguments::mode, "2",
                               [](const TextureSettings &s) { EXPECT_EQ(s.mode, 2); }},
                      GoodCase{"ColormapEmpty", &TextureArguments::colormap, "",
                               [](const TextureSettings &s) {
                                   // The empty text must give a map that is present but has no
                                   // entries, which is not the same as leaving the option out. The
                                   // assertion also guards the dereference on the next line.
                                   ASSERT_TRUE(s.colormap);
                                   EXPECT_TRUE(s.colormap->empty());
                               }},
                      GoodCase{"ColormapTwoEntries", &TextureArguments::colormap,
                               "0:#000000,1:#ffffff",
                               [](const TextureSettings &s) {
                                   // Stops the check before an absent map is dereferenced.
                                   ASSERT_TRUE(s.colormap);
                                   EXPECT_EQ(s.colormap->size(), 2u);
                               }}),
    [](const ::testing::TestParamInfo<GoodCase> &info) { return std::string(info.param.label); });

// One row of the refused table: the text given to a single option and words that the resulting
// error must contain.
struct BadCase {
    const char *label;
    std::optional<std::string> TextureArguments::*option;
    std::string text;
    std::string message;  // part of the usage error
};

void PrintTo(const BadCase &c, std::ostream *os) { *os << c.label; }

class TextureOptionRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(TextureOptionRefused, IsAUsageError) {
    TextureArguments arguments = writingOutPng();
    arguments.*GetParam().option = GetParam().text;
    // The parsed settings are thrown away, since the call is expected to throw before it returns
    // any.
    CommandFailure failure = usageFailure([&] { filterhost::parseTextureArguments(arguments); });
    EXPECT_EQ(failure.status, filterhost::kExitUsage);
    // A substring is enough here. Some rows give only the option's name or the start of the error,
    // others nearly all of it, so rewording the end of a message affects just the rows that quote
    // it.
    EXPECT_THAT(failure.message, HasSubstr(GetParam().message));
}

// 4294967297 is 2^32 + 1, which would turn into 1 if it were cut to 32 bits. 1e39 fits a double
// but is above the largest float, about 3.4e38. A size is first read as two whole numbers and then
// checked for range: 0x5 is width 0 and height 5, not a hexadecimal number, and -4x4 is out of
// range, while 99999999999x2 does not even count as WxH.
INSTANTIATE_TEST_SUITE_P(
    Texture, TextureOptionRefused,
    ::testing::Values(
        BadCase{"PatternFraction", &TextureArguments::pattern, "1.5",
                "--pattern: \"1.5\" is not a whole number"},
        BadCase{"PatternBeyond32Bits", &TextureArguments::pattern, "4294967297",
                "--pattern: \"4294967297\" is not a whole number"},
        BadCase{"PatternEmpty", &TextureArguments::pattern, "", "--pattern"},
        BadCase{"ScaleWord", &TextureArguments::scale, "ten", "--scale: \"ten\" is not a number"},
        BadCase{"ScaleTrailingText", &TextureArguments::scale, "10px", "--scale: \"10px\""},
        BadCase{"ScaleNotANumber", &TextureArguments::scale, "nan", "--scale: \"nan\""},
        BadCase{"ScaleInfinite", &TextureArguments::scale, "inf", "--scale: \"inf\""},
        BadCase{"ScaleBeyondFloat", &TextureArguments::scale, "1e39",
                "--scale: 1e39 is out of range"},
        BadCase{"TurbulenceBlank", &TextureArguments::turbulence, " ", "--turbulence"},
        BadCase{"DetailAboveLimit", &TextureArguments::detail, "33",
                "--detail: 33 is out of range (from 0 to 32)"},
        BadCase{"DetailNegative", &TextureArguments::detail, "-1", "--detail: -1 is out of range"},
        BadCase{"BiasAboveOne", &TextureArguments::bias, "1.5",
                "--bias: 1.5 is out of range (from 0 to 1)"},
        BadCase{"GainNegative", &TextureArguments::gain, "-0.1", "--gain: -0.1 is out of range"},
        BadCase{"SizeZero", &TextureArguments::size, "0x5",
                "--size: 0x5 is out of range (width and height from 2 to 8192)"},
        BadCase{"SizeOne", &TextureArguments::size, "1x256", "--size: 1x256 is out of range"},
        BadCase{"SizeAboveLimit", &TextureArguments::size, "8193x16",
                "--size: 8193x16 is out of range"},
        BadCase{"SizeNegative", &TextureArguments::size, "-4x4", "--size: -4x4 is out of range"},
        BadCase{"SizeHuge", &TextureArguments::size, "99999999999x2",
                "--size: \"99999999999x2\" is not WxH"},
        BadCase{"SizeOneNumber", &TextureArguments::size, "256",
                "--size: \"256\" is not WxH, such as 256x256"},
        BadCase{"SizeNoHeight", &TextureArguments::size, "256x", "--size: \"256x\" is not WxH"},
        BadCase{"SizeThreeSides", &TextureArguments::size, "2x2x2", "--size: \"2x2x2\" is not WxH"},
        BadCase{"SizeFraction", &TextureArguments::size, "2.5x4", "--size: \"2.5x4\" is not WxH"},
        BadCase{"ModeThree", &TextureArguments::mode, "3",
                "--mode: \"3\" is neither 1 (alpha from the colour map) nor 2 (alpha 0)"},
        BadCase{"ModeZero", &TextureArguments::mode, "0", "--mode: \"0\""},
        BadCase{"ColormapEntry", &TextureArguments::colormap, "0:#000000,0.5:#12345",
                "--colormap: entry 2 \"0.5:#12345\": colour must be #RRGGBB"}),
    [](const ::testing::TestParamInfo<BadCase> &info) { return std::string(info.param.label); });

TEST(TextureOptions, OutputIsRequired) {
    // The braces make a TextureArguments with nothing filled in, so the missing output is the only
    // thing to complain about.
    CommandFailure failure = usageFailure([] { filterhost::parseTextureArguments({}); });
    EXPECT_EQ(failure.status, filterhost::kExitUsage);
    EXPECT_THAT(failure.message, HasSubstr("give the output file"));
}

// ---------------------------------------------------------------------------
// Colour maps

TEST(TextureColormap, EntriesKeepTheirFieldsAndOrder) {
    // Entries stay in the order given; the library sorts them by position.
    std::vector<ColormapEntry> entries = filterhost::parseColormap(
        "1:#FF8000, 0.25 : #00ff7f : 0.5 : hold,-0.5:#0a0B0c:1:linear,"
        "0.5:#000000:0:2,0.75:#000000:0:1");
    // The checks below index up to entry 4, so a wrong count has to end the test here.
    ASSERT_EQ(entries.size(), 5u);
    // The digits 2 and 1 are a second spelling of hold and linear; entries 1 and 2 use the words
    // and must give the same numbers.
    EXPECT_EQ(entries[3].interpolation, 2);
    EXPECT_EQ(entries[4].interpolation, 1);
    EXPECT_EQ(entries[0].position, 1.0f);
    EXPECT_EQ(entries[0].colour[0], 1.0f);
    // Each pair of hex digits is divided by 255, so 80 gives 128 / 255. The expected value is
    // written as the same float division, which lets the comparison be exact.
    EXPECT_EQ(entries[0].colour[1], 128.0f / 255.0f);
    EXPECT_EQ(entries[0].colour[2], 0.0f);
    // This entry names only a position and a colour, so its alpha of 1 and its linear
    // interpolation are the defaults.
    EXPECT_EQ(entries[0].alpha, 1.0f);
    EXPECT_EQ(entries[0].interpolation, 1);

    // The blanks around the fields of this entry must be ignored, both at its start and on either
    // side of the colons.
    EXPECT_EQ(entries[1].position, 0.25f);
    EXPECT_EQ(entries[1].colour[1], 1.0f);
    EXPECT_EQ(entries[1].colour[2], 127.0f / 255.0f);
    EXPECT_EQ(entries[1].alpha, 0.5f);
    EXPECT_EQ(entries[1].interpolation, 2);

    // Positions are not limited to the range from 0 to 1; a negative one is kept as given.
    EXPECT_EQ(entries[2].position, -0.5f);
    // The text 0a0B0c mixes upper and lower case, and both must be read as the same hex digits:
    // 10, 11 and 12.
    EXPECT_EQ(entries[2].colour[0], 10.0f / 255.0f);
    EXPECT_EQ(entries[2].colour[1], 11.0f / 255.0f);
    EXPECT_EQ(entries[2].colour[2], 12.0f / 255.0f);
    EXPECT_EQ(entries[2].interpolation, 1);
}

// A list of blanks only counts as empty and is accepted. Once there is a comma, an empty piece is
// an error instead, as the TrailingComma case below shows.
TEST(TextureColormap, BlankListHasNoEntries) {
    EXPECT_TRUE(filterhost::parseColormap("").empty());
    EXPECT_TRUE(filterhost::parseColormap("  ").empty());
}

TEST(TextureColormap, HoldsAsManyEntriesAsTheLibrary) {
    std::string text;
    // The comma goes before each entry but the first, so the list has no empty piece. Positions
    // run from 0 to 1; i = 51, for example, adds ",0.200000:#102030".
    for (int i = 0; i < 256; ++i) text += (i ? "," : "") + std::to_string(i / 255.0) + ":#102030";
    EXPECT_EQ(filterhost::parseColormap(text).size(), 256u);
    // The added entry is well formed, so the count of 257 is the only reason to refuse the list.
    CommandFailure failure = usageFailure([&] { filterhost::parseColormap(text + ",1:#000000"); });
    EXPECT_EQ(failure.status, filterhost::kExitUsage);
    EXPECT_THAT(failure.message, HasSubstr("--colormap: 257 entries, at most 256 are allowed"));
}

// No option pointer is needed in these rows, because their text goes straight to parseColormap.
struct ColormapCase {
    const char *label;
    std::string text;
    std::string message;
};

void PrintTo(const ColormapCase &c, std::ostream *os) { *os << c.label; }

class TextureColormapRefused : public ::testing::TestWithParam<ColormapCase> {};

TEST_P(TextureColormapRefused, NamesTheEntry) {
    CommandFailure failure = usageFailure([&] { filterhost::parseColormap(GetParam().text); });
    EXPECT_EQ(failure.status, filterhost::kExitUsage);
    // The whole message is compared here, unlike in TextureOptionRefused, so any change to the
    // wording has to be made in this table as well.
    EXPECT_EQ(failure.message, GetParam().message);
}

// Entries are numbered from 1, so the part after the first comma is entry 2. A field that is
// present but empty is an error and does not fall back to its default: "0:#000000:" is refused for
// its alpha, while "0:#000000" is accepted with alpha 1. Position and alpha differ in their
// limits: a position may be any finite number that fits a float, an alpha only one from 0 to 1.
INSTANTIATE_TEST_SUITE_P(
    Texture, TextureColormapRefused,
    ::testing::Values(
        ColormapCase{"ShortColour", "0:#000000,0.5:#12345",
                     "--colormap: entry 2 \"0.5:#12345\": colour must be #RRGGBB"},
        ColormapCase{"ColourWithoutHash", "0:000000",
                     "--colormap: entry 1 \"0:000000\": colour must be #RRGGBB"},
        ColormapCase{"ColourNotHex", "0:#00000g",
                     "--colormap: entry 1 \"0:#00000g\": colour must be #RRGGBB"},
        ColormapCase{"ColourName", "0:red",
                     "--colormap: entry 1 \"0:red\": colour must be #RRGGBB"},
        ColormapCase{"PositionOnly", "0.5",
                     "--colormap: entry 1 \"0.5\": expected POS:#RRGGBB[:ALPHA[:INTERP]]"},
        ColormapCase{"FiveFields", "0:#000000:1:hold:x",
                     "--colormap: entry 1 \"0:#000000:1:hold:x\": expected "
                     "POS:#RRGGBB[:ALPHA[:INTERP]]"},
        ColormapCase{"PositionWord", "low:#000000",
                     "--colormap: entry 1 \"low:#000000\": position must be a number"},
        ColormapCase{"PositionMissing", ":#000000",
                     "--colormap: entry 1 \":#000000\": position must be a number"},
        ColormapCase{"PositionBeyondFloat", "1e39:#000000",
                     "--colormap: entry 1 \"1e39:#000000\": position must be a number"},
        ColormapCase{"PositionInfinite", "inf:#000000",
                     "--colormap: entry 1 \"inf:#000000\": position must be a number"},
        ColormapCase{"AlphaAboveOne", "0:#000000:2",
                     "--colormap: entry 1 \"0:#000000:2\": alpha must be a number from 0 to 1"},
        ColormapCase{"AlphaEmpty", "0:#000000:",
                     "--colormap: entry 1 \"0:#000000:\": alpha must be a number from 0 to 1"},
        ColormapCase{"InterpolationUnknown", "0:#000000:1:cubic",
                     "--colormap: entry 1 \"0:#000000:1:cubic\": interpolation must be linear "
                     "(1) or hold (2)"},
        ColormapCase{"InterpolationOtherNumber", "0:#000000:1:3",
                     "--colormap: entry 1 \"0:#000000:1:3\": interpolation must be linear "
                     "(1) or hold (2)"},
        ColormapCase{"TrailingComma", "0:#000000,", "--colormap: entry 2 \"\": entry is empty"},
        ColormapCase{"DoubleComma", "0:#000000,,1:#ffffff",
                     "--colormap: entry 2 \"\": entry is empty"}),
    [](const ::testing::TestParamInfo<ColormapCase> &info) {
        return std::string(info.param.label);
    });

}  // namespace
