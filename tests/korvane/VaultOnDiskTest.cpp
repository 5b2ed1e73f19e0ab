// Another program replaces or rewrites Data.abs while Korvane has it open: nothing is written
// into the file that lost its name, nothing the user typed is lost, every list shows the
// vault as it is now.
#include "engine/api/ABSTable.h"
#include "engine/api/DatabaseCheck.h"
#include "korvane/SiteLocate.h"
#include "korvane/dialogs/ImportDlg.h"
#include "tests/korvane/SitesFixture.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace korvane {
namespace {

using Stored = std::vector<std::pair<std::string, std::string>>;
namespace fs = std::filesystem;

constexpr const char* kReloaded = "Your vault file was changed by another program (a sync, or a "
                                  "copy put back) and has been loaded again.";

enum class Outside { RenamedOver, WrittenInPlace };

class VaultOnDiskTest : public test::SitesFixture {
protected:
    std::unique_ptr<TMainFrm> openVault() {
        auto window = openWith({{"Bank", "me", "b4nk"}, {"Mail", "me", "m41l"}}, {{"01", "Work"}});
        fs::copy_file(file("Data.abs"), other());
        addSite(other(), "pw", "Elsewhere");
        return window;
    }
    std::string other() const { return file("Other.abs"); }
    // A second name of the file Korvane has open, to read it once it has lost its own.
    std::string held() const { return file("Held.abs"); }

    // The other computer's copy gets a site of its own.
    static void addSite(const std::string& path, const std::string& password,
                        const std::string& site) {
        engine::TABSDatabase vault;
        vault.SetDatabaseName("OtherVault");
        vault.SetDatabaseFileName(path);
        vault.SetPassword(password);
        vault.SetSilentMode(true);
        vault.Open();
        engine::TABSTable passwords;
        passwords.SetDatabaseName("OtherVault");
        passwords.SetTableName("Passwords");
        passwords.Open();
        passwords.Insert();
        passwords.FieldByName("Site").SetAsString(site);
        passwords.FieldByName("Category").SetAsString("00");
        passwords.Post();
        passwords.Close();
        vault.Close();
    }
    // Done by other processes, as a sync engine or a user copying a file back would.
    void bringOver(Outside outside, const std::string& from) {
        ASSERT_EQ(::link(file("Data.abs").c_str(), held().c_str()), 0);
        const std::string command = outside == Outside::RenamedOver ? "mv -f '" : "cp '";
        ASSERT_EQ(std::system((command + from + "' '" + file("Data.abs") + "'").c_str()), 0);
        heldBytes = bytesOf(held());
    }
    // The file Korvane had open, never written after the other program's change.
    void expectHeldUntouched() {
        EXPECT_TRUE(bytesOf(held()) == heldBytes) << "the file that lost its name was written";
    }
    std::string userNameOf(const std::string& site) {
        TRunTimeMod& query = modules.RunTimeMod;
        query.SetSQLText("Select UserName from Passwords where Site = :Site");
        query.Params().ParamByName("Site").SetAsString(site);
        query.Open();
        std::string name = query.Eof() ? "" : query.Fields(0).AsString();
        query.Close();
        return name;
    }
    // A browser's export of one new site and of the site only the other copy has.
    void answerImportFile() {
        const std::string csv = file("import.csv");
        std::ofstream(csv) << "name,url,username,password,note\n"
                              "New,https://new.example.com,you,n3w,\n"
                              "Elsewhere,https://elsewhere.example.com,you,3ls3,\n";
        scripted.answerFileDialog(QString::fromStdString(csv));
    }
    bool opensWith(const std::string& password) {
        try {
            return engine::CheckDatabaseFile(file("Data.abs"), password).empty();
        } catch (const std::exception&) {
            return false;
        }
    }

