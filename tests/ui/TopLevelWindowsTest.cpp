/*
 * Checks the listing of top-level window titles against a private X server and against a display
 * that cannot be reached.
 */
#include "platform/ui/TopLevelWindows.h"

#include "tests/support/XServer.h"

#include <gtest/gtest.h>

namespace korvane::ui {
namespace {

TEST(TopLevelWindowsTest, TitlesComeTopmostFirstFromEitherTitleProperty) {
    test::XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const xcb_window_t lower = server.showWindow("Notes", false);
    server.showWindow("");
    // The dash and umlaut must come back unchanged.
    server.showWindow("kORVANE — Passwörter");

    // The newest window is topmost, and an untitled one keeps its place as an empty string.
    EXPECT_EQ(topLevelWindowTitles(server.display()),
              (std::vector<std::string>{"kORVANE — Passwörter", "", "Notes"}));
    server.raise(lower);
    EXPECT_EQ(topLevelWindowTitles(server.display())->front(), "Notes");
}

TEST(TopLevelWindowsTest, AnUnreachableDisplayListsNothing) {
    // Failure gives no value at all, which differs from an empty list.
    EXPECT_FALSE(topLevelWindowTitles(":4093").has_value());
}

} // namespace
} // namespace korvane::ui
