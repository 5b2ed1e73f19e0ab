#include "platform/os/CodePage.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

struct CodePageCase {
    std::string utf8;
    std::string ansi;
};

class CodePageRoundTrip : public testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageRoundTrip, ConvertsBothWays) {
    EXPECT_EQ(utf8ToAnsi(GetParam().utf8), GetParam().ansi);
    EXPECT_EQ(ansiToUtf8(GetParam().ansi), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Windows1252, CodePageRoundTrip,
                         testing::Values(CodePageCase{"", ""},
                                         CodePageCase{"plain ASCII", "plain ASCII"},
                                         CodePageCase{"Müller", "M\xFCller"},
                                         CodePageCase{"€ and …", "\x80 and \x85"},
                                         CodePageCase{"Œuvre ß", "\x8C"
                                                                 "uvre \xDF"}));

TEST(CodePage, CharacterOutsideCodePageBecomesReplacementCharacter) {
    // Windows-1252 has no Cyrillic or CJK; each character becomes the substitution byte.
    EXPECT_EQ(utf8ToAnsi("aЖb中c"), "a\x1A"
                                    "b\x1A"
                                    "c");
}

TEST(CodePage, SingleByteTableMatchesConverter) {
    for (int c = 0x20; c < 0x100; ++c) {
        std::string one(1, static_cast<char>(c));
        std::string utf8 = ansiToUtf8(one);
        if (utf8 == "\xEF\xBF\xBD") // bytes the code page leaves undefined
            continue;
        EXPECT_EQ(utf8ToAnsi(utf8), one) << "byte " << c;
    }
}

} // namespace
} // namespace korvane
