// The #SPEC line of a registration text.
#include "host_fixture.h"

namespace {

// Values stand between doubled single quotes, while the scale is bare. The #SPEC line stops at the
// first line break, so the text after it must not be taken for options.
const char kVorSpec[] =
    "#SPEC -name ''RADedurar'' -realname ''VOR'' -export -import -ext ''.v3d'' -creator ''ttxt'' "
    "-type ''TEXT'' -scale 1.0 -X ''X'' -Y ''Y'' -Z ''Z''\r\n\r\n@@%000@@US@@???@@";

}  // namespace

TEST(RegistrationTest, FullLineGivesEveryField) {
    const std::optional<standin::Registration> r = standin::parseRegistration(kVorSpec);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->name, "RADedurar");
    EXPECT_EQ(r->realName, "VOR");
    EXPECT_TRUE(r->canExport);
    EXPECT_TRUE(r->canImport);
    EXPECT_EQ(r->extension, ".v3d");
    EXPECT_EQ(r->creator, "ttxt");
    EXPECT_EQ(r->fileType, "TEXT");
    EXPECT_EQ(r->scale, 1.0);
    EXPECT_EQ(r->axisX, "X");
    EXPECT_EQ(r->axisY, "Y");
    EXPECT_EQ(r->axisZ, "Z");
}

// The same options with single quotes, a quoted scale and a bare line feed as the end. Creator and
// type are left out, which does not make the line invalid, and the missing -import has to read as
// false.
TEST(RegistrationTest, ExportOnlyWithSingleQuotesAndLineFeed) {
    const auto r = standin::parseRegistration(
        "#SPEC -name 'C4Dfilter' -realname 'Cinema4D' -export -ext '.c4d' -scale '2.5' -X '-Z' -Y "
        "'Y' -Z 'X'\n");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->name, "C4Dfilter");
    EXPECT_TRUE(r->canExport);
    EXPECT_FALSE(r->canImport);
    // 2.5 has an exact binary form, so comparing with plain equality is sound here.
    EXPECT_EQ(r->scale, 2.5);
    EXPECT_EQ(r->axisX, "-Z");
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct BadLine {
    const char *name;
    const char *text;
};

class BadRegistrationTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadRegistrationTest, IsRefused) {
    EXPECT_FALSE(standin::parseRegistration(GetParam().text).has_value()) << GetParam().text;
}

// Apart from the first few, the lines carry a good -name, so the refusal comes from the one thing
// that is wrong. In axis_twice -X alone is given as Y and the line is still refused: moving one
// axis onto Y requires moving Y as well. In scale_trailing the number 1.0 is readable, but the x
// left over after it spoils the value.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadRegistrationTest,
    ::testing::Values(BadLine{"empty", ""}, BadLine{"no_spec", "-name ''A''"},
                      BadLine{"spec_on_second_line", "\r\n#SPEC -name ''A''"},
                      BadLine{"no_name", "#SPEC -realname ''VOR'' -export"},
                      BadLine{"empty_name", "#SPEC -name ''''"},
                      BadLine{"unterminated_quote", "#SPEC -name ''A"},
                      BadLine{"missing_value", "#SPEC -ext -name ''A''"},
                      BadLine{"value_at_end_missing", "#SPEC -name ''A'' -ext"},
                      BadLine{"unknown_option", "#SPEC -name ''A'' -colour ''red''"},
                      BadLine{"stray_word", "#SPEC -name ''A'' extra"},
                      BadLine{"scale_not_a_number", "#SPEC -name ''A'' -scale abc"},
                      BadLine{"scale_zero", "#SPEC -name ''A'' -scale 0"},
                      BadLine{"scale_trailing", "#SPEC -name ''A'' -scale 1.0x"},
                      BadLine{"axis_letter", "#SPEC -name ''A'' -X ''W''"},
                      BadLine{"axis_twice", "#SPEC -name ''A'' -X ''Y''"},
                      BadLine{"axis_word", "#SPEC -name ''A'' -X ''XX'' -Y ''Y'' -Z ''Z''"}),
    [](const auto &info) { return std::string(info.param.name); });
