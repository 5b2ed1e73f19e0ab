#include "platform/os/Collation.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace korvane {
namespace {

class Collation : public testing::Test {
protected:
    void SetUp() override { setCollationLocale("en_US"); }
};

TEST_F(Collation, CaseSensitiveOrdersByLetterThenCase) {
    std::vector<std::string> words{"beta", "Alpha", "alpha", "Beta", "ab", "a-b"};
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return compareAnsiText(a, b, false) < 0;
    });
    // Punctuation takes part in the order (string sort): "a-b" sorts before "ab".
    std::vector<std::string> expected{"a-b", "ab", "alpha", "Alpha", "beta", "Beta"};
    EXPECT_EQ(words, expected);
}

TEST_F(Collation, AccentedLettersSortWithTheirBaseLetter) {
    // 0xE4 is "a" with diaeresis in the code page: after "a", before "b", unlike its byte value.
    EXPECT_GT(compareAnsiText("\xE4", "a", false), 0);
    EXPECT_LT(compareAnsiText("\xE4", "b", false), 0);
}

TEST_F(Collation, CaseInsensitiveTreatsCaseVariantsAsEqual) {
    EXPECT_EQ(compareAnsiText("Passwords", "PASSWORDS", true), 0);
    EXPECT_NE(compareAnsiText("Passwords", "PASSWORDS", false), 0);
    EXPECT_LT(compareAnsiText("abc", "ABD", true), 0);
}

TEST_F(Collation, PunctuationIsNotIgnored) {
    EXPECT_NE(compareAnsiText("co-op", "coop", false), 0);
    EXPECT_NE(compareAnsiText("a b", "ab", true), 0);
}

TEST_F(Collation, PrefixSortsFirst) {
    EXPECT_LT(compareAnsiText("abc", "abcd", false), 0);
    EXPECT_GT(compareAnsiText("abcd", "abc", true), 0);
    EXPECT_EQ(compareAnsiText("", "", false), 0);
    EXPECT_LT(compareAnsiText("", "a", false), 0);
}

TEST_F(Collation, TextsBeyondAFieldsSizeCompareWhole) {
    // Texts of more than 256 characters are converted off the stack; the last one decides.
    const std::string stem(300, 'x');
    EXPECT_LT(compareAnsiText(stem + "a", stem + "\xE4", false), 0);
    EXPECT_GT(compareAnsiText(stem + "B", stem + "b", false), 0);
    EXPECT_EQ(compareAnsiText(stem + "B", stem + "b", true), 0);
}

TEST_F(Collation, AProbeComparesAsTheTextItWasMadeOf) {
    // Case; accents (octal 344 is a with diaeresis, 304 its capital, 351 e acute, 311 its
    // capital); a control character and a soft hyphen (255), which the collation ignores;
    // punctuation; prefixes; texts past the UTF-16 stack buffer; the empty text.
    const std::string longText(300, 'k');
    const std::vector<std::string> texts{"",
                                         "a",
                                         "A",
                                         "ab",
                                         "aB",
                                         "a-b",
                                         "a b",
                                         "\344",
                                         "\304",
                                         "\344b",
                                         "a\001b",
                                         "a\255b",
                                         "caf\351",
                                         "cafe",
                                         "CAF\311",
                                         "www.example-company.",
                                         "www.example-company.com",
                                         longText,
                                         longText + "\344",
                                         longText + "A"};
    for (bool caseInsensitive : {false, true})
        for (const std::string& a : texts) {
            AnsiTextProbe probe(a, caseInsensitive);
            for (const std::string& b : texts) {
                int expected = compareAnsiText(a, b, caseInsensitive);
                EXPECT_EQ(probe.compare(b), expected) << a << " / " << b << " " << caseInsensitive;
                EXPECT_EQ(compareAnsiText(b, a, caseInsensitive), -expected) << a << " / " << b;
            }
        }
    // The texts really tie or differ where it matters.
    EXPECT_EQ(AnsiTextProbe("a\001b", false).compare("ab"), 0);
    EXPECT_EQ(AnsiTextProbe("\344b", true).compare("\304B"), 0);
    EXPECT_LT(AnsiTextProbe("cafe", false).compare("caf\351"), 0);
    EXPECT_GT(AnsiTextProbe("caf\351", false).compare("cafe"), 0);
}

TEST(CollationWithoutALocale, UsesTheRootOrderNotTheBytes) {
    for (const char* name : {"C", "POSIX", "en_US_POSIX"}) {
        setCollationLocale(name);
        EXPECT_EQ(collationLocale(), "root") << name;
        EXPECT_LT(compareAnsiText("apple", "Banana", false), 0) << name;
        EXPECT_LT(compareAnsiText("\xC4rlig", "Zebra", false), 0) << name; // "Ärlig"
    }
    setCollationLocale("en_US");
}

TEST(AsciiCaseComparison, FoldsOnlyAToZ) {
    EXPECT_EQ(compareTextIgnoringAsciiCase("All Sites", "ALL SITES"), 0);
    EXPECT_LT(compareTextIgnoringAsciiCase("abc", "ABD"), 0);
    EXPECT_GT(compareTextIgnoringAsciiCase("b", "A"), 0);
    // Accented letters are not folded: 0xE4 (ä) and 0xC4 (Ä) differ.
    EXPECT_NE(compareTextIgnoringAsciiCase("\xE4", "\xC4"), 0);
    EXPECT_LT(compareTextIgnoringAsciiCase("ab", "abc"), 0);
}

} // namespace
} // namespace korvane
