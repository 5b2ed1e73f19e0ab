/*
 * Drives logins through the main window against a vault file that is missing, unencrypted,
 * encrypted or damaged. The tests check the message shown, the count of login tries, the
 * connection state and what is left on disk. Most of them queue the answer to a coming prompt
 * first, then log in, then read the collected messages, which are cleared between attempts so that
 * each count covers one attempt. Where the encryption itself matters, the file is opened again
 * outside the window, after logging out.
 */
#include "engine/errors/NativeErrors.h"
#include "platform/os/Files.h"
#include "tests/korvane/MainFrmFixture.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace korvane {
namespace {

using VaultSafetyTest = test::MainFrmFixture;

// The native error of opening the file under password; 0 when it opens.
uint32_t openError(const std::string& path, const std::string& password) {
    // Uses a database object of its own instead of the fixture's modules, so the result depends on
    // the file and the password given here, not on the window's session. An exception of another
    // type is not caught and fails the test.
    engine::TABSDatabase database;
    database.SetDatabaseName("Probe");
    database.SetDatabaseFileName(path);
    database.SetSilentMode(true);
    database.SetPassword(password);
    try {
        database.Open();
    } catch (const engine::EABSException& e) {
        return e.NativeError();
    }
    return 0;
}

TEST_F(VaultSafetyTest, FirstStartRefusesAPasswordNoVaultCanHaveAndCreatesNoFile) {
    auto window = start();
    // The message names the first character that cannot be used: "key 鍵" passes over "key " and
    // reports U+9375.
    const struct {
        QString password;
        QString message;
    } refused[] = {
        {"", "Enter a master password for the new database."},
        {"пароль", "The password cannot contain the character 'п' (U+043F)"},
        {"key 鍵", "The password cannot contain the character '鍵' (U+9375)"},
    };
    for (const auto& c : refused) {
        scripted.messages.clear();
        // The empty password gets no queued answer, as it is expected to be refused before the
        // password is asked for a second time.
        if (!c.password.isEmpty())
            answerPasswordAgain(c.password);
        logIn(*window, c.password);
        ASSERT_EQ(messages().size(), 1) << c.password.toStdString();
        EXPECT_TRUE(messages()[0].startsWith(c.message)) << messages()[0].toStdString();
        EXPECT_FALSE(fileExists(file("Data.abs")));
        EXPECT_FALSE(modules.DataMod.Connected());
        EXPECT_EQ(window->loginTries(), 0);
        // The button still offers to create the vault, so a refusal leaves the window in its
        // first-start state for the next case.
        EXPECT_EQ(window->LoginAc->text(), "&Create Database");
    }

    scripted.messages.clear();
    answerPasswordAgain("Grüße €");
    logIn(*window, "Grüße €");
    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_TRUE(scripted.messages.empty());
    window->LoginBtn->click(); // logout
    EXPECT_EQ(openError(file("Data.abs"), "Grüße €"), 0u);
    // This is the same password with ü, ß and € each turned into a question mark. It would open
    // the vault if characters outside ASCII were replaced that way, and different passwords would
    // then match.
    EXPECT_EQ(openError(file("Data.abs"), "Gr??e ?"), engine::nativeError::IncorrectPassword);
}

// Files written by this process cannot grow past limit bytes while it lives: a write beyond
// fails (EFBIG) as on a full disk.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The default action of SIGXFSZ ends the process, so it must be ignored before the limit
        // drops; only then does the write return an error.
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit is lowered. An unprivileged process may raise it again up to the
        // hard limit, which the destructor relies on.
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~ScopedFileSizeLimit() {
        // The limit goes back before the signal handler, so no write can meet the low limit with
        // the default action in force.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, signal_);
    }

private:
    rlimit saved_{};
    void (*signal_)(int) = nullptr;
};

TEST_F(VaultSafetyTest, FirstStartThatFailsMidwayLeavesNoFileBehind) {
    auto window = start();
    {
        ScopedFileSizeLimit limit(2000); // the header fits, the first pages do not
        answerPasswordAgain("master");
        logIn(*window, "master");
    }
    EXPECT_FALSE(fileExists(file("Data.abs")));
    EXPECT_FALSE(modules.DataMod.Connected());
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(window->LoginAc->text(), "&Create Database");

    // With the limit lifted at the end of the block above, the same window must be able to create
    // the vault, so the failed attempt left nothing in its way.
    scripted.messages.clear();
    answerPasswordAgain("master");
    logIn(*window, "master");
    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_TRUE(scripted.messages.empty());
}