    std::string heldBytes;
};

// Each command finds the vault changed on disk before it starts: the vault as it is now is
// loaded (the user told once, the selection kept) and the command done on it.
TEST_F(VaultOnDiskTest, ACommandAfterTheFileChangedWorksOnTheFileAsItIsNow) {
    const struct {
        const char* name;
        std::function<void(TMainFrm&)> run;
        std::function<void()> check;
    } commands[] = {
        {"add",
         [this](TMainFrm& w) {
             scripted.answerModal(fillEditor({"New", "you", "n3w"}));
             w.AddAc->trigger();
         },
         [this] {
             EXPECT_EQ(
                 storedSites(),
                 (Stored{{"Bank", "00"}, {"Elsewhere", "00"}, {"Mail", "00"}, {"New", "00"}}));
         }},
        {"edit",
         [this](TMainFrm& w) {
             scripted.answerModal(fillEditor({"Mail", "someone else", "m41l"}));
             w.ModAc->trigger();
         },
         [this] {
             EXPECT_EQ(userNameOf("Mail"), "someone else");
             EXPECT_EQ(storedSites().size(), 3u);
         }},
        {"category change",
         [this](TMainFrm& w) {
             scripted.answerModal(fillEditor({"Mail", "me", "m41l", "", "01"}));
             w.ModAc->trigger();
         },
         [this] {
             EXPECT_EQ(storedSites(),
                       (Stored{{"Bank", "00"}, {"Elsewhere", "00"}, {"Mail", "01"}}));
         }},
        {"delete",
         [this](TMainFrm& w) {
             scripted.answerConfirmation(true);
             w.DelAc->trigger();
         },
         [this] {
             EXPECT_EQ(storedSites(), (Stored{{"Bank", "00"}, {"Elsewhere", "00"}}));
         }},
        {"import",
         [this](TMainFrm& w) {
             answerImportFile();
             scripted.answerModal([](QDialog& form) {
                 auto& dlg = dynamic_cast<TImportDlg&>(form);
                 click(dlg.SelectLnk);
                 click(dlg.ImportLnk);
                 click(dlg.CloseLnk);
             });
             w.Import1->trigger();
         },
         [this] {
             // Elsewhere was found in the vault as it is now, and skipped.
             EXPECT_EQ(
                 storedSites(),
                 (Stored{{"Bank", "00"}, {"Elsewhere", "00"}, {"Mail", "00"}, {"New", "00"}}));
             EXPECT_EQ(userNameOf("Elsewhere"), "");
         }},
        {"password change",
         [this](TMainFrm& w) {
             answerPasswordFrm("new pw");
             w.Change1->trigger();
         },
         [this] {
             EXPECT_TRUE(opensWith("new pw"));
             EXPECT_EQ(storedSites().size(), 3u);
         }},
    };
    for (Outside outside : {Outside::RenamedOver, Outside::WrittenInPlace}) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(command.name) +
                         (outside == Outside::RenamedOver ? ", renamed over" : ", in place"));
            auto window = openVault();
            ASSERT_TRUE(LocateSite(*window->activeDataSet(), "Mail"));
            bringOver(outside, other());
            scripted.messages.clear();
            command.run(*window);
            EXPECT_EQ(messages().filter("loaded again"), QStringList{kReloaded});
            for (const auto& message : scripted.messages)
                EXPECT_NE(message.kind, ui::MessageKind::Error) << message.text.toStdString();
            EXPECT_TRUE(scripted.unanswered.isEmpty())
                << scripted.unanswered.join("; ").toStdString();
            command.check();
            if (outside == Outside::RenamedOver)
                expectHeldUntouched();
            EXPECT_EQ(modules.DataMod.CheckFileOnDisk(), engine::FileOnDisk::Unchanged);
            window.reset();
            modules.DataMod.Close();
            modules.DataMod.SetPassword("pw");
            for (const std::string& name : {file("Data.abs"), other(), held()})
                fs::remove(name);
        }
    }
}

// Showing or activating the window loads a changed vault at once, the selected site still
// selected; the user is told once.
TEST_F(VaultOnDiskTest, ActivationLoadsTheChangedVaultAndKeepsTheSelection) {
    auto window = openVault();
    ASSERT_TRUE(LocateSite(*window->activeDataSet(), "Mail"));
    bringOver(Outside::RenamedOver, other());
    scripted.messages.clear();
    window->hide();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(messages(), QStringList{kReloaded});
    EXPECT_EQ(gridSites(*window), (QStringList{"Bank", "Elsewhere", "Mail"}));
    EXPECT_EQ(window->ADSFieldStr("Site"), "Mail");
    window->AppActivated();
    QCoreApplication::processEvents();
    EXPECT_EQ(messages(), QStringList{kReloaded});
}

// The change comes while the editor is up: after a reload, the user applies the change to
// the vault as it is now, or keeps it in the editor.
TEST_F(VaultOnDiskTest, AChangeInHandIsAppliedToTheReloadedVaultOrKeptInTheEditor) {
    for (bool apply : {true, false}) {
        SCOPED_TRACE(apply ? "applied" : "kept");
        auto window = openVault();
        const test::SiteRow typed{"Typed", "me", "typed secret"};
        scripted.answerModal([&](QDialog& form) {
            bringOver(Outside::RenamedOver, other());
            fillEditor(typed)(form);
        });
        scripted.answerConfirmation(apply);
        QStringList shownAgain;
        if (!apply)
            scripted.answerModal([&](QDialog& form) {
                auto& editor = dynamic_cast<TEditFrm&>(form);
                shownAgain = {editor.SiteEd->text(), editor.PasswordEd->text()};
                form.done(ui::mrCancel);
            });
        scripted.messages.clear();
        window->AddAc->trigger();
        ASSERT_EQ(scripted.messages.size(), 1u);
        EXPECT_EQ(scripted.messages[0].kind, ui::MessageKind::Confirmation);
        EXPECT_TRUE(scripted.unanswered.isEmpty());
        Stored expected{{"Bank", "00"}, {"Elsewhere", "00"}, {"Mail", "00"}};
        if (apply)
            expected.push_back({"Typed", "00"});
        else
            EXPECT_EQ(shownAgain, (QStringList{"Typed", "typed secret"}));
        EXPECT_EQ(storedSites(), expected);
        expectHeldUntouched();
        window.reset();
        modules.DataMod.Close();
        for (const std::string& name : {file("Data.abs"), other(), held()})
            fs::remove(name);
    }
}

