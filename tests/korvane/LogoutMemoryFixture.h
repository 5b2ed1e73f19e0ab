#pragma once

#include "korvane/SiteLocate.h"
#include "platform/os/Secret.h"
#include "tests/korvane/SitesFixture.h"
#include "tests/support/MemoryScan.h"

#include <QApplication>

namespace korvane::test {

// A vault made through the main window, whose master password and site passwords are made at
// run time, and a scan of the process's memory for them once the user has logged out.
class LogoutMemoryFixture : public SitesFixture {
protected:
    LogoutMemoryFixture() : secrets(4) {
        // Room for secrets a test adds: strings moved as the vector grew would leave short
        // ones behind.
        secrets.reserve(8);
        makeCanary(secrets[0], 'M', 9, 2);
        // A short site password (held inside its string) and a long one.
        makeCanary(secrets[1], 'K', 6, 3);
        makeCanary(secrets[2], 'a', 26, 1);
        makeCanary(secrets[3], 'N', 12, 1);
    }
    const std::string& master() const { return secrets[0]; }
    const std::string& bankPassword() const { return secrets[1]; }
    const std::string& mailPassword() const { return secrets[2]; }
    // A master password the user may change to.
    const std::string& newMaster() const { return secrets[3]; }

    // The user types into a box: the text reaches it without a copy left in the test.
    static void type(QLineEdit* box, const std::string& text) {
        QString typed = QString::fromStdString(text);
        box->setText(typed);
    }
    void logIn(TMainFrm& window) {
        type(window.LoginEd, master());
        QTest::keyClick(window.LoginEd, Qt::Key_Return);
        ASSERT_TRUE(modules.DataMod.Connected());
    }
    void logOut(TMainFrm& window) {
        window.LoginAc->trigger(); // File > Logout
        ASSERT_FALSE(modules.DataMod.Connected());
        QApplication::processEvents();
    }
    // New Site, filled in and saved.
    void addSite(TMainFrm& window, const char* site, const std::string& password) {
        scripted.answerModal([site, &password](QDialog& form) {
            auto& editor = dynamic_cast<TEditFrm&>(form);
            editor.SiteEd->setText(site);
            editor.UserNameEd->setText("me");
            type(editor.PasswordEd, password);
            editor.OKLnkClick();
        });
        window.AddAc->trigger();
    }
    // A new vault with the sites Bank and Mail added through the editor, and the user logged
    // in again, so that the sites come from the file.
    std::unique_ptr<TMainFrm> startWithTwoSites() {
        makeDatabase(master());
        auto window = start();
        logIn(*window);
        addSite(*window, "Bank", bankPassword());
        addSite(*window, "Mail", mailPassword());
        logOut(*window);
        logIn(*window);
        EXPECT_EQ(gridSites(*window), (QStringList{"Bank", "Mail"}));
        return window;
    }
    // One scan for every secret, as UTF-8 (the program's own strings) and as UTF-16 (Qt's):
    // each must be found only where the scan searched from.
    void expectNoSecretLeftInMemory() {
        std::vector<std::string> needles = takeAsNeedles(secrets, true);
        const std::vector<int> found = occurrencesInMemory(needles);
        for (size_t i = 0; i < needles.size(); ++i)
            EXPECT_EQ(found[i] - 1, 0)
                << "copies of secret " << i / 2 << " as " << (i % 2 ? "UTF-16" : "UTF-8");
        for (std::string& needle : needles)
            wipeSecret(needle);
    }

    std::vector<std::string> secrets;
};

} // namespace korvane::test
