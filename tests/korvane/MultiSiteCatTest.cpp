/*
 * Drives the window that moves several sites into one category, and checks what its grid shows,
 * what the vault holds afterwards and what the main window's tabs count. Each test opens a vault
 * with known sites and categories, queues the answers to the coming dialogs, and then triggers the
 * command, which runs the test's callback as the user of the window. The vault is queried once the
 * window has closed, so the order is: queue, trigger, query. The last test also makes an update
 * fail midway and reopens the database before counting.
 */
#include "korvane/dialogs/MultiSiteCat.h"

#include "platform/os/Exception.h"
#include "platform/ui/Colors.h"
#include "tests/korvane/CategoryFixture.h"

#include <QHeaderView>
#include <cstdio>

namespace korvane {
namespace {

class MultiSiteCatTest : public test::CategoryFixture {
protected:
    // Shows the window through its command; use plays the user.
    void categorize(TMainFrm& window, const std::function<void(TMultiSiteCatFrm&)>& use) {
        // Queued before the trigger, because the window is modal: the callback has to be in place
        // when the command shows it. The cast is unchecked, so this helper suits only a command
        // whose next modal form is this one.
        scripted.answerModal([use](QDialog& form) { use(static_cast<TMultiSiteCatFrm&>(form)); });
        window.MulCatAc->trigger();
        EXPECT_EQ(scripted.unanswered, QStringList{});
    }
    // The click goes to the list's viewport because visualItemRect gives viewport coordinates. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    static void choose(TMultiSiteCatFrm& form, const QString& label) {
        const QList<QListWidgetItem*> items = form.CategoriesLb->findItems(label, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        QTest::mouseClick(form.CategoriesLb->viewport(), Qt::LeftButton, {},
                          form.CategoriesLb->visualItemRect(items.front()).center());
    }
    static void clickTitle(TMultiSiteCatFrm& form, int column) {
        QHeaderView* titles = form.SiteGrid->horizontalHeader();
        // The section's position is its left edge, so 5 pixels further in lands on the title of
        // the wanted column.
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(column) + 5, 5));
    }
};

TEST_F(MultiSiteCatTest, TheChosenCategoryTakesEverySelectedSite) {
    auto window = openWith({{"Alpha"}, {"Bravo", "1"}, {"Charlie"}, {"Delta", "2"}},
                           {{"1", "Banking"}, {"2", "Work"}});
    window->SiteDBGrid->setFocus();
    // Puts the main window on a site that is not the first, so that the last check can tell a kept
    // position from a reset one.
    modules.AllSitesMod.FindSite("Delta");
    // The question comes up while the window is still open, on the click on Save Changes, so its
    // answer is queued before the window is shown.
    scripted.answerConfirmation(true);
    categorize(*window, [&](TMultiSiteCatFrm& form) {
        EXPECT_EQ(form.Labels, (QStringList{"Banking", "None", "Work"}));
        EXPECT_EQ(form.CategoriesLb->count(), 3);
        EXPECT_TRUE(form.CategoriesLb->selectedItems().isEmpty());
        EXPECT_EQ(column(form.SiteGrid, 0), (QStringList{"Alpha", "Bravo", "Charlie", "Delta"}));
        EXPECT_EQ(column(form.SiteGrid, 1), (QStringList{"None", "Banking", "None", "Work"}));
        // Nothing can be selected before a category is chosen.
        EXPECT_FALSE(form.SiteGrid->isEnabled());
        EXPECT_EQ(form.SiteGrid->palette().color(QPalette::Text), ui::clGrayText());
        EXPECT_FALSE(form.SaveChangesLnk->isEnabled());

        choose(form, "Work");
        EXPECT_TRUE(form.SiteGrid->isEnabled());
        EXPECT_EQ(form.SiteGrid->palette().color(QPalette::Text), ui::clWindowText());
        EXPECT_FALSE(form.SaveChangesLnk->isEnabled());
        clickRow(form.SiteGrid, "Alpha");
        clickRow(form.SiteGrid, "Charlie", Qt::ControlModifier);
        EXPECT_EQ(form.SiteGrid->SelectedBookmarks().size(), 2u);
        click(form.SaveChangesLnk);

        EXPECT_EQ(column(form.SiteGrid, 1), (QStringList{"Work", "Banking", "Work", "Work"}));
        // The data set ends on the last of the selected sites, not back on the first row.
        EXPECT_EQ(DSFieldStr(modules.CatLabelMod.DataSet(), "Site"), "Charlie");
        EXPECT_EQ(form.CancelLnk->Caption(), "Close");
        EXPECT_TRUE(form.ChangesMade);
        click(form.CancelLnk);
    });
    EXPECT_EQ(messages(), QStringList{"Are you sure you want to change the selected sites' "
                                      "category to Work?"});
    // The window was left through the same link that cancels, yet the result is OK because a
    // change had been saved.
    EXPECT_EQ(window->MultiSiteCatFrm->result(), ui::mrOk);
    EXPECT_EQ(select("Select Site from Passwords where Category = '2' order by Site"),
              (std::vector<std::vector<std::string>>{{"Alpha"}, {"Charlie"}, {"Delta"}}));
    EXPECT_FALSE(modules.CatLabelMod.Active());
    // Work counts Delta, which was there already, plus Alpha and Charlie: 3. Sites without a
    // category count only under All Sites; None gets no tab.
    EXPECT_EQ(tabTexts(*window), (QStringList{"All Sites  4", "Banking  1", "Work  3"}));
    EXPECT_EQ(window->ADSFieldStr("Site"), "Delta");
}

