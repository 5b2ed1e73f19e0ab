#pragma once

#include "korvane/SiteLocate.h"
#include "korvane/dialogs/LinkLbl.h"
#include "tests/korvane/SitesFixture.h"

#include <QTabWidget>
#include <map>

namespace korvane::test {

// The main window logged in on a real Data.abs with sites and categories, and ways to read
// back what the file holds.
class CategoryFixture : public SitesFixture {
protected:
    struct Site {
        std::string site, category = "00";
    };

    // Logged in on a new database holding sites (each with a user name and a password) and
    // categories (code, label) besides "None".
    std::unique_ptr<TMainFrm>
    openWith(const std::vector<Site>& sites,
             const std::vector<std::pair<std::string, std::string>>& categories = {}) {
        std::vector<SiteRow> rows;
        for (const Site& row : sites)
            rows.push_back({row.site, "user", "secret", std::nullopt, row.category});
        return SitesFixture::openWith(rows, categories);
    }

    // Rows of a statement through the run-time query, each as its fields' texts.
    std::vector<std::vector<std::string>> select(const std::string& statement) {
        TRunTimeMod& query = modules.RunTimeMod;
        query.SetSQLText(statement);
        query.Open();
        std::vector<std::vector<std::string>> rows;
        for (; !query.Eof(); query.Next()) {
            std::vector<std::string> row;
            for (int i = 0; i < query.ABSRunTimeQry.FieldCount(); ++i)
                row.push_back(query.Fields(i).AsString());
            rows.push_back(row);
        }
        query.Close();
        return rows;
    }
    // Label to code of every stored category.
    std::map<std::string, std::string> storedCategories() {
        std::map<std::string, std::string> codes;
        for (const auto& row : select("Select Label, Code from Categories"))
            codes[row[0]] = row[1];
        return codes;
    }
    int sitesIn(const std::string& code) {
        return static_cast<int>(
            select("Select Site from Passwords where Category = '" + code + "'").size());
    }

    static void click(TMyLinkLabel* link) {
        ASSERT_TRUE(link->isEnabled()) << link->objectName().toStdString();
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    }
    // Clicks the grid's row whose first column reads text.
    static void clickRow(ui::TDBGrid* grid, const QString& text, Qt::KeyboardModifiers keys = {}) {
        const auto& model = grid->model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.data(model.index(row, 0)).toString() == text) {
                grid->scrollTo(model.index(row, 0));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, keys,
                                  grid->visualRect(model.index(row, 0)).center());
                return;
            }
        ADD_FAILURE() << "no row " << text.toStdString();
    }
    static QStringList column(ui::TDBGrid* grid, int column) {
        QStringList texts;
        const auto& model = grid->model();
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.data(model.index(row, column)).toString();
        return texts;
    }
};

} // namespace korvane::test
