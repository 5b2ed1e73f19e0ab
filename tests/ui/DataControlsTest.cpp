/*
 * Checks a grid, an edit and a navigator, each connected through a data source to an in-memory
 * data set. The fixture defines the fields, stores the rows and connects the source; a test then
 * opens the set. Tests work in both directions: moving, changing or closing the set must show in
 * the control, and keys or clicks on the control must move or edit the set. Records count from 1
 * and grid rows from 0, so record 3 is row 2.
 */
#include "platform/db/MemDataSet.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

namespace korvane::ui {
namespace {

// Sites "Site 1" .. "Site n" with a user name each and a hidden category.
class DataControlsTest : public testing::Test {
protected:
    // Called while the set is still closed, as it defines the fields and stores rows directly.
    // fill(2) stores "Site 1", "user1", "00" and "Site 2", "user2", "00"; fill(0) leaves a set
    // with fields but no rows.
    void fill(int count) {
        sites.FieldDefs().Add("Site", db::TFieldType::ftString, 255);
        sites.FieldDefs().Add("UserName", db::TFieldType::ftString, 40);
        sites.FieldDefs().Add("Category", db::TFieldType::ftString, 2);
        for (int i = 1; i <= count; ++i)
            sites.addStoredRecord({"Site " + std::to_string(i), "user" + std::to_string(i), "00"});
        source.SetDataSet(&sites);
    }
    // Reads from the model, not the screen, so it also works for rows scrolled out of view. The
    // column counts the shown columns, not the fields of the set.
    QString cell(TDBGrid& grid, int row, int column = 0) {
        return grid.model().data(grid.model().index(row, column)).toString();
    }

    // The source points at the set, so it is declared after it and destroyed before it.
    db::TMemDataSet sites;
    db::TDataSource source;
};

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(int& paints) : paints_(paints) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints_;
        // Passing on the base result, which is false, lets the paint event go on to the watched
        // widget.
        return QObject::eventFilter(watched, event);
    }

private:
    int& paints_;
};

TEST_F(DataControlsTest, GridShowsTenThousandRowsWithoutMovingTheDataSet) {
    fill(10000);
    sites.Open();
    TDBGrid grid;
    grid.SetColumns({{"Site", "Site Description", 100}});
    grid.SetDataSource(&source);
    grid.resize(300, 200);
    grid.show();
    ASSERT_EQ(grid.model().rowCount(), 10000);
    EXPECT_EQ(cell(grid, 9999), "Site 10000");
    EXPECT_EQ(cell(grid, 4999), "Site 5000");
    // Reading rows 9999 and 4999 must leave the current record alone, otherwise every control on
    // the same source would jump along while the grid paints.
    EXPECT_EQ(sites.RecNo(), 1);
    EXPECT_EQ(grid.model().headerData(0, Qt::Horizontal).toString(), "Site Description");
    EXPECT_TRUE(grid.model().headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());

    sites.Last();
    EXPECT_EQ(grid.currentIndex().row(), 9999);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(9999, {}));
}

TEST_F(DataControlsTest, GridAndDataSetFollowEachOther) {
    fill(5);
    sites.Open();
    TDBGrid grid;
    grid.SetDataSource(&source);
    grid.show();
    sites.SetRecNo(3);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 1);

    // Now the other direction: row 4 makes record 5 current, and Key_Up then moves the set to
    // record 4.
    grid.setCurrentIndex(grid.model().index(4, 0));
    EXPECT_EQ(sites.RecNo(), 5);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(sites.FieldByName("Site").AsString(), "Site 4");

    // A post re-reads the rows; closing empties the grid.
    sites.Edit();
    sites.FieldByName("Site").SetAsString("Changed");
    sites.Post();
    EXPECT_EQ(cell(grid, 3), "Changed");
    sites.Close();
    EXPECT_EQ(grid.model().rowCount(), 0);
}

TEST_F(DataControlsTest, GridWithoutColumnsShowsTheVisibleFieldsUnderTheirLabels) {
    fill(2);
    sites.Open();
    sites.FieldByName("Category").SetVisible(false);
    sites.FieldByName("UserName").SetDisplayLabel("User");
    TDBGrid grid;
    grid.SetDataSource(&source);
    // Hiding Category leaves Site as column 0 and UserName as column 1, so column 1 carries the
    // changed label and its second row reads "user2".
    ASSERT_EQ(grid.model().columnCount(), 2);
    EXPECT_EQ(grid.model().headerData(1, Qt::Horizontal).toString(), "User");
    EXPECT_EQ(cell(grid, 1, 1), "user2");
}

TEST_F(DataControlsTest, GridSelectionStaysVisibleAndTitlesClick) {
    fill(2);
    sites.Open();
    TDBGrid grid;
    grid.SetDataSource(&source);
    // Qt picks the inactive colours when the window is not active. With equal highlights the
    // selected row looks the same then.
    EXPECT_EQ(grid.palette().color(QPalette::Inactive, QPalette::Highlight),
              grid.palette().color(QPalette::Active, QPalette::Highlight));
    int clicked = -1;
    grid.OnTitleClick = [&](int column) { clicked = column; };
    grid.show();
    // The header is a scroll area, so the click has to go to its viewport. The point lies 5 pixels
    // inside the second section, away from the edge where a drag would resize.
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid.horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(clicked, 1);
}

