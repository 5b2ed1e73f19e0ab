// After File > Logout no copy of the master password or of a site's password is left in the
// process's readable memory, freed memory included: every copy the program made is wiped.
// Its own process, with freed memory left as it was (AddressSanitizer keeps freed blocks
// aside unfilled), so that a copy let go without a wipe is found; one that began its block (a
// string's own heap text), whose first 8 bytes the sanitizer's record of the free overwrote,
// is found by the rest of it (short secrets, held inside their strings, excepted).
#include "korvane/dialogs/ExptDlg.h"
#include "korvane/dialogs/ImportDlg.h"
#include "korvane/dialogs/Pwd.h"
#include "tests/korvane/LogoutMemoryFixture.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace korvane {
namespace {

// Writes the pieces one after another straight to the file: no buffer of the test's holds the
// file's text.
void writePieces(const std::string& path, std::initializer_list<std::string_view> pieces) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    for (std::string_view piece : pieces)
        EXPECT_EQ(::write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    ::close(fd);
}

class MemoryAfterLogoutTest : public test::LogoutMemoryFixture {};

TEST_F(MemoryAfterLogoutTest, NoPasswordIsLeftAfterTheCommandsThatReadPasswordsAndAFailedLogin) {
    auto window = startWithTwoSites();
    // Bank: copied, and its editor opened and closed.
    ASSERT_TRUE(LocateSite(*window->activeDataSet(), "Bank"));
    window->PassCpy->trigger();
    EXPECT_FALSE(scripted.clipboard.isEmpty());
    scripted.answerModal(ui::mrCancel);
    window->ModAc->trigger();
    // Mail: saved from its editor with another note.
    ASSERT_TRUE(LocateSite(*window->activeDataSet(), "Mail"));
    scripted.answerModal([](QDialog& form) {
        auto& editor = dynamic_cast<TEditFrm&>(form);
        editor.NoteEd->setText("changed");
        editor.OKLnkClick();
    });
    window->ModAc->trigger();
    // Every password read for Tools > Password Health.
    scripted.answerModal(ui::mrCancel);
    window->PasswordHealth1->trigger();
    // Password > Change: the vault copied under a new master password, opened again with it.
    scripted.answerModal([this](QDialog& form) {
        auto& passwordFrm = dynamic_cast<TPasswordFrm&>(form);
        type(passwordFrm.NewPasswordEd, newMaster());
        type(passwordFrm.ConfirmPasswordEd, newMaster());
        click(passwordFrm.ChangeLnk);
    });
    window->Change1->trigger();
    ASSERT_TRUE(modules.DataMod.Connected());
    EXPECT_TRUE(messages().isEmpty()) << messages().join("; ").toStdString();
    // Tools > Export: every site written to a CSV file.
    scripted.answerFileDialog(QString::fromStdString(file("sites.csv")), 1);
    scripted.answerModal([](QDialog& form) {
        auto& dlg = dynamic_cast<TExportDlg&>(form);
        dlg.Pause = [](int) {};
        click(dlg.SelectLnk);
        click(dlg.ExportLnk);
        click(dlg.CloseLnk);
    });
    window->ExportAc->trigger();
    // Not read back: that would be a copy of the test's own.
    EXPECT_GT(std::filesystem::file_size(file("sites.csv")), 0u);
    // Tools > Import: a site whose password a browser's export file holds.
    std::string& imported = secrets.emplace_back();
    test::makeCanary(imported, 'S', 20, 1);
    writePieces(file("import.csv"), {"name,url,username,password,note\nShop,,me,", imported, "\n"});
    scripted.answerFileDialog(QString::fromStdString(file("import.csv")));
    scripted.answerModal([](QDialog& form) {
        auto& dlg = dynamic_cast<TImportDlg&>(form);
        click(dlg.SelectLnk);
        click(dlg.ImportLnk);
        click(dlg.CloseLnk);
    });
    window->Import1->trigger();
    ASSERT_EQ(scripted.messages.size(), 1u) << messages().join("; ").toStdString();
    EXPECT_TRUE(messages()[0].startsWith("Import finished: 1 added"))
        << messages()[0].toStdString();
    scripted.messages.clear();
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join("; ").toStdString();

    logOut(*window);
    EXPECT_TRUE(scripted.clipboard.isEmpty());
    // A wrong master password typed at the login panel.
    std::string& wrong = secrets.emplace_back();
    test::makeCanary(wrong, 'W', 8, 2);
    type(window->LoginEd, wrong);
    QTest::keyClick(window->LoginEd, Qt::Key_Return);
    EXPECT_FALSE(modules.DataMod.Connected());
    EXPECT_EQ(messages(), QStringList{"Invalid Password!"});
    expectNoSecretLeftInMemory();
}

} // namespace
} // namespace korvane
