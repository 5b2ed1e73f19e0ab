/*
 * Converts passwords from QString to UTF-8 with secretUtf8 and back with secretQString, checking
 * the middle form against bytes spelled out by hand, so that two conversions wrong in matching
 * ways cannot cancel out unnoticed.
 */
#include "platform/ui/SecretText.h"

#include <gtest/gtest.h>

namespace korvane::ui {
namespace {

TEST(SecretText, PasswordsCrossBetweenQtTextAndUtf8Unchanged) {
    const struct {
        QString text;
        std::string_view utf8;
    } cases[] = {
        {"", ""},
        {"s3cret", "s3cret"},
        {QString::fromUtf8("pässwörd€"), "p\xC3\xA4ssw\xC3\xB6rd\xE2\x82\xAC"},
        {QString::fromUtf8("\xF0\x9F\x94\x91 key"), "\xF0\x9F\x94\x91 key"}, // beyond 16 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const SecretString utf8 = secretUtf8(c.text);
        EXPECT_EQ(utf8.view(), c.utf8);
        EXPECT_EQ(secretQString(utf8), c.text);
    }
}

} // namespace
} // namespace korvane::ui
