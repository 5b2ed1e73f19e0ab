#include "platform/os/CodePage.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/utf8.h>

namespace korvane {
namespace {

struct CodePageCase {
    const char* name;
    std::string utf8;
    std::string ansi;
};

// Names the case where a failure reports its parameter.
void PrintTo(const CodePageCase& c, std::ostream* os) {
    *os << c.name;
}

class CodePageRoundTrip : public testing::TestWithParam<CodePageCase> {};

// One pair serves both directions, so a sample must be text that survives the round trip
// unchanged.
TEST_P(CodePageRoundTrip, ConvertsBothWays) {
    EXPECT_EQ(utf8ToAnsi(GetParam().utf8), GetParam().ansi);
    EXPECT_EQ(ansiToUtf8(GetParam().ansi), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Windows1252, CodePageRoundTrip,
                         testing::Values(CodePageCase{"Empty", "", ""},
                                         CodePageCase{"PlainAscii", "plain ASCII", "plain ASCII"},
                                         CodePageCase{"Umlaut", "Müller", "M\xFCller"},
                                         CodePageCase{"EuroAndEllipsis", "€ and …",
                                                      "\x80 and \x85"},
                                         CodePageCase{"LigatureAndSharpS", "Œuvre ß",
                                                      "\x8C"
                                                      "uvre \xDF"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct UncodableCase {
    const char* name;
    std::string utf8;
    std::string named; // how the first character the code page lacks is named
};

// Names the case where a failure reports its parameter.
void PrintTo(const UncodableCase& c, std::ostream* os) {
    *os << c.name;
}

class CodePageRefuses : public testing::TestWithParam<UncodableCase> {};

// Nothing is replaced: a replacement byte would store other text, or let "жжжжжж" open a
// vault made with "пароль".
TEST_P(CodePageRefuses, NamesTheFirstCharacterItCannotHold) {
    EXPECT_EQ(uncodableCharacter(GetParam().utf8), GetParam().named);
    // A try block instead of EXPECT_THROW, because the contents of the exception are checked as
    // well. FAIL leaves the test if nothing was thrown.
    try {
        utf8ToAnsi(GetParam().utf8);
        FAIL() << "converted " << GetParam().utf8;
    } catch (const EUncodableText& e) {
        EXPECT_EQ(e.Character(), GetParam().named);
        EXPECT_NE(e.Message().find(GetParam().named), std::string::npos) << e.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    OutsideWindows1252, CodePageRefuses,
    testing::Values(UncodableCase{"Cyrillic", "пароль", "'п' (U+043F)"},
                    UncodableCase{"ChineseAfterAccent", "Caf\xC3\xA9 中文", "'中' (U+4E2D)"},
                    UncodableCase{"Emoji", "emoji \xF0\x9F\x94\x91",
                                  "'\xF0\x9F\x94\x91' (U+1F511)"},
                    UncodableCase{"CaronAfterEuro", "\xE2\x82\xAC\xC4\x9B", "'\xC4\x9B' (U+011B)"},
                    UncodableCase{"InvalidUtf8", "bad \xFF byte", "byte 0xFF (not valid UTF-8)"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CodePage, CodableTextHasNoUncodableCharacter) {
    EXPECT_EQ(uncodableCharacter("Müller € Œuvre"), std::nullopt);
    EXPECT_EQ(uncodableCharacter(""), std::nullopt);
}

// The conversions go through tables; ICU's own converter, asked one character at a time, is
// what they must agree with: every byte one way, every character of the BMP the other.
TEST(CodePage, ConvertsEveryCharacterAsTheIcuConverterDoes) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-1252", &status);
    // By default ICU writes a substitute for a character it cannot map and reports success. With
    // the stop callback it fails instead, which is how the second loop learns what must be
    // refused.
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    auto utf8Of = [](UChar32 c) {
        uint8_t bytes[4];
        int32_t length = 0;
        // The macro does not check for room; four bytes are enough for the longest UTF-8
        // character.
        U8_APPEND_UNSAFE(bytes, length, c);
        return std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
    };
    for (int byte = 0; byte < 0x100; ++byte) {
        const char in = static_cast<char>(byte);
        UChar unit = 0;
        // ICU functions return at once when the status passed in is already a failure, so it is
        // reset before each conversion.
        status = U_ZERO_ERROR;
        ucnv_toUChars(converter, &unit, 1, &in, 1, &status);
        EXPECT_EQ(ansiToUtf8(std::string(1, in)), utf8Of(unit)) << "byte " << byte;
    }
    for (UChar32 c = 0; c < 0x10000; ++c) {
        // Surrogates are halves of UTF-16 pairs, not characters, and have no valid UTF-8 form.
        // Leaving out these 2048 values leaves 63488 characters to compare.
        if (U_IS_SURROGATE(c))
            continue;
        const UChar unit = static_cast<UChar>(c);
        char out[4] = {};
        status = U_ZERO_ERROR;
        int32_t length = ucnv_fromUChars(converter, out, sizeof out, &unit, 1, &status);
        const std::string utf8 = utf8Of(c);
        if (U_SUCCESS(status)) {
            // The length is given explicitly because for character 0 the result is one zero byte,
            // which a plain C string would lose.
            EXPECT_EQ(utf8ToAnsi(utf8), std::string(out, static_cast<size_t>(length))) << c;
        } else {
            EXPECT_THROW(utf8ToAnsi(utf8), EUncodableText) << c;
        }
    }
    ucnv_close(converter);
}

// Sends each byte from 0x20 up to UTF-8 and back and expects the same byte. One that decodes to
// U+FFFD is skipped, as that character does not lead back to it.
TEST(CodePage, SingleByteTableMatchesConverter) {
    for (int c = 0x20; c < 0x100; ++c) {
        std::string one(1, static_cast<char>(c));
        std::string utf8 = ansiToUtf8(one);
        if (utf8 == "\xEF\xBF\xBD") // bytes the code page leaves undefined
            continue;
        EXPECT_EQ(utf8ToAnsi(utf8), one) << "byte " << c;
    }
}

// Texts are checked several bytes at a time: a byte above 0x7F must count wherever it stands,
// in a whole word or in the tail after the last one.
TEST(CodePage, AsciiTextIsTextWithoutAByteAbove127AnywhereInIt) {
    for (size_t size = 0; size <= 25; ++size) {
        const std::string plain(size, 'a');
        EXPECT_TRUE(isAsciiText(plain)) << size;
        for (size_t at = 0; at < size; ++at)
            for (const char high : {'\x80', '\xE9', '\xFF'}) {
                std::string text = plain;
                text[at] = high;
                EXPECT_FALSE(isAsciiText(text)) << "size " << size << ", at " << at;
            }
    }
    EXPECT_TRUE(isAsciiText(std::string_view("\x7F\x01 ~", 4)));
}

} // namespace
} // namespace korvane
