#pragma once

#include "korvane/CatTab.h"
#include "korvane/dialogs/Edit.h"
#include "korvane/dialogs/Pwd.h"
#include "platform/os/Collation.h"
#include "tests/korvane/MainFrmFixture.h"
#include "tests/korvane/VaultContents.h"
#include "tests/support/FileText.h"

#include <QTabWidget>
#include <QTest>
#include <fstream>
#include <optional>
#include <sys/stat.h>

namespace korvane::test {

// The main window logged in on a real Data.abs that holds the given sites and categories
// (code, label) besides "None", and helpers to drive it and read files and lists back.
class SitesFixture : public MainFrmFixture {
protected:
    SitesFixture() { setCollationLocale("en_US"); }

    std::unique_ptr<TMainFrm>
    openWith(const std::vector<SiteRow>& sites,
             const std::vector<std::pair<std::string, std::string>>& categories = {},
             const std::string& password = "pw") {
        makeDatabase(password);
        auto window = start();
        logIn(*window, QString::fromStdString(password));
        EXPECT_TRUE(modules.DataMod.Connected());
        // One transaction: a long list is written in one commit.
        modules.DataMod.StartTransaction();
        addSites(sites);
        addCategories(categories);
        modules.DataMod.Commit();
        window->RefreshSiteLists();
        return window;
    }
    void addSites(const std::vector<SiteRow>& sites) { test::addSites(modules, sites); }
    void addCategories(const std::vector<std::pair<std::string, std::string>>& categories) {
        test::addCategories(modules, categories);
    }
    // Ctrl+key as the user presses it in the active window, on the grid.
    static void pressCtrl(TMainFrm& window, Qt::Key key) {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        window.SiteDBGrid->setFocus();
        QTest::keyClick(window.SiteDBGrid, key, Qt::ControlModifier);
    }
    static QStringList tabTexts(const TMainFrm& window) {
        QStringList texts;
        for (int i = 0; i < window.SitePageControl->count(); ++i)
            texts << window.SitePageControl->tabText(i);
        return texts;
    }
    static void clickTab(TMainFrm& window, const QString& name) {
        for (int i = 0; i < window.SitePageControl->count(); ++i)
            if (CaptionLabel(window.SitePageControl->tabText(i)) == name)
                window.SitePageControl->setCurrentIndex(i);
    }
    // The sites the grid shows, in its order.
    static QStringList gridSites(TMainFrm& window) {
        QStringList sites;
        const auto& model = window.SiteDBGrid->model();
        for (int row = 0; row < model.rowCount(); ++row)
            sites << model.data(model.index(row, 0)).toString();
        return sites;
    }
    // Every site in the file with its category, read through a query of its own.
    std::vector<std::pair<std::string, std::string>> storedSites() {
        std::vector<std::pair<std::string, std::string>> rows;
        TRunTimeMod& query = modules.RunTimeMod;
        query.SetSQLText("Select Site, Category from Passwords order by Site");
        query.Open();
        for (db::TDataSet& data = query.ABSRunTimeQry; !data.Eof(); data.Next())
            rows.emplace_back(data.FieldByName("Site").AsString(),
                              data.FieldByName("Category").AsString());
        query.Close();
        return rows;
    }
    // Fills the editor as a user would and confirms it.
    static ScriptedUiServices::FormAnswer fillEditor(const SiteRow& row) {
        return [row](QDialog& form) {
            auto& editor = dynamic_cast<TEditFrm&>(form);
            editor.SiteEd->setText(QString::fromStdString(row.site));
            editor.UserNameEd->setText(QString::fromStdString(row.userName));
            editor.PasswordEd->setText(QString::fromStdString(row.password));
            editor.URLEd->setText(QString::fromStdString(row.url.value_or("")));
            editor.NoteEd->setText(QString::fromStdString(row.note));
            EXPECT_TRUE(editor.SelectCategory(row.category)) << row.category;
            editor.OKLnkClick();
        };
    }
    // The sites of the all-sites list, in its order.
    std::vector<std::string> shownSites() {
        std::vector<std::string> sites;
        TAllSitesMod& all = modules.AllSitesMod;
        if (!all.Active())
            return sites;
        all.First();
        while (!all.DataSet().Eof()) {
            sites.push_back(all.Site());
            all.DataSet().Next();
        }
        return sites;
    }
    static std::string bytesOf(const std::string& path) { return readText(path); }
    static unsigned modeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    }
    static void click(QWidget* link) { QTest::mouseClick(link, Qt::LeftButton); }
    // When the window asks for a new master password, the user types it twice and clicks
    // "Change Password".
    void answerPasswordFrm(const QString& newPassword) {
        scripted.answerModal([=](QDialog& form) {
            auto& passwordFrm = dynamic_cast<TPasswordFrm&>(form);
            passwordFrm.NewPasswordEd->setText(newPassword);
            passwordFrm.ConfirmPasswordEd->setText(newPassword);
            click(passwordFrm.ChangeLnk);
        });
    }
};

// Sets the umask for a test and restores the one before.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskScope() { ::umask(previous_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t previous_;
};

} // namespace korvane::test
