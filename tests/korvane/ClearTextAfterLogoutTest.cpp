// A password shown in clear (the site information window, Show Password in the editor, the
// password generator) leaves no copy in the process's readable memory after File > Logout.
// Qt lays such text out in copies of its own, which it frees without a wipe; those are left
// to the fill of freed memory, which this process turns on (AddressSanitizer's allocator, the
// one of the test build, fills every freed block). What the fill cannot hide is a copy still
// held: the windows' own values and documents after they close, the clipboard, anything the
// program keeps.
#include "korvane/dialogs/PassGen.h"
#include "korvane/dialogs/ViewSite.h"
#include "tests/korvane/LogoutMemoryFixture.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
    return "max_free_fill_size=1048576:free_fill_byte=0";
}
#endif

namespace korvane {
namespace {

class ClearTextAfterLogoutTest : public test::LogoutMemoryFixture {};

TEST_F(ClearTextAfterLogoutTest, NoPasswordShownInClearIsLeftAfterLogout) {
    auto window = startWithTwoSites();
    // Bank: shown in the site information window, which is closed.
    ASSERT_TRUE(LocateSite(*window->activeDataSet(), "Bank"));
    window->ViewAc->trigger();
    ASSERT_TRUE(window->ViewSiteFrm->isVisible());
    EXPECT_EQ(window->ViewSiteFrm->Password(), bankPassword());
    window->ViewSiteFrm->close();
    // Mail: shown in clear in its editor, which is cancelled; then shown in the information
    // window, left open at the logout.
    ASSERT_TRUE(LocateSite(*window->activeDataSet(), "Mail"));
    scripted.answerModal([](QDialog& form) {
        auto& editor = dynamic_cast<TEditFrm&>(form);
        QTest::mousePress(editor.RevealLnk, Qt::LeftButton);
        EXPECT_TRUE(editor.PlainTextEd->isVisible());
        QTest::mouseRelease(editor.RevealLnk, Qt::LeftButton);
        form.done(ui::mrCancel);
    });
    window->ModAc->trigger();
    // Password > Generate, which shows what it makes: made twice, the second copied to the
    // clipboard. What it made is read off the box a character at a time, so that the test
    // keeps one copy of each.
    std::string& first = secrets.emplace_back();
    std::string& second = secrets.emplace_back();
    scripted.answerModal([&first, &second](QDialog& form) {
        auto& generator = dynamic_cast<TPassGenFrm&>(form);
        for (std::string* made : {&first, &second}) {
            generator.GenerateLnkClick();
            const QString shown = generator.PasswordTxt->text();
            for (const QChar c : shown)
                *made += c.toLatin1();
        }
        QTest::mouseClick(generator.PassOKLnk, Qt::LeftButton);
    });
    window->GenPass->trigger();
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, second);
    window->ViewAc->trigger();
    ASSERT_TRUE(window->ViewSiteFrm->isVisible());
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join("; ").toStdString();

    logOut(*window);
    EXPECT_FALSE(window->ViewSiteFrm->isVisible());
    expectNoSecretLeftInMemory();
}

} // namespace
} // namespace korvane
