// Tools > "Merge Another Vault...": another copy's sites come in as the user chooses, checked
// in the vault file; the other file is never changed.
#include "korvane/dialogs/MergeVault.h"

#include "engine/api/ABSQuery.h"
#include "korvane/data/CategoryCodes.h"
#include "korvane/data/ConflictCopies.h"
#include "korvane/data/VaultMerge.h"
#include "tests/korvane/SitesFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A row of the file: site, user name, password, category label.
using Row = std::tuple<std::string, std::string, std::string, std::string>;

class MergeVaultTest : public test::SitesFixture {
protected:
    std::string other() const { return file("Other.abs"); }

    // Statements run on a vault file through a connection of its own.
    static void runOn(const std::string& path, const std::string& password,
                      const std::vector<std::string>& statements) {
        engine::TABSDatabase vault;
        vault.SetDatabaseName("Edited");
        vault.SetDatabaseFileName(path);
        vault.SetPassword(password);
        vault.SetSilentMode(true);
        vault.Open();
        for (const std::string& sql : statements) {
            engine::TABSQuery query;
            query.SetDatabaseName("Edited");
            query.SetSQLText(sql);
            query.ExecSQL();
        }
        vault.Close();
    }
    void runHere(const std::vector<std::string>& statements) {
        for (const std::string& sql : statements) {
            modules.RunTimeMod.SetSQLText(sql);
            modules.RunTimeMod.ExecSQL();
        }
    }
    std::vector<Row> fileRows() {
        std::vector<Row> rows;
        TRunTimeMod& query = modules.RunTimeMod;
        query.SetSQLText("Select P.Site, P.UserName, P.Password, C.Label from Passwords P, "
                         "Categories C where P.Category = C.Code order by P.Site");
        query.Open();
        for (db::TDataSet& data = query.ABSRunTimeQry; !data.Eof(); data.Next())
            rows.emplace_back(
                data.FieldByName("Site").AsString(), data.FieldByName("UserName").AsString(),
                data.FieldByName("Password").AsString(), data.FieldByName("Label").AsString());
        query.Close();
        return rows;
    }
    // Picks the other file, then plays the user of the merge window.
    void merge(TMainFrm& window, const std::function<void(TMergeVaultFrm&)>& choose) {
        scripted.answerFileDialog(QString::fromStdString(other()));
        scripted.answerModal([choose](QDialog& form) {
            auto& merge = dynamic_cast<TMergeVaultFrm&>(form);
            choose(merge);
            click(merge.MergeLnk);
        });
        window.Merge1->trigger();
    }
    static int rowOf(TMergeVaultFrm& form, const QString& site) {
        for (int row = 0; row < form.DifferencesGrid->rowCount(); ++row)
            if (form.DifferencesGrid->item(row, TMergeVaultFrm::SiteCol)->text() == site)
                return row;
        ADD_FAILURE() << site.toStdString();
        return 0;
    }
};

// Both copies came from one vault and changed apart: each difference is taken or left as the
// user says, the rest by default (what only the other copy has comes in, nothing goes).
TEST_F(MergeVaultTest, EachDifferenceEndsInTheFileAsChosen) {
    auto window = openWith({{"Mail", "me", "m41l"},
                            {"Shop", "me", "sh0p", "", "01"},
                            {"Old", "me", "0ld"},
                            {"Same", "me", "s4me"}},
                           {{"01", "Work"}});
    fs::copy_file(file("Data.abs"), other());
    // The other copy: Shop's password changed, Old deleted, Bank added in a category this
    // vault lacks (coded as this vault's Work is), Forum added in Work under another code.
    // NOLINTBEGIN(bugprone-suspicious-missing-comma): the long statements are split in two
    runOn(other(), "pw",
          {"Update Passwords set Password = 'there' where Site = 'Shop'",
           "Delete from Passwords where Site = 'Old'",
           "Update Categories set Code = '07' where Code = '01'",
           "Update Passwords set Category = '07' where Site = 'Shop'",
           "Insert into Categories (Code, Label) values ('01', 'Finance')",
           "Insert into Passwords (Site, UserName, Password, Category) values ('Bank', 'b', "
           "'b4nk', '01')",
           "Insert into Passwords (Site, UserName, Password, Category) values ('Forum', 'f', "
           "'f0rum', '07')"});
    // NOLINTEND(bugprone-suspicious-missing-comma)
    // This copy: Mail's user changed, Notes added.
    runHere({"Update Passwords set UserName = 'here' where Site = 'Mail'",
             "Insert into Passwords (Site, UserName, Password, Category) values ('Notes', 'n', "
             "'n0tes', '00')"});
    const std::string otherBytes = bytesOf(other());

    struct Shown {
        QString site, here, there;
        bool taken;
    };
    std::vector<Shown> shown;
    merge(*window, [&](TMergeVaultFrm& form) {
        for (int row = 0; row < form.DifferencesGrid->rowCount(); ++row)
            shown.push_back({form.DifferencesGrid->item(row, 0)->text(),
                             form.DifferencesGrid->item(row, 1)->text(),
                             form.DifferencesGrid->item(row, 2)->text(), form.takesOther(row)});
        form.setTakesOther(rowOf(form, "Shop"), true);
        form.setTakesOther(rowOf(form, "Old"), true);
    });

    ASSERT_EQ(shown.size(), 6u);
    const std::vector<std::pair<QString, bool>> sitesAndDefaults{{"Bank", true},  {"Forum", true},
                                                                 {"Mail", false}, {"Notes", false},
                                                                 {"Old", false},  {"Shop", false}};
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].site, sitesAndDefaults[i].first);
        EXPECT_EQ(shown[i].taken, sitesAndDefaults[i].second) << shown[i].site.toStdString();
    }
    EXPECT_EQ(shown[2].here, "UserName: here");
    EXPECT_EQ(shown[2].there, "UserName: me");
    EXPECT_EQ(shown[5].here, "Password: ••••••••");
    EXPECT_EQ(shown[4].there, "(not in the other vault)");

    EXPECT_EQ(fileRows(), (std::vector<Row>{{"Bank", "b", "b4nk", "Finance"},
                                            {"Forum", "f", "f0rum", "Work"},
                                            {"Mail", "here", "m41l", "None"},
                                            {"Notes", "n", "n0tes", "None"},
                                            {"Same", "me", "s4me", "None"},
                                            {"Shop", "me", "there", "Work"}}));
    EXPECT_EQ(messages().back(), "The vaults are merged: 2 sites added, 1 changed, 1 deleted.");
    EXPECT_TRUE(bytesOf(other()) == otherBytes) << "the other vault was written";
    EXPECT_EQ(gridSites(*window), (QStringList{"Bank", "Forum", "Mail", "Notes", "Same", "Shop"}));
    // The automatic copy before the merge holds the vault as it was.
    bool backedUp = false;
    for (const auto& entry : fs::directory_iterator(file("Backups")))
        backedUp = backedUp || entry.path().filename().string().ends_with("before merge");
    EXPECT_TRUE(backedUp);
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join("; ").toStdString();
}

