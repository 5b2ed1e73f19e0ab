#pragma once

#include "korvane/CatTab.h"
#include "korvane/dialogs/Edit.h"
#include "platform/os/Collation.h"
#include "tests/korvane/MainFrmFixture.h"

#include <QTabWidget>

namespace korvane::test {

struct SiteFields {
    std::string site, userName = "", password = "", url = "", category = "00", note = "";
};

// The main window logged in on a real Data.abs that holds the given sites and categories.
class SitesFixture : public MainFrmFixture {
protected:
    SitesFixture() { setCollationLocale("en_US"); }

    std::unique_ptr<TMainFrm>
    openWith(const std::vector<SiteFields>& sites,
             const std::vector<std::pair<std::string, std::string>>& categories = {}) {
        makeDatabase("pw");
        auto window = start();
        logIn(*window, "pw");
        EXPECT_TRUE(modules.DataMod.Connected());
        TPasswordMod& passwords = modules.PasswordMod;
        for (const SiteFields& row : sites) {
            passwords.Insert();
            passwords.SetSite(row.site);
            passwords.SetUserName(row.userName);
            passwords.SetPassword(row.password);
            passwords.SetURL(row.url);
            passwords.SetNote(row.note);
            passwords.SetCategory(row.category);
            passwords.Post();
        }
        TCategoryTMod& table = modules.CategoryTMod;
        table.Open();
        for (const auto& [code, label] : categories) {
            table.Insert();
            table.SetCode(code);
            table.SetLabelTxt(label);
            table.Post();
        }
        table.Close();
        window->RefreshSiteLists();
        return window;
    }
    // Ctrl+key as the user presses it in the active window, on the grid.
    static void pressCtrl(TMainFrm& window, Qt::Key key) {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        window.SiteDBGrid->setFocus();
        QTest::keyClick(window.SiteDBGrid, key, Qt::ControlModifier);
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
    static ScriptedUiServices::FormAnswer fillEditor(const SiteFields& row) {
        return [row](QDialog& form) {
            auto& editor = dynamic_cast<TEditFrm&>(form);
            editor.SiteEd->setText(QString::fromStdString(row.site));
            editor.UserNameEd->setText(QString::fromStdString(row.userName));
            editor.PasswordEd->setText(QString::fromStdString(row.password));
            editor.URLEd->setText(QString::fromStdString(row.url));
            editor.NoteEd->setText(QString::fromStdString(row.note));
            EXPECT_TRUE(editor.SelectCategory(row.category)) << row.category;
            editor.OKLnkClick();
        };
    }
};

} // namespace korvane::test