// The change comes while the import dialog is up: nothing is imported into either file;
// what exists is found anew in the reloaded vault, and the next click imports into it.
TEST_F(VaultOnDiskTest, AnImportPlannedBeforeTheFileChangedIsPlannedAnew) {
    auto window = openVault();
    answerImportFile();
    QStringList problemsBefore, problemsAfter;
    QStringList saidOnFirstClick;
    scripted.answerModal([&](QDialog& form) {
        auto& dlg = dynamic_cast<TImportDlg&>(form);
        click(dlg.SelectLnk);
        for (int row = 0; row < dlg.ProblemsLb->count(); ++row)
            problemsBefore << dlg.ProblemsLb->item(row)->text();
        bringOver(Outside::RenamedOver, other());
        scripted.messages.clear();
        click(dlg.ImportLnk);
        saidOnFirstClick = messages();
        EXPECT_FALSE(dlg.Imported);
        for (int row = 0; row < dlg.ProblemsLb->count(); ++row)
            problemsAfter << dlg.ProblemsLb->item(row)->text();
        click(dlg.ImportLnk);
        EXPECT_TRUE(dlg.Imported);
        click(dlg.CloseLnk);
    });
    window->Import1->trigger();
    EXPECT_EQ(problemsBefore, QStringList{"Nothing: every site goes in as it is."});
    ASSERT_EQ(saidOnFirstClick.size(), 1);
    EXPECT_TRUE(saidOnFirstClick[0].startsWith("Your vault file was changed by another program "
                                               "while you were choosing, and has been loaded "
                                               "again. Nothing was imported"))
        << saidOnFirstClick[0].toStdString();
    ASSERT_EQ(problemsAfter.size(), 1);
    EXPECT_TRUE(problemsAfter[0].contains("\"Elsewhere\" is in the vault already"))
        << problemsAfter[0].toStdString();
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join("; ").toStdString();
    EXPECT_EQ(storedSites(),
              (Stored{{"Bank", "00"}, {"Elsewhere", "00"}, {"Mail", "00"}, {"New", "00"}}));
    EXPECT_EQ(userNameOf("Elsewhere"), "");
    expectHeldUntouched();
}

// A new file that does not open with the master password in memory: the old contents stay
// on screen, nothing is written anywhere, and the user can log in to the new file.
TEST_F(VaultOnDiskTest, ANewFileThatDoesNotOpenLeavesTheOldVaultOnScreenReadOnly) {
    const struct {
        const char* name;
        std::function<void()> make; // the new file, as Incoming.abs
        const char* said;
        const char* logInWith; // the new file's password, or none
    } cases[] = {
        {"another master password",
         [this] {
             engine::TABSDatabase vault;
             vault.SetDatabaseName("Incoming");
             vault.SetDatabaseFileName(other());
             vault.SetPassword("pw");
             vault.ChangePassword("their pw");
             fs::rename(other(), file("Incoming.abs"));
         },
         "Your vault file was replaced by another program with a vault under another master "
         "password.",
         "their pw"},
        {"half written",
         [this] {
             const std::string whole = bytesOf(other());
             std::ofstream(file("Incoming.abs"), std::ios::binary)
                 << whole.substr(0, whole.size() / 2);
         },
         "Your vault file was changed by another program, and the new file is damaged or only "
         "partly written (a sync may still be copying it): ",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = openVault();
        c.make();
        bringOver(Outside::RenamedOver, file("Incoming.abs"));
        const std::string incoming = bytesOf(file("Data.abs"));
        scripted.messages.clear();
        window->AppActivated();
        QCoreApplication::processEvents();
        ASSERT_EQ(scripted.messages.size(), 1u);
        EXPECT_TRUE(scripted.messages[0].text.startsWith(c.said))
            << scripted.messages[0].text.toStdString();
        EXPECT_EQ(gridSites(*window), (QStringList{"Bank", "Mail"}));

        // Said once; every change is refused, with the reason, and nothing is written.
        window->AppActivated();
        QCoreApplication::processEvents();
        EXPECT_EQ(scripted.messages.size(), 1u);
        window->DelAc->trigger();
        EXPECT_EQ(scripted.messages.size(), 2u);
        EXPECT_TRUE(scripted.unanswered.isEmpty());
        EXPECT_EQ(gridSites(*window), (QStringList{"Bank", "Mail"}));
        expectHeldUntouched();
        EXPECT_TRUE(bytesOf(file("Data.abs")) == incoming);

        if (c.logInWith) {
            window->LoginBtnClick();
            logIn(*window, c.logInWith);
            EXPECT_TRUE(modules.DataMod.Connected());
            EXPECT_EQ(gridSites(*window), (QStringList{"Bank", "Elsewhere", "Mail"}));
            EXPECT_TRUE(window->vaultUnavailable().isEmpty());
        }
        window.reset();
        modules.DataMod.Close();
        modules.DataMod.SetPassword("pw");
        for (const std::string& name : {file("Data.abs"), other(), held()})
            fs::remove(name);
    }
}

} // namespace
} // namespace korvane