// A copy under another master password opens with the one the user types for it; "all of
// the other side" makes this vault what the other holds; passwords show when asked.
TEST_F(MergeVaultTest, AnotherMasterPasswordIsAskedAndAllOfTheOtherSideCanBeTaken) {
    auto window = openWith({{"Mail", "me", "m41l"}, {"Shop", "me", "sh0p"}});
    fs::copy_file(file("Data.abs"), other());
    runOn(other(), "pw",
          {"Delete from Passwords where Site = 'Shop'",
           "Update Passwords set Password = 'new' where Site = 'Mail'"});
    {
        engine::TABSDatabase vault;
        vault.SetDatabaseName("Rekeyed");
        vault.SetDatabaseFileName(other());
        vault.SetPassword("pw");
        ASSERT_TRUE(vault.ChangePassword("their pw").empty());
    }
    scripted.answerFileDialog(QString::fromStdString(other()));
    scripted.answerModal([](QDialog& form) {
        auto& ask = dynamic_cast<TOtherVaultPasswordFrm&>(form);
        ask.PasswordEd->setText("wrong");
        click(ask.OpenLnk);
    });
    scripted.answerModal([](QDialog& form) {
        auto& ask = dynamic_cast<TOtherVaultPasswordFrm&>(form);
        ask.PasswordEd->setText("their pw");
        click(ask.OpenLnk);
    });
    QString mailThere;
    scripted.answerModal([&](QDialog& form) {
        auto& merge = dynamic_cast<TMergeVaultFrm&>(form);
        merge.ShowPasswordsCb->setChecked(true);
        mailThere = merge.DifferencesGrid->item(rowOf(merge, "Mail"), 2)->text();
        click(merge.TakeAllOtherLnk);
        click(merge.MergeLnk);
    });
    window->Merge1->trigger();
    EXPECT_EQ(scripted.modalForms,
              (QStringList{"OtherVaultPasswordFrm", "OtherVaultPasswordFrm", "MergeVaultFrm"}));
    EXPECT_EQ(mailThere, "Password: new");
    EXPECT_EQ(fileRows(), (std::vector<Row>{{"Mail", "me", "new", "None"}}));
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join("; ").toStdString();
}

// A merge that fails part way writes nothing and passes on its own error: here the second
// site needs a new category after the last code, once the first has gone in.
TEST_F(MergeVaultTest, AFailurePartWayLeavesTheVaultAsItWas) {
    auto window = openWith({{"Mail", "me", "m41l"}}, {{"99", "Full"}});
    const std::vector<Row> before = fileRows();
    std::vector<TMergeDifference> differences(2);
    differences[0].Site = "Bank";
    differences[0].There = TMergeSite("Bank", "b", "b4nk", "", "", "None");
    differences[1].Site = "Mail";
    differences[1].Here = TMergeSite("Mail", "me", "m41l", "", "", "None");
    differences[1].There = TMergeSite("Mail", "me", "m41l", "", "", "Travel");
    for (TMergeDifference& difference : differences)
        difference.Take = TMergeSide::There;

    try {
        applyMerge(modules, differences, [] {});
        ADD_FAILURE() << "the merge went through";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), NoCategoryCodeLeft);
    }
    EXPECT_FALSE(modules.DataMod.ABSDatabase.InTransaction());
    EXPECT_FALSE(modules.PasswordMod.Active());
    EXPECT_EQ(fileRows(), before);
}