// Both columns show whole at the window's own width, whatever the font: no scrolling
// sideways to see a site's category, also after a sort.
TEST_F(MultiSiteCatTest, TheGridsColumnsFitTheWindowsWidth) {
    auto window = openWith({{"A rather long site description of some length"}}, {{"1", "Work"}});
    categorize(*window, [](TMultiSiteCatFrm& form) {
        // Each pass measures before it clicks: the first sees the window as opened, the second
        // sees it after the sort by category.
        for (int title : {1, 0}) {
            const QTableView& grid = *form.SiteGrid;
            EXPECT_LE(grid.columnWidth(0) + grid.columnWidth(1), grid.viewport()->width());
            EXPECT_GE(grid.columnWidth(0), grid.columnWidth(1));
            clickTitle(form, title);
        }
        click(form.CancelLnk);
    });
}

TEST_F(MultiSiteCatTest, NoneTakesSitesOutOfTheirCategoryAndTheSortOrderIsKept) {
    auto window = openWith({{"Alpha", "2"}, {"Bravo", "1"}, {"Charlie"}, {"Delta", "1"}},
                           {{"1", "Banking"}, {"2", "Work"}});
    categorize(*window, [&](TMultiSiteCatFrm& form) {
        choose(form, "Banking");
        clickTitle(form, 1);
        // The order follows the label, not the code: Banking (Bravo, Delta), None (Charlie), Work
        // (Alpha). By code, Charlie with 00 would come first. Within a label the sites are in name
        // order.
        EXPECT_EQ(column(form.SiteGrid, 0), (QStringList{"Bravo", "Delta", "Charlie", "Alpha"}));
        click(form.CancelLnk);
    });
    EXPECT_EQ(window->MultiSiteCatFrm->result(), ui::mrCancel);

    scripted.answerConfirmation(true);
    categorize(*window, [&](TMultiSiteCatFrm& form) {
        EXPECT_EQ(column(form.SiteGrid, 0), (QStringList{"Bravo", "Delta", "Charlie", "Alpha"}));
        choose(form, "None");
        clickRow(form.SiteGrid, "Delta");
        click(form.SaveChangesLnk);
        // Saving sorts the grid again by the new labels: Delta leaves Banking and now follows
        // Charlie under None.
        EXPECT_EQ(column(form.SiteGrid, 0), (QStringList{"Bravo", "Charlie", "Delta", "Alpha"}));
        clickTitle(form, 0);
        EXPECT_EQ(column(form.SiteGrid, 0), (QStringList{"Alpha", "Bravo", "Charlie", "Delta"}));
        click(form.CancelLnk);
    });
    EXPECT_EQ(window->MultiSiteCatFrm->result(), ui::mrOk);
    EXPECT_EQ(select("Select Category from Passwords where Site = 'Delta'"),
              std::vector<std::vector<std::string>>{{"00"}});
    EXPECT_EQ(window->MultiSiteCatFrm->SiteSortOrder, TSiteSortOrder::ssoSite);
}

