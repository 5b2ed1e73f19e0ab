#include "platform/os/Secret.h"

#include <gtest/gtest.h>
#include <new>
#include <string>

namespace korvane {
namespace {

// The characters a string of up to this length keeps inside the object itself, where a test
// may still read them after the object let them go.
constexpr std::size_t kInObjectRoom = 15;

std::string roomAt(const char* room) {
    return std::string(room, kInObjectRoom);
}

TEST(SecretString, WipesWhatItLetsGo) {
    // Destroyed: the object's own bytes hold no character of the text.
    alignas(SecretString) unsigned char storage[sizeof(SecretString)];
    auto* held = new (storage) SecretString(std::string_view("hunter2"));
    held->~SecretString();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), sizeof storage).find("hunter"),
              std::string::npos);

    // Moved from, moved over, cleared: each room that held a text is zeroed.
    SecretString from("short secret");
    const char* fromRoom = from.view().data();
    SecretString to(std::move(from));
    EXPECT_EQ(to.view(), "short secret");
    EXPECT_TRUE(from.empty()); // NOLINT(bugprone-use-after-move): the moved-from side is wiped
    EXPECT_EQ(roomAt(fromRoom), std::string(kInObjectRoom, '\0'));

    SecretString over("old password");
    const char* overRoom = over.view().data();
    over = SecretString("pw");
    EXPECT_EQ(over.view(), "pw");
    EXPECT_EQ(roomAt(overRoom), std::string("pw") + std::string(kInObjectRoom - 2, '\0'));

    to.clear();
    EXPECT_TRUE(to.empty());
    EXPECT_EQ(roomAt(to.view().data()), std::string(kInObjectRoom, '\0'));
}

TEST(SecretString, TakesOurStringAndWipesItsSource) {
    for (const std::string& text : {std::string("short"), std::string(64, 'k')}) {
        std::string source = text;
        SecretString taken(std::move(source));
        EXPECT_EQ(taken.view(), text);
        // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from side is wiped
        EXPECT_EQ(std::string(source.data(), source.capacity()),
                  std::string(source.capacity(), '\0'));
    }
    // A caller's string is copied and left alone.
    const std::string callers = "theirs";
    EXPECT_EQ(SecretString(std::string_view(callers)).view(), "theirs");
    EXPECT_EQ(callers, "theirs");
}

TEST(SecretString, GrowsAndClonesAsText) {
    SecretString grown;
    std::string expected;
    for (char c = 'a'; c <= 'z'; ++c) {
        grown.append(c);
        expected += c;
    }
    grown.append(std::string_view("0123456789"));
    expected += "0123456789";
    EXPECT_EQ(grown.view(), expected);
    EXPECT_STREQ(grown.c_str(), expected.c_str());

    const SecretString copy = grown.clone();
    EXPECT_EQ(copy, grown);
    EXPECT_NE(copy.view().data(), grown.view().data());
    EXPECT_FALSE(copy == SecretString("other"));
}

} // namespace
} // namespace korvane
