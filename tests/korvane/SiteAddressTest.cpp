#include "korvane/SiteAddress.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(SiteAddressTest, OnlyWebAndMailAddressesAreOpened) {
    const struct {
        const char* stored;
        const char* opened; // nullptr: refused
    } cases[] = {
        {"https://bank.example/login?x=1", "https://bank.example/login?x=1"},
        {"  HTTP://Bank.Example  ", "http://bank.example"},
        {"ftp://files.example/pub", "ftp://files.example/pub"},
        {"mailto:me@example.org", "mailto:me@example.org"},
        {"www.example.com/login", "http://www.example.com/login"},
        {"/usr/bin/xterm", nullptr},
        {"./run.sh", nullptr},
        {"~/bin/tool", nullptr},
        {"file:///etc/passwd", nullptr},
        {"FILE:/bin/sh", nullptr},
        {"C:\\Windows\\System32\\calc.exe", nullptr},
        {"javascript:alert(1)", nullptr},
        {"smb://server/share", nullptr},
        {"http://", nullptr},
        {"mailto:", nullptr},
        {"localhost", nullptr},
        {"", nullptr},
    };
    for (const auto& row : cases) {
        const std::optional<QUrl> address = webAddress(row.stored);
        // Blanks around the address are dropped, and scheme and host come out in lower case.
        if (row.opened) {
            ASSERT_TRUE(address.has_value()) << row.stored;
            EXPECT_EQ(address->toString().toStdString(), row.opened) << row.stored;
        } else {
            // The streamed text is built when the check fails, and then the optional does hold an
            // address.
            EXPECT_FALSE(address.has_value())
                << row.stored << " gave " << address->toString().toStdString();
        }
    }
}

} // namespace
} // namespace korvane