TEST_F(MultiSiteCatTest, FiveHundredSitesMoveTogetherOrNotAtAll) {
    std::vector<Site> sites;
    for (int i = 0; i < 520; ++i) {
        char name[16];
        // The zero padding makes name order equal to number order, which the range selection below
        // relies on; unpadded, Site 10 would come before Site 2.
        std::snprintf(name, sizeof name, "Site %03d", i);
        sites.push_back({name});
    }
    auto window = openWith(sites, {{"1", "Banking"}});
    const auto selectFiveHundred = [&](TMultiSiteCatFrm& form) {
        choose(form, "Banking");
        clickRow(form.SiteGrid, "Site 010");
        // Shift extends the selection from row 010 to row 509, both included: 509 - 10 + 1 = 500
        // sites, with ten left out at each end.
        clickRow(form.SiteGrid, "Site 509", Qt::ShiftModifier);
        ASSERT_EQ(form.SiteGrid->SelectedBookmarks().size(), 500u);
    };

    // The file's error halfway through: the sites already changed go back.
    scripted.answerConfirmation(true);
    categorize(*window, [&](TMultiSiteCatFrm& form) {
        selectFiveHundred(form);
        const auto update = form.UpdateSiteCategory;
        int updated = 0;
        form.UpdateSiteCategory = [&](const std::string& code, const std::string& site) {
            // The real update runs first, so the error on the 250th call comes when 250 sites have
            // already changed and there is something to undo.
            update(code, site);
            if (++updated == 250) {
                EXPECT_EQ(sitesIn("1"), 250);
                throw Exception("Disk full");
            }
        };
        click(form.SaveChangesLnk);
        // The replacement refers to locals of this callback, and the form outlives it: the real
        // update must be back before they go out of scope.
        form.UpdateSiteCategory = update;
        EXPECT_FALSE(form.ChangesMade);
        EXPECT_EQ(form.CancelLnk->Caption(), "Cancel");
        EXPECT_EQ(column(form.SiteGrid, 1).count("Banking"), 0);
        click(form.CancelLnk);
    });
    EXPECT_EQ(messages().last(), "The selected sites were not moved; every site keeps its "
                                 "category.\n\nDisk full");
    EXPECT_EQ(window->MultiSiteCatFrm->result(), ui::mrCancel);
    // Closing and opening again makes the counts come from the reopened vault, not from state held
    // by the earlier connection.
    modules.DataMod.Close();
    modules.DataMod.Open();
    EXPECT_EQ(sitesIn("1"), 0);
    EXPECT_EQ(sitesIn("00"), 520);

    window->RefreshSiteLists();
    scripted.answerConfirmation(true);
    categorize(*window, [&](TMultiSiteCatFrm& form) {
        selectFiveHundred(form);
        click(form.SaveChangesLnk);
        EXPECT_EQ(column(form.SiteGrid, 1).count("Banking"), 500);
        EXPECT_EQ(DSFieldStr(modules.CatLabelMod.DataSet(), "Site"), "Site 509");
        click(form.CancelLnk);
    });
    EXPECT_EQ(tabTexts(*window), (QStringList{"All Sites  520", "Banking  500"}));
    modules.DataMod.Close();
    modules.DataMod.Open();
    // Site 010 as the first name, together with the count of 500, shows that the ten sites before
    // the range stayed out.
    EXPECT_EQ(select("Select Site from Passwords where Category = '1' order by Site").front(),
              std::vector<std::string>{"Site 010"});
    EXPECT_EQ(sitesIn("1"), 500);
}

} // namespace
} // namespace korvane
