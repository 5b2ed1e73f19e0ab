/*
 * Plays a user of the category editor, the category picker and the site editor, and compares what
 * is stored with what the main window then shows. A test queues a callback that acts on the form
 * and triggers the command, which runs the callback while the modal form is open and returns once
 * it has closed. The later checks read the stored labels and codes, the tab texts with their
 * counts, and the messages. Sites refer to a category by its code, so a rename keeps them, while a
 * category in use cannot be deleted.
 */
#include "korvane/dialogs/CategoryEdit.h"

#include "korvane/dialogs/Edit.h"
#include "korvane/dialogs/SelCat.h"
#include "platform/ui/Colors.h"
#include "tests/korvane/CategoryFixture.h"

namespace korvane {
namespace {

class CategoryEditTest : public test::CategoryFixture {
protected:
    // Shows the editor through its command; edit plays the user.
    void editCategories(TMainFrm& window, const std::function<void(TCategoryEditFrm&)>& edit) {
        // The callback is queued before the trigger, as the command does not return until the form
        // closes. The cast is unchecked, so the command that follows must be one that opens the
        // category editor.
        scripted.answerModal([edit](QDialog& form) { edit(static_cast<TCategoryEditFrm&>(form)); });
        window.EdCatAc->trigger();
        // Fails if something came up during the command for which no answer had been queued.
        EXPECT_EQ(scripted.unanswered, QStringList{});
    }
    // insert replaces the selected text, so the new label takes the place of the old one; an empty
    // text simply clears the box.
    static void retype(TCategoryEditFrm& editor, const QString& text) {
        editor.LabelEd->selectAll();
        editor.LabelEd->insert(text);
    }
};

TEST_F(CategoryEditTest, AddRenameAndDeleteAreFollowedByTheTabsAndCounts) {
    // The second value of a site is its category code. Mail has none and counts under All Sites
    // alone, which gives the 3, 2 and 0 on the tabs.
    auto window =
        openWith({{"Bank A", "1"}, {"Bank B", "1"}, {"Mail"}}, {{"1", "Banking"}, {"2", "Old"}});
    ASSERT_EQ(tabTexts(*window), (QStringList{"All Sites  3", "Banking  2", "Old  0"}));

    editCategories(*window, [&](TCategoryEditFrm& editor) {
        EXPECT_EQ(column(editor.CategoryDBGrid, 0), (QStringList{"Banking", "Old"}));
        // No other command runs while the editor is open.
        window->SelCatAc->trigger();
        click(editor.NewLnk);
        QTest::keyClicks(editor.LabelEd, "Travel");
        click(editor.SaveLnk);
        EXPECT_EQ(column(editor.CategoryDBGrid, 0), (QStringList{"Banking", "Old", "Travel"}));
        click(editor.CloseLnk);
    });
    // The editor is the one form recorded, so the picker command triggered while it was open did
    // not show its own form.
    EXPECT_EQ(scripted.modalForms, QStringList{"CategoryEditFrm"});
    // None with code 00 is stored beside the others but stays out of the editor's list. Travel
    // gets 3, one above the largest code, 2.
    EXPECT_EQ(storedCategories(),
              (std::map<std::string, std::string>{
                  {"Banking", "1"}, {"None", "00"}, {"Old", "2"}, {"Travel", "3"}}));
    EXPECT_EQ(tabTexts(*window),
              (QStringList{"All Sites  3", "Banking  2", "Old  0", "Travel  0"}));

    editCategories(*window, [&](TCategoryEditFrm& editor) {
        clickRow(editor.CategoryDBGrid, "Banking");
        retype(editor, "money");
        click(editor.SaveLnk);
        click(editor.CloseLnk);
    });
    // The rename keeps code 1, so both bank sites still count under the new label. If the label
    // were missing, operator[] would give an empty string and the comparison would fail.
    EXPECT_EQ(storedCategories()["money"], "1");
    EXPECT_EQ(tabTexts(*window), (QStringList{"All Sites  3", "money  2", "Old  0", "Travel  0"}));

    // The tab shown goes with its category; All Sites takes its place.
    clickTab(*window, "Old");
    // One answer is enough for the two deletions: money still has two sites, so it is refused
    // without a question.
    scripted.answerConfirmation(true);
    editCategories(*window, [&](TCategoryEditFrm& editor) {
        clickRow(editor.CategoryDBGrid, "Old");
        click(editor.DeleteLnk);
        clickRow(editor.CategoryDBGrid, "money");
        click(editor.DeleteLnk);
        click(editor.CloseLnk);
    });
    EXPECT_EQ(messages(), (QStringList{"Are you sure you want to delete Old?",
                                       "Category is being used. Cannot delete it."}));
    EXPECT_EQ(scripted.messages[0].kind, ui::MessageKind::DeleteConfirmation) << "No by Enter";
    EXPECT_EQ(storedCategories(), (std::map<std::string, std::string>{
                                      {"None", "00"}, {"Travel", "3"}, {"money", "1"}}));
    EXPECT_EQ(tabTexts(*window), (QStringList{"All Sites  3", "money  2", "Travel  0"}));
    // 00 is the code reported while All Sites is shown. The data set must have been switched as
    // well, or the grid would still depend on the deleted category.
    EXPECT_EQ(window->CurrentCategoryCode(), "00");
    EXPECT_EQ(window->activeDataSet(), &modules.AllSitesMod.DataSet());
}

TEST_F(CategoryEditTest, NewCodesCountOnFromTheLargestAndEndAfter99) {
    // The codes are stored out of order and leave a gap, so neither counting the rows nor filling
    // the first free code would give the 6 and 7 expected below.
    auto window = openWith({}, {{"5", "Five"}, {"2", "Two"}});
    editCategories(*window, [&](TCategoryEditFrm& editor) {
        for (const char* label : {"Six", "Seven"}) {
            click(editor.NewLnk);
            QTest::keyClicks(editor.LabelEd, label);
            click(editor.SaveLnk);
        }
        click(editor.CloseLnk);
    });
    EXPECT_EQ(storedCategories()["Six"], "6");
    EXPECT_EQ(storedCategories()["Seven"], "7");

    TCategoryTMod& table = modules.CategoryTMod;
    table.Open();
    // Writing code 99 straight into the table reaches the limit without adding dozens of
    // categories through the editor; the table is closed again before the editor runs.
    table.Insert();
    table.SetCode("99");
    table.SetLabelTxt("Last");
    table.Post();
    table.Close();
    const auto before = storedCategories();
    editCategories(*window, [&](TCategoryEditFrm& editor) {
        click(editor.NewLnk);
        // The refusal has to come before an insert starts: a table left in insert state would lock
        // the list and disable CloseLnk, as in any unfinished edit.
        EXPECT_EQ(table.State(), db::TDataSetState::dsBrowse);
        EXPECT_TRUE(editor.CloseLnk->isEnabled());
        click(editor.CloseLnk);
    });
    EXPECT_EQ(messages(),
              QStringList{"No more categories can be added: every category code up to 99 has "
                          "been given out. Delete or rename a category instead."});
    EXPECT_EQ(storedCategories(), before);
}

TEST_F(CategoryEditTest, TheListIsLockedWhileAddingAndWhileRenaming) {
    auto window = openWith({}, {{"1", "Banking"}, {"2", "Old"}});
    for (const bool adding : {true, false}) {
        SCOPED_TRACE(adding ? "adding" : "renaming");
        editCategories(*window, [&](TCategoryEditFrm& editor) {
            // hasFocus() is true just for a widget in the active window, so the focus checks below
            // mean nothing until the editor has become active.
            editor.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
            EXPECT_TRUE(editor.CategoryDBGrid->isEnabled());
            // Outside an edit the box lets the focus go.
            editor.LabelEd->setFocus();
            // The focus can leave the box at this point; the same step is repeated during the edit
            // below, where the box must hold on to it.
            editor.MovePnl->setFocus(Qt::MouseFocusReason);
            QCoreApplication::processEvents();
            EXPECT_FALSE(editor.LabelEd->hasFocus());
            if (adding) {
                click(editor.NewLnk);
                QTest::keyClicks(editor.LabelEd, "Half");
            } else {
                clickRow(editor.CategoryDBGrid, "Old");
                // Typing er after the label of the clicked row turns Old into Older, the text
                // expected once the locked list has been clicked.
                editor.LabelEd->setFocus();
                QTest::keyClicks(editor.LabelEd, "er");
            }
            EXPECT_TRUE(editor.Editing());
            EXPECT_FALSE(editor.CategoryDBGrid->isEnabled());
            EXPECT_EQ(editor.CategoryDBGrid->palette().color(QPalette::Text),
                      ui::clActiveCaption());
            // The conditions are joined with ||, so a single enabled button among the three fails
            // the check.
            EXPECT_FALSE(editor.NewLnk->isEnabled() || editor.DeleteLnk->isEnabled() ||
                         editor.CloseLnk->isEnabled());
            EXPECT_TRUE(editor.SaveLnk->isEnabled() && editor.CancelLnk->isEnabled());
            // Neither a click in the list, nor leaving the box, nor closing ends it.
            clickRow(editor.CategoryDBGrid, "Banking");
            // Had the click moved to the other row, the box would show Banking instead of the
            // half-typed label.
            EXPECT_EQ(editor.LabelEd->text(), adding ? "Half" : "Older");
            editor.LabelEd->setFocus();
            QTest::keyClick(editor.LabelEd, Qt::Key_Tab);
            editor.MovePnl->setFocus(Qt::MouseFocusReason);
            QCoreApplication::processEvents();
            EXPECT_TRUE(editor.LabelEd->hasFocus());
            // The form refuses to close while an edit is open. The click on CloseLnk further down
            // works because Cancel has ended the edit by then.
            editor.close();
            EXPECT_TRUE(editor.isVisible());

            click(editor.CancelLnk);
            EXPECT_FALSE(editor.Editing());
            EXPECT_TRUE(editor.CategoryDBGrid->isEnabled());
            EXPECT_EQ(editor.CategoryDBGrid->palette().color(QPalette::Text), ui::clWindowText());
            EXPECT_TRUE(editor.CloseLnk->isEnabled() && editor.NewLnk->isEnabled());
            click(editor.CloseLnk);
            EXPECT_FALSE(editor.isVisible());
        });
        EXPECT_EQ(storedCategories(), (std::map<std::string, std::string>{
                                          {"Banking", "1"}, {"None", "00"}, {"Old", "2"}}));
    }
}

TEST_F(CategoryEditTest, TypingIntoTheBoxOfAnEmptyListAddsACategoryWithItsCode) {
    auto window = openWith({}, {{"1", "Old"}});
    scripted.answerConfirmation(true);
    editCategories(*window, [&](TCategoryEditFrm& editor) {
        // No row is clicked first: the single category is already the current one, so DeleteLnk
        // acts on it.
        click(editor.DeleteLnk);
        EXPECT_EQ(editor.CategoryDBGrid->model().rowCount(), 0);
        EXPECT_FALSE(editor.DeleteLnk->isEnabled());
        // Typing alone starts the insert, without NewLnk, and locks the list in the same way as an
        // edit begun with the button.
        QTest::keyClicks(editor.LabelEd, "Fresh");
        EXPECT_TRUE(editor.Editing());
        EXPECT_FALSE(editor.CategoryDBGrid->isEnabled() || editor.CloseLnk->isEnabled());
        click(editor.SaveLnk);
        EXPECT_FALSE(editor.Editing());
        click(editor.CloseLnk);
    });
    // With Old gone the largest code left is 00, so Fresh starts again at 1.
    EXPECT_EQ(storedCategories(),
              (std::map<std::string, std::string>{{"Fresh", "1"}, {"None", "00"}}));
    EXPECT_EQ(tabTexts(*window), (QStringList{"All Sites  0", "Fresh  0"}));
}

TEST_F(CategoryEditTest, ABadLabelGetsAClearMessageAndNothingIsWritten) {
    auto window = openWith({}, {{"1", "Banking"}, {"2", "Old"}});
    // The tail shared by the messages about reserved names; it begins with the quote that closes
    // the typed label.
    const QString reserved = "\" is reserved. Please choose another label.";
    // Messages about reserved names quote the label as typed, while the one about a duplicate
    // quotes the stored spelling: banking is answered with Banking. Both comparisons ignore case,
    // as the rows in mixed spelling show.
    const struct {
        const char* renamed; // nullptr: a new category
        QString label, message;
    } cases[] = {
        {nullptr, "All Sites", "The label \"All Sites" + reserved},
        {nullptr, "aLL sITES", "The label \"aLL sITES" + reserved},
        {"Old", "none", "The label \"none" + reserved},
        {nullptr, "   ", "Please type a label for the category."},
        {nullptr, "banking",
         "There is already a category \"Banking\". Please choose another label."},
        {"Old", "BANKING", "There is already a category \"Banking\". Please choose another label."},
        {nullptr, QString::fromUtf8("Ordinateur \xe6\xbc\xa2"),
         QString::fromUtf8("The label \"Ordinateur \xe6\xbc\xa2\" holds characters that cannot be "
                           "stored. Please use only the letters, digits and signs of Western "
                           "European languages.")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label.toStdString());
        scripted.messages.clear();
        editCategories(*window, [&](TCategoryEditFrm& editor) {
            if (row.renamed)
                clickRow(editor.CategoryDBGrid, row.renamed);
            else
                click(editor.NewLnk);
            retype(editor, row.label);
            click(editor.SaveLnk);
            // A refused Save leaves the edit open so that the label can be corrected, which is why
            // Cancel has to come before Close.
            EXPECT_NE(modules.CategoryTMod.State(), db::TDataSetState::dsBrowse);
            click(editor.CancelLnk);
            click(editor.CloseLnk);
        });
        EXPECT_EQ(messages(), QStringList{row.message});
        EXPECT_EQ(storedCategories(), (std::map<std::string, std::string>{
                                          {"Banking", "1"}, {"None", "00"}, {"Old", "2"}}));
    }

    // A label may change its own case; an empty one cannot be saved at all.
    editCategories(*window, [&](TCategoryEditFrm& editor) {
        // The search for duplicates must leave out the row being edited, or BANKING would clash
        // with its own stored Banking.
        clickRow(editor.CategoryDBGrid, "Banking");
        retype(editor, "");
        // An empty box disables Save, unlike the three spaces above, which can be submitted and
        // are then answered with a message.
        EXPECT_FALSE(editor.SaveLnk->isEnabled());
        retype(editor, "BANKING");
        click(editor.SaveLnk);
        click(editor.CloseLnk);
    });
    EXPECT_EQ(storedCategories()["BANKING"], "1");
}

TEST_F(CategoryEditTest, ThePickerChoosesTheTabTheGridShows) {
    auto window = openWith({{"Bank A", "1"}, {"Mail"}}, {{"1", "Banking"}, {"2", "Old"}});
    // An empty row plays Cancel. The callback holds row by reference, which works because the
    // trigger runs it before pick returns.
    const auto pick = [&](const QString& row) {
        scripted.answerModal([&](QDialog& form) {
            auto& picker = static_cast<TSelCatFrm&>(form);
            // All Sites stands for the stored None and sits where that label sorts, between
            // Banking and Old.
            EXPECT_EQ(column(picker.CategoryDBGrid, 0),
                      (QStringList{"Banking", "All Sites", "Old"}));
            if (row.isEmpty()) {
                click(picker.CancelLnk);
                return;
            }
            clickRow(picker.CategoryDBGrid, row);
            click(picker.NewCategoryLnk);
        });
        window->SelCatAc->trigger();
    };

    pick("Banking");
    EXPECT_EQ(window->SelCatFrm->NewCode(), "1");
    EXPECT_EQ(window->CurrentCategoryLabel(), "Banking");
    EXPECT_EQ(window->ADSFieldStr("Site"), "Bank A");
    EXPECT_EQ(window->SiteDBGrid->model().rowCount(), 1);

    pick("");
    // Cancelling the picker leaves the tab chosen by the previous pick in place.
    EXPECT_EQ(window->CurrentCategoryLabel(), "Banking");

    pick("All Sites");
    // The picker hands back the stored pair, 00 and None, although the row clicked and the current
    // label read All Sites.
    EXPECT_EQ(window->SelCatFrm->NewCode(), "00");
    EXPECT_EQ(window->SelCatFrm->NewValue(), "None");
    EXPECT_EQ(window->CurrentCategoryLabel(), "All Sites");
    EXPECT_EQ(window->SiteDBGrid->model().rowCount(), 2);
    // The query for a single category is closed once all sites are shown, so it does not stay open
    // behind the grid.
    EXPECT_FALSE(modules.CategoryQMod.Active());
    EXPECT_EQ(scripted.unanswered, QStringList{});
}

TEST_F(CategoryEditTest, TheSiteEditorTakesItsCategoryFromItsOwnList) {
    auto window = openWith({{"Mail"}}, {{"1", "Banking"}, {"2", "Old"}});
    scripted.answerModal([&](QDialog& form) {
        auto& editor = static_cast<TEditFrm&>(form);
        EXPECT_EQ(editor.CategoryCb->currentText(), "None");
        editor.SiteEd->setText("Bank C");
        editor.UserNameEd->setText("me");
        editor.PasswordEd->setText("pw");
        // The box is in label order, so one step up from None is Banking; Old lies on the other
        // side.
        QTest::keyClick(editor.CategoryCb, Qt::Key_Up);
        EXPECT_EQ(editor.CategoryCb->currentText(), "Banking");
        click(editor.OKLnk);
    });
    window->AddAc->trigger();
    EXPECT_EQ(scripted.modalForms, QStringList{"EditFrm"});
    EXPECT_EQ(scripted.unanswered, QStringList{});
    // The site record stores the code of the category, 1, and not the label picked in the box; the
    // Banking tab counts the new site through that code.
    EXPECT_EQ(select("Select Category from Passwords where Site = 'Bank C'"),
              std::vector<std::vector<std::string>>{{"1"}});
    EXPECT_EQ(tabTexts(*window), (QStringList{"All Sites  2", "Banking  1", "Old  0"}));
}

} // namespace
} // namespace korvane
