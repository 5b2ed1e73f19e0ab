// Saves of the site editor that the database refuses: nothing typed is lost.
#include "korvane/SiteLocate.h"
#include "tests/korvane/SitesFixture.h"

namespace korvane {
namespace {

using test::SiteRow;
using Stored = std::vector<std::pair<std::string, std::string>>;

class SiteSaveTest : public test::SitesFixture {
protected:
    static QStringList boxTexts(const TEditFrm& editor) {
        return {editor.SiteEd->text(), editor.UserNameEd->text(), editor.PasswordEd->text(),
                editor.NoteEd->text(), editor.URLEd->text()};
    }
    static QStringList rowTexts(const SiteRow& row) {
        return {QString::fromStdString(row.site), QString::fromStdString(row.userName),
                QString::fromStdString(row.password), QString::fromStdString(row.note),
                QString::fromStdString(row.url.value_or(""))};
    }
};

// What the database would refuse is told before the editor closes; it stays open with every
// box as typed, and Cancel then stores nothing.
TEST_F(SiteSaveTest, ARefusedSaveKeepsTheEditorOpenWithEverythingTyped) {
    const struct {
        const char* command; // "add" or "edit" (of Shop)
        SiteRow typed;
        const char* message;
    } cases[] = {
        {"add",
         {"Mail", "new", "typed secret", "", "00", "n"},
         "A site named \"Mail\" already exists. Please choose another site description."},
        {"edit",
         {"Mail", "me", "pw", "", "00"},
         "A site named \"Mail\" already exists. Please choose another site description."},
        {"add",
         {"Forum", "me", "pw", "", "00", "Привет"},
         "The note cannot contain the character 'П' (U+041F). Please use only the letters, "
         "digits and signs of Western European languages."},
        {"add",
         {"Forum", "me", "pässwörd€", "https://ж.example", "00"},
         "The URL cannot contain the character 'ж' (U+0436). Please use only the letters, "
         "digits and signs of Western European languages."},
    };
    auto window = openWith({{"Mail", "me", "pw"}, {"Shop", "me", "pw"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        scripted.messages.clear();
        bool stayedOpen = false;
        QStringList kept;
        scripted.answerModal([&](QDialog& form) {
            fillEditor(c.typed)(form);
            stayedOpen = form.isVisible();
            kept = boxTexts(dynamic_cast<TEditFrm&>(form));
            form.done(ui::mrCancel);
        });
        ASSERT_TRUE(LocateSite(*window->activeDataSet(), "Shop"));
        (std::string(c.command) == "add" ? window->AddAc : window->ModAc)->trigger();
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(kept, rowTexts(c.typed));
        EXPECT_EQ(messages(), QStringList{c.message});
        EXPECT_EQ(modules.PasswordMod.ABSPasswordTbl.State(), db::TDataSetState::dsBrowse);
        EXPECT_FALSE(window->modalFormVisible());
        EXPECT_TRUE(window->currentSiteEdited().isEmpty());
        EXPECT_EQ(storedSites(), (Stored{{"Mail", "00"}, {"Shop", "00"}}));
    }

    // A site keeps its own description when other fields change; Windows-1252 text is fine.
    scripted.messages.clear();
    ASSERT_TRUE(LocateSite(*window->activeDataSet(), "Shop"));
    scripted.answerModal(fillEditor({"Shop", "me", "pässwörd€", "", "00", "café"}));
    window->ModAc->trigger();
    EXPECT_TRUE(scripted.messages.empty());
    EXPECT_EQ(window->ADSFieldStr("Password"), "pässwörd€");
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join("; ").toStdString();
}

// A refusal only the post itself can give (here a second unique index) is shown, and the
// editor comes back with what was typed and can save at once; the commands follow the list
// shown, not the row that was refused.
TEST_F(SiteSaveTest, APostTheEngineRefusesShowsTheEditorAgainAndLeavesTheCommandsRight) {
    auto window = openWith({{"Mail", "me", "pw", "https://mail.example"}}, {{"01", "Banking"}});
    modules.PasswordMod.Close();
    modules.PasswordMod.AddIndex("UserName_ndx", "UserName", {db::TIndexOption::ixUnique});
    clickTab(*window, "Banking");
    ASSERT_FALSE(window->ModAc->isEnabled());

    const SiteRow typed{"Bank", "me", "typed secret", "https://bank.example", "01", "note"};
    QStringList shownAgain;
    bool okEnabled = false;
    scripted.answerModal(fillEditor(typed));
    scripted.answerModal([&](QDialog& form) {
        auto& editor = dynamic_cast<TEditFrm&>(form);
        shownAgain = boxTexts(editor);
        okEnabled = editor.OKLnk->isEnabled();
        EXPECT_EQ(editor.CategoryCb->currentText(), "Banking");
        form.done(ui::mrCancel);
    });
    window->AddAc->trigger();

    ASSERT_EQ(scripted.messages.size(), 1u);
    EXPECT_EQ(scripted.messages[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(scripted.modalForms, (QStringList{"EditFrm", "EditFrm"}));
    EXPECT_EQ(shownAgain, rowTexts(typed));
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(storedSites(), (Stored{{"Mail", "00"}}));
    EXPECT_EQ(modules.PasswordMod.ABSPasswordTbl.State(), db::TDataSetState::dsBrowse);
    EXPECT_FALSE(window->modalFormVisible());
    for (ui::TAction* action : {window->ModAc, window->DelAc, window->GoToAc, window->UserCpy,
                                window->PassCpy, window->URLCpy})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();

    // Corrected in the editor shown again, it is stored.
    scripted.answerModal(fillEditor(typed));
    scripted.answerModal([](QDialog& form) {
        dynamic_cast<TEditFrm&>(form).UserNameEd->setText("other");
        dynamic_cast<TEditFrm&>(form).OKLnkClick();
    });
    window->AddAc->trigger();
    EXPECT_EQ(storedSites(), (Stored{{"Bank", "01"}, {"Mail", "00"}}));
    EXPECT_EQ(window->ADSFieldStr("Site"), "Bank");
    EXPECT_TRUE(window->ModAc->isEnabled());
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join("; ").toStdString();
}

} // namespace
} // namespace korvane