TEST_F(DataControlsTest, MultiSelectKeepsTheBookmarksOfTheSelectedRows) {
    fill(4);
    sites.Open();
    TDBGrid grid;
    grid.SetMultiSelect(true);
    grid.SetDataSource(&source);
    grid.show();
    // Rows are selected from the bottom up, while the bookmarks are expected in record order: rows
    // 3 and 1 give records 2 and 4.
    for (int row : {3, 1})
        grid.selectionModel()->select(grid.model().index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const std::vector<db::TBookmark> expected = {sites.bookmarkAt(2), sites.bookmarkAt(4)};
    EXPECT_EQ(grid.SelectedBookmarks(), expected);
}

// Qt's view left a resized column to a zero timer, which painted the whole grid a second time
// after the painting that had shown the column already.
TEST_F(DataControlsTest, AResizedGridIsPaintedOnceAndScrollsOverItsColumns) {
    fill(50);
    sites.Open();
    TDBGrid grid;
    grid.SetColumns({{"Site", "Site", 10}});
    grid.SetDataSource(&source);
    grid.resize(300, 200);
    grid.show();
    // An event or zero timer created while events are processed may only run in a later pass, so a
    // single call could miss a second painting.
    const auto settle = [] {
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::processEvents();
    };
    settle();
    int paints = 0;
    PaintCounter counter(paints);
    // Installed after the first painting has settled, so that only the resize is counted, and on
    // the viewport because that is where the rows are drawn.
    grid.viewport()->installEventFilter(&counter);
    grid.resize(420, 200);
    settle();
    EXPECT_EQ(paints, 1);
    // The column was given a width of 10, yet a single column is stretched to fill the grid.
    EXPECT_EQ(grid.columnWidth(0), grid.viewport()->width());

    // Columns wider than the grid give it a horizontal range to scroll.
    grid.SetColumns({{"Site", "Site", 10}, {"UserName", "User", 10}});
    grid.setColumnWidth(1, 2000);
    settle();
    EXPECT_GT(grid.horizontalScrollBar()->maximum(), 0);
}

TEST_F(DataControlsTest, EditShowsAndWritesItsField) {
    fill(3);
    sites.Open();
    TDBEdit edit;
    edit.SetDataSource(&source);
    edit.SetDataField("UserName");
    EXPECT_EQ(edit.text(), "user1");
    EXPECT_EQ(edit.maxLength(), 40);
    sites.Next();
    EXPECT_EQ(edit.text(), "user2");

    // The key does two things: it puts the set into edit state and is still added to the text,
    // giving "user2x". Post then stores the text in the field.
    QTest::keyClick(&edit, Qt::Key_X);
    EXPECT_EQ(sites.State(), db::TDataSetState::dsEdit);
    EXPECT_EQ(edit.text(), "user2x");
    sites.Post();
    EXPECT_EQ(sites.FieldByName("UserName").AsString(), "user2x");

    sites.Close();
    EXPECT_EQ(edit.text(), "");
    EXPECT_TRUE(edit.isReadOnly());
    // The set is made read-only while closed. After reopening, the edit shows the first record
    // again but still refuses typing.
    sites.SetReadOnly(true);
    sites.Open();
    EXPECT_EQ(edit.text(), "user1");
    EXPECT_TRUE(edit.isReadOnly());
}

TEST_F(DataControlsTest, TypingIntoTheEditOfAnEmptyDataSetInsertsAllTheText) {
    fill(0);
    sites.Open();
    TDBEdit edit;
    edit.SetDataSource(&source);
    edit.SetDataField("Site");
    // The first letter is what starts the insert. If that change of state refreshed the edit from
    // the empty new record, the "N" would be lost and the text would read "ew".
    QTest::keyClicks(&edit, "New");
    EXPECT_EQ(sites.State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(edit.text(), "New");
    sites.Post();
    EXPECT_EQ(sites.RecordCount(), 1);
    EXPECT_EQ(sites.FieldByName("Site").AsString(), "New");
}

TEST_F(DataControlsTest, NavigatorMovesAndDisablesAtTheEnds) {
    fill(3);
    TDBNavigator navigator;
    navigator.SetDataSource(&source);
    for (auto which : {TDBNavigator::nbFirst, TDBNavigator::nbNext})
        EXPECT_FALSE(navigator.button(which)->isEnabled());
    sites.Open();
    struct Step {
        TDBNavigator::Button press;
        int recNo;
        bool backEnabled, forwardEnabled;
    };
    // The steps build on each other from record 1: next to 2, last to 3, prior to 2, first to 1.
    // Back is disabled only at record 1 and forward only at record 3.
    const Step steps[] = {
        {TDBNavigator::nbNext, 2, true, true},
        {TDBNavigator::nbLast, 3, true, false},
        {TDBNavigator::nbPrior, 2, true, true},
        {TDBNavigator::nbFirst, 1, false, true},
    };
    for (const Step& step : steps) {
        navigator.button(step.press)->click();
        EXPECT_EQ(sites.RecNo(), step.recNo);
        EXPECT_EQ(navigator.button(TDBNavigator::nbPrior)->isEnabled(), step.backEnabled);
        EXPECT_EQ(navigator.button(TDBNavigator::nbNext)->isEnabled(), step.forwardEnabled);
    }
    for (auto which : {TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext,
                       TDBNavigator::nbLast}) {
        EXPECT_TRUE(navigator.button(which)->autoRepeat());
        // A button held down repeats after half a second and then every 100 ms.
        EXPECT_EQ(navigator.button(which)->autoRepeatDelay(), 500);
        EXPECT_EQ(navigator.button(which)->autoRepeatInterval(), 100);
    }
}

} // namespace
} // namespace korvane::ui