// A short password lives inside the site object itself: what is left in its storage once the
// copy is gone, moved from or assigned over is what a scan of memory would find (emptying a
// string overwrites its first byte only, so the rest is looked for).
TEST(MergeSitePassword, IsWipedWhereverACopyEnds) {
    const std::string password = "s3cr3t";
    const std::string secret = password.substr(1);
    auto holds = [&](const unsigned char* bytes) {
        return std::search(bytes, bytes + sizeof(TMergeSite), secret.begin(), secret.end()) !=
               bytes + sizeof(TMergeSite);
    };
    const std::pair<const char*, std::function<void(TMergeSite&)>> ends[] = {
        {"destroyed", [](TMergeSite&) {}},
        {"moved from", [](TMergeSite& site) { TMergeSite taken(std::move(site)); }},
        {"moved from by assignment",
         [](TMergeSite& site) {
             TMergeSite taken;
             taken = std::move(site);
         }},
        {"assigned over", [](TMergeSite& site) { site = TMergeSite{}; }},
    };
    for (const auto& [how, end] : ends) {
        alignas(TMergeSite) unsigned char storage[sizeof(TMergeSite)];
        auto* site = new (storage) TMergeSite("Mail", "me", password, "", "", "None");
        ASSERT_TRUE(holds(storage)) << how;
        end(*site);
        site->~TMergeSite();
        EXPECT_FALSE(holds(storage)) << how;
    }
}

TEST(ConflictCopyNames, AreThoseSyncProgramsGiveACopyBesideTheVault) {
    const std::pair<const char*, bool> names[] = {
        {"Data.sync-conflict-20270103-151500-ABCDEFG.abs", true},
        {"Data (conflicted copy 2027-01-03).abs", true},
        {"Data (Anna's conflicted copy 2027-01-03).abs", true},
        {"Data.abs.orig", true},
        {"Data.abs", false},
        {"Data.abs-journal", false},
        {"Data (1).abs", false},
        {"Other.sync-conflict-20270103-151500-ABCDEFG.abs", false},
        {"Data.sync-conflict-20270103-151500-ABCDEFG.edb", false},
    };
    for (const auto& [name, conflict] : names)
        EXPECT_EQ(isConflictCopyName(name, "Data.abs"), conflict) << name;
}

// At login each conflict copy is offered for a merge; a merged one may be moved into the
// backup folder, one the user leaves stays where it is.
TEST_F(MergeVaultTest, ConflictCopiesFoundAtLoginAreOfferedAndMovedAfterTheMerge) {
    auto window = openWith({{"Mail", "me", "m41l"}});
    const std::string syncCopy = file("Data.sync-conflict-20270103-151500-ABCDEFG.abs");
    const std::string handCopy = file("Data (conflicted copy 2027-01-03).abs");
    fs::copy_file(file("Data.abs"), syncCopy);
    runOn(syncCopy, "pw",
          {"Insert into Passwords (Site, UserName, Password, Category) values ('Forum', 'f', "
           "'f0rum', '00')"});
    fs::copy_file(file("Data.abs"), handCopy);
    // A copy of the same name put away before stays as it is.
    const std::string putAway = file("Backups/Data.sync-conflict-20270103-151500-ABCDEFG.abs");
    fs::create_directories(file("Backups"));
    std::ofstream(putAway) << "earlier";
    window->LoginBtnClick();
    ASSERT_FALSE(modules.DataMod.Connected());

    scripted.messages.clear();
    scripted.answerConfirmation(false); // the hand copy: not now
    scripted.answerConfirmation(true);  // the sync copy: merge
    scripted.answerModal(
        [](QDialog& form) { click(dynamic_cast<TMergeVaultFrm&>(form).MergeLnk); });
    scripted.answerConfirmation(true); // and move it
    logIn(*window, "pw");

    ASSERT_EQ(scripted.messages.size(), 4u) << messages().join("\n").toStdString();
    EXPECT_TRUE(messages()[0].startsWith("Korvane found Data (conflicted copy 2027-01-03).abs"));
    EXPECT_TRUE(messages()[1].startsWith("Korvane found Data.sync-conflict-"));
    EXPECT_EQ(fileRows(),
              (std::vector<Row>{{"Forum", "f", "f0rum", "None"}, {"Mail", "me", "m41l", "None"}}));
    EXPECT_FALSE(fs::exists(syncCopy));
    EXPECT_EQ(fs::file_size(putAway), 7u);
    EXPECT_TRUE(fs::exists(file("Backups/Data.sync-conflict-20270103-151500-ABCDEFG (2).abs")));
    EXPECT_TRUE(fs::exists(handCopy));
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join("; ").toStdString();
}

} // namespace
} // namespace korvane
