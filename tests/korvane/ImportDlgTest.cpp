/*
 * Drives the import dialog like a user and checks both its controls and the vault afterwards. Some
 * tests go through the main window's command, others build the dialog directly with a backup step
 * of their own. For the command, the answers to the file dialog and the modal form are queued in
 * scripted first, because the form is worked from inside the trigger call. Messages raised on the
 * way are collected in scripted as well, so a test can check their number, kind and wording.
 */
#include "korvane/dialogs/ImportDlg.h"

#include "platform/ui/LinkControl.h"
#include "tests/korvane/SitesFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <filesystem>
#include <gmock/gmock.h>

namespace korvane {
namespace {

using testing::HasSubstr;

class ImportDlgTest : public test::SitesFixture {
protected:
    static std::string sample(const char* name) {
        return std::string(KORVANE_IMPORT_SAMPLES_DIR) + "/" + name;
    }
    // The folders of the automatic backups beside the vault.
    std::vector<std::string> backupFolders() {
        // Stays empty when no Backups folder exists yet. A directory iterator gives no fixed
        // order, so the tests compare only the number of names.
        std::vector<std::string> names;
        const std::filesystem::path backups = std::filesystem::path(folder.path()) / "Backups";
        if (std::filesystem::exists(backups))
            for (const auto& entry : std::filesystem::directory_iterator(backups))
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(ImportDlgTest, ABrowserExportIsMappedShownAndImportedAfterABackup) {
    auto window = openWith({{"Mail", "old", "pw1"}});
    const size_t backupsBefore = backupFolders().size();
    scripted.answerFileDialog(QString::fromStdString(sample("chromium.csv")));
    QStringList preview, problems, columnChoice;
    QString layoutText, closeCaption;
    int gauge = -1;
    // The script fills the captured locals while the form is open, and they are compared after the
    // trigger returns. An ASSERT in here leaves only the lambda, not the test.
    scripted.answerModal([&](QDialog& form) {
        auto& dlg = dynamic_cast<TImportDlg&>(form);
        EXPECT_FALSE(dlg.ImportLnk->isEnabled());
        click(dlg.SelectLnk);
        layoutText = dlg.LayoutLbl->text();
        // Boxes 0 and 4 choose the columns for Site and Note. Their entries count columns from
        // one, so column 0 of the file reads "1: name" and column 4 reads "5: note".
        columnChoice << dlg.ColumnCbs[0]->currentText() << dlg.ColumnCbs[4]->currentText();
        // The user leaves the note out.
        dlg.ColumnCbs[4]->setCurrentIndex(0);
        // Read after the note was left out, so the preview must already follow the new mapping:
        // each expected row ends in two empty cells, Note and Category.
        for (int row = 0; row < dlg.PreviewGrid->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < dlg.PreviewGrid->columnCount(); ++column)
                cells << dlg.PreviewGrid->item(row, column)->text();
            preview << cells.join("|");
        }
        for (int row = 0; row < dlg.ProblemsLb->count(); ++row)
            problems << dlg.ProblemsLb->item(row)->text();
        // The file has one site that the vault already holds and no value that is too wide, so
        // only the first of these two choices is open.
        EXPECT_TRUE(dlg.ExistingCb->isEnabled());
        EXPECT_FALSE(dlg.WideCb->isEnabled());
        // Every existing site kept beside the old one, but this one replaces it.
        dlg.ExistingCb->setCurrentIndex(2);
        // The choice for a single site needs a selected problem row to apply to. Its entries are
        // not numbered like those of ExistingCb: index 2 means "keep beside" there and "replace"
        // here.
        EXPECT_FALSE(dlg.ThisSiteCb->isEnabled());
        dlg.ProblemsLb->setCurrentRow(0);
        ASSERT_TRUE(dlg.ThisSiteCb->isEnabled());
        dlg.ThisSiteCb->setCurrentIndex(2);
        // Read a second time because the row's text gains the choice made for it.
        problems << dlg.ProblemsLb->item(0)->text();
        click(dlg.ImportLnk);
        gauge = dlg.ImportGauge->value();
        closeCaption = dlg.CloseLnk->Caption();
        click(dlg.CloseLnk);
    });
    window->Import1->trigger();

    EXPECT_THAT(layoutText.toStdString(), HasSubstr("Chromium-family browser export"));
    EXPECT_EQ(columnChoice, (QStringList{"1: name", "5: note"}));
    // Eight dots for both rows, although the two passwords differ in length, so the preview does
    // not give the length away.
    const QString dots(8, QChar(0x2022));
    EXPECT_EQ(preview, (QStringList{"Mail|anna|" + dots + "|https://mail.example.com/login||",
                                    "shop.example.org|anna@example.org|" + dots +
                                        "|https://shop.example.org:8443/cart||"}));
    const QString mailExists =
        "Line 2: the site \"Mail\" is in the vault already. If kept beside it, "
        "it is named \"Mail (2)\".";
    EXPECT_EQ(problems, (QStringList{mailExists, mailExists + "  \u2192 Replace it"}));
    EXPECT_EQ(gauge, 100);
    EXPECT_EQ(closeCaption, "Close");
    ASSERT_EQ(scripted.messages.size(), 1u) << messages().join("\n").toStdString();
    EXPECT_EQ(scripted.messages[0].kind, ui::MessageKind::Information);
    EXPECT_THAT(scripted.messages[0].text.toStdString(),
                HasSubstr("1 added, 1 replaced, 0 skipped"));
    EXPECT_THAT(scripted.messages[0].text.toStdString(), HasSubstr("in clear text"));
    // One more than before, since opening the vault may already have left backups of its own.
    EXPECT_EQ(backupFolders().size(), backupsBefore + 1);
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join("\n").toStdString();

    // No "Mail (2)" appears, which shows that the choice for the one site won over the general
    // one.
    EXPECT_EQ(gridSites(*window), (QStringList{"Mail", "shop.example.org"}));
    modules.PasswordMod.SetIndexFieldNames("Site");
    ASSERT_TRUE(modules.PasswordMod.FindKey("Mail"));
    EXPECT_EQ(modules.PasswordMod.UserName(), "anna");
    EXPECT_EQ(modules.PasswordMod.Password().view(), "p,ss\"word");
    EXPECT_EQ(modules.PasswordMod.Note(), "");
}

TEST_F(ImportDlgTest, AFailedImportSaysSoAndChangesNothing) {
    auto window = openWith({{"Mail", "old", "pw1"}});
    // Taken once the window is open, so that only what the dialog does can make a difference.
    const std::string before = bytesOf(file("Data.abs"));
    // The third argument is the backup step. Throwing there makes the import fail before it has
    // written a site.
    TImportDlg dlg(window.get(), modules,
                   []() -> bool { throw EOSError("No space left on device", 28); });
    dlg.OpenFile(QString::fromStdString(sample("keepassxc.csv")));
    ASSERT_TRUE(dlg.ImportLnk->isEnabled());
    click(dlg.ImportLnk);
    ASSERT_EQ(scripted.messages.size(), 1u);
    EXPECT_EQ(scripted.messages[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(scripted.messages[0].text, "Nothing was imported: the vault is as it was.\n\n"
                                         "No space left on device");
    EXPECT_FALSE(dlg.Imported);
    // The caption turns to "Close" only after a successful import, so "Cancel" shows that the
    // dialog still counts as unfinished.
    EXPECT_EQ(dlg.CloseLnk->Caption(), "Cancel");
    EXPECT_EQ(dlg.ImportGauge->value(), 0);
    EXPECT_EQ(bytesOf(file("Data.abs")), before);
}

TEST_F(ImportDlgTest, TheCommandWaitsWhileAnotherOwnsTheUser) {
    auto window = openWith({{"Mail"}});
    window->setModalFormVisible(true);
    window->Import1->trigger();
    EXPECT_TRUE(scripted.modalForms.isEmpty());
    EXPECT_TRUE(scripted.fileDialogs.empty());
}

TEST_F(ImportDlgTest, EveryControlIsNamedAndReachedByTab) {
    auto window = openWith({{"Mail"}});
    TImportDlg dlg(window.get(), modules, [] { return true; });
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QStringList unnamed, reached;
    QList<QWidget*> controls;
    for (QWidget* child : dlg.findChildren<QWidget*>()) {
        const bool interactive =
            qobject_cast<QComboBox*>(child) || qobject_cast<QLineEdit*>(child) ||
            qobject_cast<QAbstractButton*>(child) || qobject_cast<QAbstractItemView*>(child) ||
            qobject_cast<ui::TLinkControl*>(child);
        // Only direct children of the panel count. Qt's own inner widgets, such as a table's
        // headers and corner button, match the types above but are not controls of the dialog.
        if (!interactive || child->parent() != dlg.MainPnl)
            continue;
        controls << child;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child);
        if (!accessible || accessible->text(QAccessible::Name).isEmpty())
            unnamed << child->objectName();
    }
    // Without this check a filter that matched nothing would let the two checks on empty lists
    // pass.
    for (QWidget* control :
         {static_cast<QWidget*>(dlg.SelectLnk), static_cast<QWidget*>(dlg.PreviewGrid),
          static_cast<QWidget*>(dlg.ProblemsLb), static_cast<QWidget*>(dlg.ImportLnk)})
        EXPECT_TRUE(controls.contains(control)) << control->objectName().toStdString();
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
    // Tab from the first control visits every enabled one once before it comes round.
    QWidget* first = dlg.SelectLnk;
    QWidget* at = first;
    QSet<QWidget*> seen;
    // The focus chain is a ring, so the walk ends back at the first control. The limit of 200
    // stops it should the chain never return there.
    do {
        seen.insert(at);
        at = at->nextInFocusChain();
    } while (at != first && seen.size() < 200);
    // Despite its name, reached collects the controls that Tab misses. The chain also holds
    // widgets that take no focus, hence the extra look at the focus policy.
    for (QWidget* control : controls)
        if (!seen.contains(control) || !(control->focusPolicy() & Qt::TabFocus))
            reached << control->objectName();
    EXPECT_TRUE(reached.isEmpty()) << "not in the tab order: " << reached.join(", ").toStdString();
}

} // namespace
} // namespace korvane