TEST_F(VaultSafetyTest, AnUnencryptedVaultIsReportedAndEncryptedOnceConfirmed) {
    makeDatabase(""); // plain: opens under any password
    auto window = start();

    logIn(*window, ""); // nothing to encrypt it with
    EXPECT_FALSE(modules.DataMod.Connected());
    EXPECT_EQ(messages(), QStringList{"The database file is not encrypted. Type a master "
                                      "password and log in to encrypt it under that password."});
    EXPECT_EQ(window->loginTries(), 0);

    scripted.messages.clear();
    scripted.answerConfirmation(false); // the user keeps it as it is, for now
    logIn(*window, "chosen");
    ASSERT_EQ(scripted.messages.size(), 1u);
    EXPECT_EQ(scripted.messages[0].kind, ui::MessageKind::Confirmation);
    EXPECT_TRUE(scripted.messages[0].text.startsWith("The database file is not encrypted"));
    EXPECT_TRUE(modules.DataMod.Connected());
    window->LoginBtn->click();
    // Any password still opens the file, which shows that declining left it plain although the
    // login went through.
    EXPECT_EQ(openError(file("Data.abs"), "anything"), 0u);

    scripted.messages.clear();
    scripted.answerConfirmation(true);
    logIn(*window, "chosen");
    EXPECT_EQ(scripted.messages.size(), 1u);
    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_TRUE(modules.DataMod.Encrypted());
    EXPECT_TRUE(modules.PasswordMod.Exists());
    window->LoginBtn->click();
    // The two probes belong together: a refused wrong password shows the file is now encrypted,
    // and the accepted one shows it is under the password typed at login.
    EXPECT_EQ(openError(file("Data.abs"), "anything"), engine::nativeError::IncorrectPassword);
    EXPECT_EQ(openError(file("Data.abs"), "chosen"), 0u);

    scripted.messages.clear();
    logIn(*window, "chosen"); // nothing more to ask
    EXPECT_TRUE(modules.DataMod.Connected());
    EXPECT_TRUE(scripted.messages.empty());
}

TEST_F(VaultSafetyTest, ThePasswordIsKeptOnlyWhileLoggedIn) {
    makeDatabase("pw");
    auto window = start();
    logIn(*window, "pw");
    ASSERT_TRUE(modules.DataMod.Connected());
    EXPECT_EQ(window->LoginEd->text(), "");
    // The first click disconnects and the second connects again. The login field is already empty,
    // so the password cannot come from there.
    window->Disconnect1Click();
    window->Disconnect1Click(); // ReConnect uses the kept password
    EXPECT_TRUE(modules.DataMod.Connected());

    window->LoginBtn->click(); // logout
    EXPECT_EQ(modules.DataMod.ABSDatabase.Password(), "");
    logIn(*window, "pw");
    ASSERT_TRUE(modules.DataMod.Connected());
    // Leaving the program must clear the password as logging out does, hence the second login
    // before it.
    window->ExitExecute();
    EXPECT_EQ(modules.DataMod.ABSDatabase.Password(), "");
}

TEST_F(VaultSafetyTest, AnUncodablePasswordAtLoginIsAWrongPassword) {
    // One byte stands for each of the six letters, so this vault would open if the typed letters
    // were still replaced.
    makeDatabase("\x1A\x1A\x1A\x1A\x1A\x1A"); // what "пароль" used to become
    auto window = start();
    logIn(*window, "пароль");
    EXPECT_EQ(messages(), QStringList{"Invalid Password!"});
    EXPECT_EQ(window->loginTries(), 1);
    EXPECT_FALSE(modules.DataMod.Connected());
}

TEST_F(VaultSafetyTest, ADamagedFileGetsTheEngineMessageWithoutAStrikeAndIsNotWritten) {
    makeDatabase("pw");
    // Taken before any damage, so the shortened case is cut from a whole vault, 100 bytes short at
    // its end.
    const std::string sound = readFile("Data.abs");
    // Kept beside the vault by its commits, zeroed.
    const std::string journal = readFile("Data.abs-journal");
    const struct {
        const char* what;
        std::string contents;
        const char* detail;
    } damaged[] = {
        {"empty", "", "Native error: 10470"},
        {"not a database", std::string(5000, '\x5A'), "Native error: 10470"},
        {"cut short", sound.substr(0, sound.size() - 100), "Native error: 20237"},
    };
    auto window = start();
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        std::ofstream(file("Data.abs"), std::ios::binary | std::ios::trunc) << c.contents;
        scripted.messages.clear();
        // The password is the right one, so the failure can come only from the contents of the
        // file.
        logIn(*window, "pw");
        ASSERT_EQ(messages().size(), 1);
        EXPECT_TRUE(messages()[0].startsWith("The database file is damaged: "))
            << messages()[0].toStdString();
        EXPECT_TRUE(messages()[0].endsWith(c.detail)) << messages()[0].toStdString();
        EXPECT_EQ(window->loginTries(), 0);
        EXPECT_FALSE(modules.DataMod.Connected());
        EXPECT_EQ(readFile("Data.abs"), c.contents);
        EXPECT_EQ(readFile("Data.abs-journal"), journal);
    }
    // One window took all three failures and must still be open.
    EXPECT_TRUE(window->isVisible());
}

} // namespace
} // namespace korvane
