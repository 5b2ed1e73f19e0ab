/*
 * Checks the main window's site list: the tabs with their counts, the grid, the find box and the
 * commands that depend on the selected row. A test opens a window on given sites and categories,
 * changes the tables through the modules the fixture shares with it, and reads the outcome from
 * tabs, data set and grid. Changes to the categories are followed by RefreshSiteLists before the
 * tabs are compared, while a posted site reaches the shown tab before that call. The tab, the
 * active data set and the grid have to agree after each switch, so the tests look at more than one
 * of them.
 */
#include "korvane/CatTab.h"
#include "korvane/SiteLocate.h"
#include "tests/korvane/SitesFixture.h"

#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <algorithm>
#include <memory>

namespace korvane {
namespace {

// Adds a look-up by site name to the shared fixture, so that tests can name a site instead of
// relying on a fixed row number.
class SiteListTest : public test::SitesFixture {
protected:
    // The grid row showing site, or -1.
    static int gridRow(TMainFrm& window, const std::string& site) {
        // Reads the model and not the painted grid. Column 0 holds the site; the comparison minds
        // case and the first match wins.
        const auto& model = window.SiteDBGrid->model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.data(model.index(row, 0)).toString().toStdString() == site)
                return row;
        return -1;
    }
};

TEST_F(SiteListTest, AnEmptyDatabaseShowsAllSitesAndNoCategoryTabs) {
    auto window = openWith({});
    EXPECT_EQ(tabTexts(*window), QStringList{"All Sites  0"});
    // "None" under the code "00" is there without any stored category, so the count is one more
    // than the number of categories.
    EXPECT_EQ(window->CategoriesNvp().Count(), 1);
    EXPECT_EQ(window->CategoriesNvp().GetValue("00"), "None");
    EXPECT_EQ(window->activeDataSet(), &modules.AllSitesMod.DataSet());
    const struct {
        const char* name;
        bool enabled;
    } states[] = {// No row to view: the opened list enables View, the empty selection
                  // disables it again.
                  {"AddAc", true},     {"ViewAc", false},   {"ModAc", false},   {"GoToAc", false},
                  {"SelCatAc", false}, {"MulCatAc", false}, {"ExportAc", false}};
    for (const auto& row : states)
        EXPECT_EQ(window->ActionList1->find(row.name)->isEnabled(), row.enabled) << row.name;
    // The casts give the list a single element type; three different widget pointers would not let
    // the compiler deduce one.
    for (QWidget* disabled :
         {static_cast<QWidget*>(window->FindEd), static_cast<QWidget*>(window->ClearLnk),
          static_cast<QWidget*>(window->FindLbl)})
        EXPECT_FALSE(disabled->isEnabled()) << disabled->objectName().toStdString();
    EXPECT_FALSE(window->Backup1->isEnabled());
    EXPECT_FALSE(window->SelectNewCategory1->isEnabled());
    EXPECT_TRUE(window->Restore1->isEnabled() && window->Tools1->isEnabled());
    EXPECT_FALSE(window->Panel3->isHidden());
    EXPECT_EQ(window->Panel1->height(), 57);
    // isHidden() asks whether a widget was hidden itself, so the answer does not depend on whether
    // its window is on the screen.
    EXPECT_FALSE(window->SiteDBGrid->isHidden() || window->SitePageControl->isHidden());
}

TEST_F(SiteListTest, CategoriesBecomeTabsSortedWithoutCaseWithTheirCounts) {
    // The fields are site, user name, password, URL and category code. "Shop" has no category, so
    // it counts among the five sites but on no category tab: 1 + 2 + 1 + 0 = 4.
    auto window = openWith({{"Mail", "", "", "", "01"},
                            {"Bank A", "", "", "", "02"},
                            {"Bank B", "", "", "", "02"},
                            {"Shop"},
                            {"App", "", "", "", "03"}},
                           {{"01", "work"}, {"02", "Banking"}, {"03", "apps"}, {"04", "Zoo"}});
    // Sorting by plain character codes would put "Banking" and "Zoo" ahead of "apps", because
    // capitals come before small letters.
    EXPECT_EQ(tabTexts(*window),
              (QStringList{"All Sites  5", "apps  1", "Banking  2", "work  1", "Zoo  0"}));
    QStringList names;
    for (int i = 1; i < window->SitePageControl->count(); ++i)
        names << window->SitePageControl->widget(i)->objectName();
    // The loop skips tab 0, "All Sites". The names are sorted first because the tabs stand in
    // label order, which need not be the order of their numbers.
    names.sort();
    EXPECT_EQ(names, (QStringList{"CategoryTabSheet1", "CategoryTabSheet2", "CategoryTabSheet3",
                                  "CategoryTabSheet4"}));
    EXPECT_EQ(window->CurrentCategoryCode(), "00");
    EXPECT_EQ(window->CurrentCategoryLabel(), "All Sites");
    EXPECT_TRUE(window->SelCatAc->isEnabled() && window->MulCatAc->isEnabled());
    EXPECT_EQ(window->CategoriesNvp().Count(), 5);

    clickTab(*window, "Banking");
    EXPECT_EQ(window->CurrentCategoryCode(), "02");
    EXPECT_EQ(window->CurrentCategoryLabel(), "Banking");
    ASSERT_NE(window->activeDataSet(), nullptr);
    EXPECT_EQ(window->activeDataSet()->RecordCount(), 2);
    EXPECT_EQ(window->SiteDBGrid->model().rowCount(), 2);
    // Switching to a tab puts its first site in the current row.
    EXPECT_EQ(window->ADSFieldStr("Site"), "Bank A");

    // A renamed category moves to its new place at the next refresh; the current tab stays.
    TCategoryTMod& table = modules.CategoryTMod;
    table.Open();
    // Fatal on failure: without the right row found, the edit below would change some other
    // category.
    ASSERT_TRUE(table.FindLabel("Zoo"));
    table.Edit();
    table.SetLabelTxt("aardvark");
    table.Post();
    table.Close();
    window->RefreshSiteLists();
    // "Zoo" was last and comes first among the categories as "aardvark", which pushes "Banking"
    // from index 2 to 3. The current tab therefore has to be kept by category and not by index.
    EXPECT_EQ(tabTexts(*window),
              (QStringList{"All Sites  5", "aardvark  0", "apps  1", "Banking  2", "work  1"}));
    EXPECT_EQ(window->CurrentCategoryLabel(), "Banking");

    const struct {
        const char* code;
        const char* label;
    } shown[] = {{"01", "work"}, {"00", "All Sites"}, {"04", "aardvark"}};
    for (const auto& row : shown) {
        // Finds the tab by its code, wherever sorting has put it; "00" stands for the all-sites
        // tab.
        ShowCategoryTab(*window->SitePageControl, row.code);
        EXPECT_EQ(window->CurrentCategoryLabel(), row.label) << row.code;
        EXPECT_EQ(window->CurrentCategoryCode(), row.code);
    }
}

// Every new tab is made current as it is added; the grid shows the tab current at the end, and
// takes its rows as often however many tabs came: when the list closes and opens and when it
// shows the current tab's sites, not once more per new tab.
TEST_F(SiteListTest, NewTabsAreMadeCurrentInTurnAndTheGridTakesItsRowsOnceAtTheEnd) {
    auto window = openWith({{"Mail", "", "", "", "01"}, {"Bank", "", "", "", "02"}});
    std::vector<std::pair<std::string, std::string>> categories;
    for (int code = 1; code <= 8; ++code)
        categories.emplace_back("0" + std::to_string(code), "Category " + std::to_string(code));
    // Added after the window has opened, so that the one refresh below has to make eight tabs at
    // once.
    addCategories(categories);
    int resets = 0;
    // A reset of the model is how the grid takes new rows, so counting resets shows how often it
    // does so.
    QObject::connect(&window->SiteDBGrid->model(), &QAbstractItemModel::modelReset,
                     [&resets] { ++resets; });
    QStringList madeCurrent;
    QObject::connect(window->SitePageControl, &QTabWidget::currentChanged, [&](int index) {
        // The label is taken without the site count, which is also part of the caption.
        madeCurrent << CaptionLabel(window->SitePageControl->tabText(index));
    });
    window->RefreshSiteLists();
    // Eight new tabs and the return to "All Sites" make nine changes.
    EXPECT_EQ(madeCurrent.size(), 9) << madeCurrent.join(", ").toStdString();
    EXPECT_EQ(madeCurrent.front(), "Category 1");
    EXPECT_EQ(window->CurrentCategoryLabel(), "All Sites");
    EXPECT_EQ(gridSites(*window), (QStringList{"Bank", "Mail"}));
    // Three is the limit for closing, opening and showing the current tab. Taking the rows again
    // for each new tab would give at least eight.
    EXPECT_LE(resets, 3);
}

TEST_F(SiteListTest, CategoryTabsListTheirSitesInSiteOrderAndAPostReReadsTheShownTab) {
    // The sites are given out of order and in mixed case, so a tab that kept the order of entry or
    // sorted by case would fail the row check below.
    auto window = openWith({{"cat", "u1", "", "", "02"},
                            {"Atlas", "u2", "", "", "02"},
                            {"bank", "u3", "", "", "02"},
                            {"Mail", "u4", "", "", "01"},
                            {"Zed"}},
                           {{"01", "work"}, {"02", "Banking"}});
    EXPECT_EQ(tabTexts(*window), (QStringList{"All Sites  5", "Banking  3", "work  1"}));
    clickTab(*window, "work");
    EXPECT_EQ(window->ADSFieldStr("UserName"), "u4");
    clickTab(*window, "Banking");
    ASSERT_NE(window->activeDataSet(), nullptr);
    EXPECT_EQ(window->activeDataSet()->RecordCount(), 3);
    EXPECT_EQ((std::vector<int>{gridRow(*window, "Atlas"), gridRow(*window, "bank"),
                                gridRow(*window, "cat")}),
              (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(window->ADSFieldStr("UserName"), "u2");

    // Tabs made while the all-sites rows are shared take their sites from them: this one
    // names no database it could query. It reads them only when asked, so they must outlive
    // the all-sites query's own rows.
    TSitesByCategory shared;
    // Declared outside the block because it is used after the shared rows have been given up.
    std::unique_ptr<TCategoryTabSheet> tab;
    {
        // The rows are shared for as long as this object lives; Ready() is true inside the block
        // and false after it.
        TSitesByCategory::Scope oneRead(shared, modules.AllSitesMod.ABSAllSitesQry);
        ASSERT_TRUE(shared.Ready());
        tab = std::make_unique<TCategoryTabSheet>(99, "02", "Banking", "NoSuchDatabase", nullptr,
                                                  &shared);
        EXPECT_EQ(tab->NumberOfRows(), 3);
        EXPECT_EQ(DSFieldStr(tab->Query(), "Site"), "Atlas");
    }
    EXPECT_FALSE(shared.Ready());
    // Refreshing the all-sites query replaces its rows. The tab must still find its own, and going
    // to the last one makes it reach beyond the first site it has shown so far.
    modules.AllSitesMod.Refresh();
    tab->Query().Last();
    EXPECT_EQ(DSFieldStr(tab->Query(), "Site"), "cat");
    EXPECT_EQ(DSFieldStr(tab->Query(), "UserName"), "u1");
    tab.reset();

    // A site posted afterwards reaches the shown tab through its own read of the file.
    TPasswordMod& passwords = modules.PasswordMod;
    // Insert starts a new row, the setters fill it and Post stores it; the shown tab is expected
    // to react to the Post.
    passwords.Insert();
    passwords.SetSite("Bond");
    passwords.SetUserName("u5");
    passwords.SetCategory("02");
    passwords.Post();
    // Checked before RefreshSiteLists, so the fourth row can only come from the tab's reaction to
    // the post. "Bond" sorts after "bank" and before "cat", which makes it row 2.
    EXPECT_EQ(window->activeDataSet()->RecordCount(), 4);
    EXPECT_EQ(gridRow(*window, "Bond"), 2);
    window->RefreshSiteLists();
    EXPECT_EQ(tabTexts(*window), (QStringList{"All Sites  6", "Banking  4", "work  1"}));
    // Makes the new site the current row; ADSFieldStr reads its fields from there.
    ASSERT_TRUE(LocateSite(*window->activeDataSet(), "Bond"));
    EXPECT_EQ(window->ADSFieldStr("UserName"), "u5");
}

// A caption joins label and count with two blanks, and the current label is what stands before the
// first such pair: "My  Bank  1" gives "My". The code is still "07", so it is not worked out from
// that shortened label.
TEST_F(SiteListTest, TwoBlanksInALabelEndTheCurrentCategoryLabel) {
    auto window = openWith({{"Vault", "", "", "", "07"}}, {{"07", "My  Bank"}});
    EXPECT_EQ(tabTexts(*window), (QStringList{"All Sites  1", "My  Bank  1"}));
    window->SitePageControl->setCurrentIndex(1);
    EXPECT_EQ(window->CurrentCategoryLabel(), "My");
    EXPECT_EQ(window->CurrentCategoryCode(), "07");
}

TEST_F(SiteListTest, RefreshSelectsTheEditedSiteOnTheCurrentTab) {
    auto window = openWith({{"Atlas", "", "", "", "02"},
                            {"Bank A", "", "", "", "02"},
                            {"Bank B", "", "", "", "02"},
                            {"Shop"}},
                           {{"02", "Banking"}});
    // The rows share one window and depend on their order: the third finds "Bank B" selected
    // because the second put it there.
    const struct {
        const char* tab;
        const char* edited;
        const char* selected;
    } cases[] = {
        {"All Sites", "Shop", "Shop"},
        {"Banking", "Bank B", "Bank B"},
        {"Banking", "", "Bank B"},      // nothing edited: the selection stays
        {"All Sites", "Gone", "Atlas"}, // not there any more: the first row
    };
    for (const auto& row : cases) {
        clickTab(*window, row.tab);
        window->setCurrentSiteEdited(row.edited);
        window->RefreshSiteLists();
        EXPECT_EQ(window->CurrentCategoryLabel(), row.tab);
        EXPECT_EQ(window->ADSFieldStr("Site"), row.selected) << row.tab << " " << row.edited;
        // The refresh uses the name up, so a later refresh does not jump back to a site edited
        // long before.
        EXPECT_EQ(window->currentSiteEdited(), "");
    }
}

TEST_F(SiteListTest, FindBoxJumpsToTheFirstSiteWithThePrefix) {
    auto window = openWith({{"Alpha"}, {"bank"}, {"BAR"}, {"Basket"}, {"Cat"}});
    ASSERT_EQ(window->SiteDBGrid->model().rowCount(), 5);
    EXPECT_TRUE(window->FindEd->isEnabled());
    // In the list "bank" comes before "BAR" and "Basket", so "ba" stops at "bank" from any start,
    // while "BAS" passes two sites to reach "Basket". A prefix that no site has, "zz", leaves the
    // selection on "Cat".
    const struct {
        const char* from;
        const char* typed;
        const char* selected;
    } cases[] = {
        {"Cat", "ba", "bank"},
        {"Cat", "BAS", "Basket"},
        {"Alpha", "bar", "BAR"},
        {"Cat", "zz", "Cat"},
        // One key at a time: "ba" has already moved to bank when "x" misses.
        {"Basket", "bax", "bank"},
    };
    for (const auto& row : cases) {
        // Emptied before the starting row is chosen, so that neither the old text nor the clearing
        // can disturb that row.
        window->FindEd->clear();
        ASSERT_TRUE(LocateSite(*window->activeDataSet(), row.from));
        QTest::keyClicks(window->FindEd, row.typed);
        EXPECT_EQ(window->ADSFieldStr("Site"), row.selected) << row.typed;
        // The data set's current row and the grid's selected row are checked separately, since
        // they have to move together.
        EXPECT_EQ(window->SiteDBGrid->currentIndex().row(), gridRow(*window, row.selected))
            << row.typed;
    }

    window->ClearLnk->OnClick(window->ClearLnk);
    EXPECT_EQ(window->FindEd->text(), "");
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->FindEd->setFocus();
    QTest::keyClicks(window->FindEd, "ba");
    // Down does two things at once: it passes the focus to the grid and steps from "bank" to
    // "BAR". Leaving the find box then empties it, but the selection stays.
    QTest::keyClick(window->FindEd, Qt::Key_Down);
    EXPECT_EQ(window->ADSFieldStr("Site"), "BAR");
    EXPECT_TRUE(window->SiteDBGrid->hasFocus());
    EXPECT_EQ(window->FindEd->text(), "");

    // Leaving the grid goes back to the find box, unless Tab or Shift+Tab sent the focus on.
    window->LocationPnl->setFocusPolicy(Qt::StrongFocus);
    window->LocationPnl->show();
    window->LocationPnl->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(window->FindEd->hasFocus());
    window->SiteDBGrid->setFocus();
    // The same move as before with another reason. The reason alone decides whether the focus is
    // sent back to the find box.
    window->LocationPnl->setFocus(Qt::BacktabFocusReason);
    EXPECT_TRUE(window->LocationPnl->hasFocus());
}

// The focus leaving the find box for a dialog empties it, as leaving it within the window
// does; switching to another program does not.
TEST_F(SiteListTest, TheFindBoxIsEmptiedWhenADialogTakesTheFocus) {
    auto window = openWith({{"Alpha"}, {"bank"}});
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->FindEd->setFocus();
    QTest::keyClicks(window->FindEd, "ba");
    ASSERT_EQ(window->ADSFieldStr("Site"), "bank");

    QApplication::setActiveWindow(nullptr); // another program's window is active
    EXPECT_EQ(window->FindEd->text(), "ba");
    QApplication::setActiveWindow(window.get());
    // Coming back to the window returns the focus to the find box with its text, which the dialog
    // part below starts from.
    ASSERT_TRUE(window->FindEd->hasFocus());
    // A marker that differs from an empty text: if the form never opened, the check below would
    // fail instead of passing by accident.
    QString findText = "unread";
    // Queued before the action is triggered. The find text has to be read inside the answer, while
    // the dialog still holds the focus.
    scripted.answerModal([&](QDialog& form) {
        QApplication::setActiveWindow(&form); // as the desktop activates a new window
        findText = window->FindEd->text();
        form.done(ui::mrCancel);
    });
    window->GenPassAc->trigger();
    EXPECT_EQ(findText, "");
    EXPECT_EQ(window->ADSFieldStr("Site"), "bank") << "the selection stays";
}

TEST_F(SiteListTest, CommandsFollowTheSelectedRow) {
    auto window = openWith({{"Full", "me", "pw", "http://example.org"},
                            {"NoURL", "me", "pw", ""},
                            {"NoUser", "", "pw", "http://example.net"},
                            {"Bare", "", "", ""}});
    int wentTo = 0;
    // Takes the place of the action's own handler, so a double-click is counted and no address is
    // opened.
    window->GoToAc->OnExecute = [&](QObject*) { ++wentTo; };
    // Each flag says whether the site has that field, and so whether the commands that copy or use
    // it may be enabled.
    const struct {
        const char* site;
        bool user, password, url;
    } rows[] = {{"Full", true, true, true},
                {"NoURL", true, true, false},
                {"NoUser", false, true, true},
                {"Bare", false, false, false}};
    for (const auto& row : rows) {
        const int gridIndex = gridRow(*window, row.site);
        ASSERT_GE(gridIndex, 0) << row.site;
        const QRect cell =
            window->SiteDBGrid->visualRect(window->SiteDBGrid->model().index(gridIndex, 0));
        const int before = wentTo;
        // Sent to the viewport because the cell's rectangle is given in the viewport's
        // coordinates. One double-click both selects the row and asks to open its URL.
        QTest::mouseDClick(window->SiteDBGrid->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(window->ADSFieldStr("Site"), row.site);
        EXPECT_TRUE(window->ModAc->isEnabled() && window->DelAc->isEnabled() &&
                    window->ViewAc->isEnabled())
            << row.site;
        EXPECT_EQ(window->UserCpy->isEnabled(), row.user) << row.site;
        EXPECT_EQ(window->PassCpy->isEnabled(), row.password) << row.site;
        EXPECT_EQ(window->URLCpy->isEnabled(), row.url) << row.site;
        EXPECT_EQ(window->GoToAc->isEnabled(), row.url) << row.site;
        EXPECT_EQ(window->CopyURLLnk->isEnabled(), row.url) << row.site;
        // Without a URL the double-click still selects the row but must not run the command; the
        // difference to the earlier count shows this for each row.
        EXPECT_EQ(wentTo - before, row.url ? 1 : 0) << row.site;
    }
}

TEST_F(SiteListTest, ADeletedCategorysTabGoesAndAllSitesBecomesCurrent) {
    auto window = openWith({{"Office", "", "", "", "01"}}, {{"01", "Work"}, {"02", "Home"}});
    clickTab(*window, "Work");
    ASSERT_EQ(window->CurrentCategoryCode(), "01");
    // The name is kept, not the pointer, because the tab is deleted and the later search must not
    // touch the old object.
    const QString workTab = window->SitePageControl->currentWidget()->objectName();

    TCategoryTMod& table = modules.CategoryTMod;
    table.Open();
    ASSERT_TRUE(table.FindLabel("Work"));
    table.Delete();
    table.Close();
    window->RefreshSiteLists();

    EXPECT_EQ(tabTexts(*window), (QStringList{"All Sites  1", "Home  0"}));
    EXPECT_EQ(window->SitePageControl->currentWidget(), window->DefaultTabSheet);
    // The tab must be gone when the refresh returns, not merely taken out of the tab control.
    EXPECT_EQ(window->findChild<QWidget*>(workTab), nullptr);
    EXPECT_EQ(window->activeDataSet(), &modules.AllSitesMod.DataSet());
    // The grid showed the deleted tab's sites, so it has to be tied to the window's own data
    // source again.
    EXPECT_EQ(window->SiteDBGrid->DataSource(), &window->DataSource1);
    // Deleting a category does not delete its sites: "Office" is still listed among all sites.
    EXPECT_EQ(window->ADSFieldStr("Site"), "Office");
}

TEST_F(SiteListTest, DisconnectClosesTheListAndReConnectBringsItBack) {
    auto window = openWith({{"Mail", "", "", "", "01"}}, {{"01", "Work"}});
    clickTab(*window, "Work");
    // Disconnecting hides the list and disables the commands that need it, but leaves the Tools
    // menu and its own entry enabled.
    window->Disconnect1->trigger();
    EXPECT_TRUE(window->SiteDBGrid->isHidden() && window->SitePageControl->isHidden());
    EXPECT_FALSE(window->AddAc->isEnabled() || window->SelCatAc->isEnabled());
    EXPECT_TRUE(window->Tools1->isEnabled() && window->Disconnect1->isEnabled());
    EXPECT_FALSE(window->Categories1->isEnabled() || window->Backup1->isEnabled() ||
                 window->Restore1->isEnabled() || window->ExportAc->isEnabled());

    window->ReConnectBtn->click();
    EXPECT_FALSE(window->SiteDBGrid->isHidden() || window->SitePageControl->isHidden());
    EXPECT_EQ(tabTexts(*window), (QStringList{"All Sites  1", "Work  1"}));
    // The category that was current before is current again, with its site selected, although "All
    // Sites" is the first tab.
    EXPECT_EQ(window->CurrentCategoryLabel(), "Work");
    EXPECT_EQ(window->ADSFieldStr("Site"), "Mail");
    EXPECT_TRUE(window->Backup1->isEnabled() && window->ExportAc->isEnabled());

    window->LoginBtn->click(); // Logout
    // Logging out goes further than disconnecting: the Tools menu is disabled too, and the panel
    // gets its login height.
    EXPECT_FALSE(window->Tools1->isEnabled() || window->Categories1->isEnabled());
    EXPECT_TRUE(window->Panel3->isHidden());
    EXPECT_EQ(window->Panel1->height(), window->LoginPanelHeight()); // 75, or more for the intro
}

} // namespace
} // namespace korvane
