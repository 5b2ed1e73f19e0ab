/*
 * Drives a change of the master password from the main window's Change1 action down to the vault
 * file on disk. A test queues the answer to the modal password window first, because the trigger
 * runs that window, and then reads the recorded messages, the connection and the listed sites.
 * Tests that try a password on the file itself log out before they do so. The rule for enabling
 * the button is tested on the dialog alone.
 */
#include "engine/api/DatabaseCheck.h"
#include "korvane/dialogs/Pwd.h"
#include "tests/korvane/SitesFixture.h"

#include <filesystem>

namespace korvane {
namespace {

class PasswordChangeTest : public test::SitesFixture {
protected:
    // Answers the password window with the two entries, then clicks "Change Password".
    void answerPasswordFrm(const QString& newPassword, const QString& confirmation) {
        // The lambda copies both strings, because it runs when the window opens, after this method
        // has returned.
        scripted.answerModal([=](QDialog& form) {
            auto& passwordFrm = dynamic_cast<TPasswordFrm&>(form);
            passwordFrm.NewPasswordEd->setText(newPassword);
            passwordFrm.ConfirmPasswordEd->setText(confirmation);
            click(passwordFrm.ChangeLnk);
            // A window still open here would keep its modal loop running and the test waiting, so
            // Cancel ends it. After an accepted change it is already hidden.
            if (form.isVisible())
                click(passwordFrm.CancelLnk);
        });
    }
    // The vault file opens with password and passes the integrity check.
    bool opensWith(const std::string& password) {
        // An exception and a non-empty result both count as not opening, so false does not tell a
        // wrong password from a damaged file.
        try {
            return engine::CheckDatabaseFile(file("Data.abs"), password).empty();
        } catch (const std::exception&) {
            return false;
        }
    }
    const std::vector<test::SiteRow> sites = {{"Bank", "me", "b4nk", "https://bank"},
                                              {"Mail", "me@x", "m41l", std::nullopt, "00", "note"}};
};

TEST_F(PasswordChangeTest, TheNewPasswordOpensTheVaultWithEverySiteAndTheOldOneNoLonger) {
    auto window = openWith(sites, {}, "old pw");
    answerPasswordFrm("new pw", "new pw");
    window->Change1->trigger();

    EXPECT_TRUE(scripted.messages.empty()) << messages().join("\n").toStdString();
    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_EQ(shownSites(), (std::vector<std::string>{"Bank", "Mail"}));
    EXPECT_FALSE(window->modalFormVisible());

    // Logs out, so that the two log-ins that follow try their passwords on the changed vault and
    // not on an open connection. The old password goes first: its failure must not keep the new
    // one out.
    window->LoginBtnClick();
    logIn(*window, "old pw");
    EXPECT_FALSE(modules.DataMod.Connected());
    EXPECT_EQ(messages(), QStringList{"Invalid Password!"});
    logIn(*window, "new pw");
    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_EQ(shownSites(), (std::vector<std::string>{"Bank", "Mail"}));
    window->LoginBtnClick();
    EXPECT_TRUE(opensWith("new pw"));
    EXPECT_FALSE(opensWith("old pw"));
}

TEST_F(PasswordChangeTest, AFailedChangeSaysSoAndLogsInAgainWithTheOldPasswordWithoutAStrike) {
    auto window = openWith(sites, {}, "old pw");
    // The copy under the new password cannot be made where it must go.
    std::filesystem::create_directory(file("Data.abs.tmp"));
    // The entries themselves are valid. A directory of that name cannot be written as a file, so
    // the failure comes from the file step.
    answerPasswordFrm("new pw", "new pw");
    window->Change1->trigger();

    ASSERT_EQ(scripted.messages.size(), 1u);
    EXPECT_EQ(scripted.messages[0].kind, ui::MessageKind::Error);
    // Only the start and the end are compared, as the reason for the failure stands between them.
    EXPECT_TRUE(messages()[0].startsWith("Your master password was not changed: "));
    EXPECT_TRUE(messages()[0].endsWith("Your vault is open again with your old master password."));
    EXPECT_TRUE(modules.DataMod.Connected());
    // Logging in again after the failure must not count as a wrong try.
    EXPECT_EQ(window->loginTries(), 0);
    EXPECT_EQ(shownSites(), (std::vector<std::string>{"Bank", "Mail"}));
    window->LoginBtnClick();
    EXPECT_TRUE(opensWith("old pw"));
    EXPECT_FALSE(opensWith("new pw"));
}

TEST_F(PasswordChangeTest, APasswordTheCodePageCannotHoldIsRefusedInTheDialog) {
    auto window = openWith(sites, {}, "old pw");
    // Both entries agree, so the refusal comes from the check of the characters and not from a
    // mismatch. The message names the first character, п.
    answerPasswordFrm("пароль", "пароль");
    window->Change1->trigger();

    EXPECT_EQ(messages(),
              QStringList{"The master password cannot contain the character 'п' (U+043F). "
                          "Use letters, digits and signs of Western European "
                          "languages. Your master password was not changed."});
    EXPECT_TRUE(scripted.unanswered.isEmpty());
    EXPECT_TRUE(modules.DataMod.Connected());
    window->LoginBtnClick();
    EXPECT_TRUE(opensWith("old pw"));
}

TEST_F(PasswordChangeTest, WesternEuropeanPasswordsAreAccepted) {
    auto window = openWith(sites, {}, "old pw");
    // é, € and ß lie outside ASCII but within Windows-1252; the euro sign, for one, is not in ISO
    // 8859-1.
    answerPasswordFrm("Café €5 ß", "Café €5 ß");
    window->Change1->trigger();
    EXPECT_TRUE(scripted.messages.empty()) << messages().join("\n").toStdString();
    window->LoginBtnClick();
    EXPECT_TRUE(opensWith("Café €5 ß"));
}

TEST_F(PasswordChangeTest, ChangeIsEnabledExactlyWhenBothEntriesAreTheSameAndNotEmpty) {
    TPasswordFrm form;
    form.show();
    // Two equal entries are not enough when they are empty. The last three rows differ only in the
    // case of one letter or in a trailing space, so the comparison must neither fold case nor
    // trim.
    const struct {
        const char *typed, *confirmed;
        bool enabled;
    } cases[] = {
        {"", "", false},
        {"secret", "", false},
        {"secret", "secret", true},
        {"secret", "Secret", false},
        {"secret", "secreT", false},
        {"secret", "secret ", false},
    };
    // The form stays shown throughout, so the button must also go back: the third row enables it
    // and the fourth disables it again.
    for (const auto& entry : cases) {
        form.NewPasswordEd->setText(entry.typed);
        form.ConfirmPasswordEd->setText(entry.confirmed);
        EXPECT_EQ(form.ChangeLnk->isEnabled(), entry.enabled)
            << entry.typed << " / " << entry.confirmed;
    }
    // Shown again, it starts empty whatever was typed.
    form.hide();
    form.show();
    EXPECT_TRUE(form.NewPasswordEd->text().isEmpty());
    EXPECT_TRUE(form.ConfirmPasswordEd->text().isEmpty());
    EXPECT_FALSE(form.ChangeLnk->isEnabled());
}

TEST_F(PasswordChangeTest, CancelChangesNothing) {
    auto window = openWith(sites, {}, "old pw");
    scripted.answerModal([](QDialog& form) {
        auto& passwordFrm = dynamic_cast<TPasswordFrm&>(form);
        passwordFrm.NewPasswordEd->setText("new");
        passwordFrm.ConfirmPasswordEd->setText("new");
        // Cancel is clicked when two equal entries would have allowed a change, so the cancelling
        // alone prevents it.
        click(passwordFrm.CancelLnk);
    });
    window->Change1->trigger();
    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_FALSE(window->modalFormVisible());
    window->LoginBtnClick();
    EXPECT_TRUE(opensWith("old pw"));
}

// Each showing is centred on the main window, wherever it has been moved to.
TEST_F(PasswordChangeTest, TheWindowOpensCentredOnTheMainWindowEachTime) {
    auto window = openWith(sites, {}, "old pw");
    // Two places show that the position is worked out at each showing. One kept from the first
    // would miss the second by 280 + 170 = 450 pixels.
    for (const QPoint at : {QPoint(20, 30), QPoint(300, 200)}) {
        window->move(at);
        QPoint centre, ownerCentre;
        scripted.answerModal([&](QDialog& form) {
            centre = form.frameGeometry().center();
            ownerCentre = window->frameGeometry().center();
            form.done(ui::mrCancel);
        });
        window->Change1->trigger();
        // The centre of a rectangle is rounded to whole pixels, which can shift it by one in each
        // direction, hence the 2.
        EXPECT_LE((centre - ownerCentre).manhattanLength(), 2) << at.x() << "," << at.y();
    }
}

} // namespace
} // namespace korvane
