/*
 * Plays the user of the export dialog on a logged-in main window and compares the written file
 * with expected files on disk. ExportTest builds the dialog itself and runs once for each layout,
 * while ExportCommandTest opens it through the main window's action. In both, the answers to the
 * file dialog and to the export dialog are queued in scripted before the dialog is shown. The code
 * inside answerModal therefore runs later than the lines around it, and its findings are kept in
 * variables that are checked after the dialog has closed.
 */
#include "korvane/dialogs/ExptDlg.h"
#include "tests/korvane/SitesFixture.h"

namespace korvane {
namespace {

// The values hold what a layout has to quote or encode: comma, semicolon, both kinds of quotes, a
// pipe, a tab and letters outside ASCII. Bank has no URL at all, whereas Tabs has a password that
// is an empty string.
const std::vector<test::SiteRow> sites = {
    {"Bank", "O'Brien", "p,w;1", std::nullopt, "00", "\"big\""},
    {"Café", "me", "€uro", "https://café.example", "1", "a|b"},
    {"Tabs", "t", "", "u", "00", "x\ty"},
};

std::string expected(const std::string& name) {
    // Binary mode keeps line ends as they are, since the comparison is byte for byte.
    std::ifstream in(std::string(KORVANE_EXPORT_EXPECTED_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ExportCase {
    const char* expectedFile;
    int filterIndex; // 0 text, 1 CSV, 2 other
    // Chosen after the file, when the filter leaves the layout free.
    const char* separatorButton;
    // Goes into the box for other separators whenever a button is named, even if that button is
    // not SepOth; it is empty in those cases.
    const char* separatorText;
    const char* delimiterButton;
    const char* delimiterText;
    bool fieldNames;
    bool withSites;
};

// Names the case where a failure reports its parameter.
void PrintTo(const ExportCase& c, std::ostream* os) {
    *os << c.expectedFile;
}

class ExportTest : public test::SitesFixture, public testing::WithParamInterface<ExportCase> {
protected:
    // On its round mark: an option button takes clicks on its mark and caption only.
    static void clickOption(QRadioButton* button) {
        // findChild gives null for a name the dialog does not have. This stops the helper before
        // it would click on nothing.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        EXPECT_TRUE(button->isChecked()) << button->objectName().toStdString();
    }
    // Plays the user of the export dialog: selects file with the filter, sets the layout
    // and exports once.
    void answerExportDlg(const ExportCase& row, const std::string& target) {
        // Used up by the click on SelectLnk below, so it has to be queued before the dialog runs.
        scripted.answerFileDialog(QString::fromStdString(target), row.filterIndex);
        // Takes a copy of row, because this runs only once the dialog is shown, after
        // answerExportDlg has returned.
        scripted.answerModal([this, row](QDialog& form) {
            auto& dlg = dynamic_cast<TExportDlg&>(form);
            // Records the pause in place of waiting for it; the test expects a single one of 500
            // ms.
            dlg.Pause = [this](int milliseconds) { pauses.push_back(milliseconds); };
            EXPECT_FALSE(dlg.ExportLnk->isEnabled());
            EXPECT_EQ(dlg.CloseLnk->Caption(), "Cancel");
            EXPECT_TRUE(dlg.SettingsPnl->isHidden());
            click(dlg.SelectLnk);
            EXPECT_FALSE(dlg.SettingsPnl->isHidden());
            if (row.separatorButton) {
                clickOption(dlg.findChild<QRadioButton*>(row.separatorButton));
                dlg.SepOthEd->setText(row.separatorText);
            }
            if (row.delimiterButton) {
                clickOption(dlg.findChild<QRadioButton*>(row.delimiterButton));
                dlg.DelOthEd->setText(row.delimiterText);
            }
            dlg.FieldNamesCB->setChecked(row.fieldNames);
            click(dlg.ExportLnk);
            // Read before the click on CloseLnk, while the dialog still shows the result of the
            // export.
            exportCount = dlg.ExportCount;
            gauge = dlg.WriteGauge->value();
            closeCaption = dlg.CloseLnk->Caption();
            click(dlg.CloseLnk);
        });
    }

    std::vector<int> pauses;
    // Starts at a value no export leaves, so a dialog that was not played through fails the
    // checks.
    int exportCount = -1;
    int gauge = -1;
    QString closeCaption;
};

TEST_P(ExportTest, WritesTheLayoutByteForByteIntoAnOwnerOnlyFile) {
    const ExportCase& row = GetParam();
    test::UmaskScope umask(022);
    auto window = openWith(row.withSites ? sites : std::vector<test::SiteRow>{});
    const std::string target = file("export.out");
    // An earlier file of that name, readable by all, is replaced whole.
    writeFile("export.out", "old contents that are longer than some exports\r\n");
    ::chmod(target.c_str(), 0644);

    answerExportDlg(row, target);
    TExportDlg dlg(window.get(), modules.ExportMod.DataSet());
    scripted.showModal(dlg);

    EXPECT_TRUE(scripted.messages.empty()) << messages().join("\n").toStdString();
    EXPECT_EQ(bytesOf(target), expected(row.expectedFile));
    // Under the umask 022 a new file would normally get 0644, and the file replaced here had 0644
    // too. The mode 0600 can only come from the export.
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(exportCount, 1);
    EXPECT_EQ(gauge, 100);
    EXPECT_EQ(closeCaption, "Close");
    EXPECT_EQ(pauses, std::vector<int>{500});
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join("\n").toStdString();
}

// The text and CSV filters name no buttons because they fix the layout themselves. The last two
// cases export no sites, once with field names and once without.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ExportTest,
    testing::Values(ExportCase{"tab.txt", 0, nullptr, "", nullptr, "", true, true},
                    ExportCase{"csv.txt", 1, nullptr, "", nullptr, "", true, true},
                    ExportCase{"single-quote.txt", 2, "SepSem", "", "DelSin", "", true, true},
                    ExportCase{"pipe.txt", 2, "SepSpa", "", "DelOth", "|", false, true},
                    ExportCase{"other-separator.txt", 2, "SepOth", "::", "DelNon", "", true, true},
                    ExportCase{"empty-csv.txt", 1, nullptr, "", nullptr, "", true, false},
                    ExportCase{"empty-tab.txt", 0, nullptr, "", nullptr, "", false, false}),
    [](const testing::TestParamInfo<ExportCase>& testCase) {
        // Test names may hold only letters, digits and underscores: single-quote.txt becomes
        // single_quote.
        std::string name = testCase.param.expectedFile;
        name = name.substr(0, name.find('.'));
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

class ExportCommandTest : public test::SitesFixture {};

TEST_F(ExportCommandTest, TheCommandExportsEverySiteAndClosesItsQuery) {
    auto window = openWith(sites);
    const std::string target = file("sites.csv");
    scripted.answerFileDialog(QString::fromStdString(target), 1);
    bool warned = false;
    scripted.answerModal([&](QDialog& form) {
        auto& dlg = dynamic_cast<TExportDlg&>(form);
        dlg.Pause = [](int) {};
        warned = dlg.WarningLbl->text().contains("passwords in clear text");
        click(dlg.SelectLnk);
        // The CSV type fixes the layout.
        EXPECT_TRUE(dlg.SepCom->isChecked());
        EXPECT_TRUE(dlg.DelDou->isChecked());
        EXPECT_FALSE(dlg.SeparatorGb->isEnabled());
        EXPECT_FALSE(dlg.DelOth->isEnabled());
        click(dlg.ExportLnk);
        click(dlg.CloseLnk);
    });
    window->ExportAc->trigger();

    EXPECT_TRUE(warned);
    EXPECT_EQ(bytesOf(target), expected("csv.txt"));
    // The action opens the query for the dialog and must not leave it open afterwards.
    EXPECT_FALSE(modules.ExportMod.ABSExportQry.Active());
    EXPECT_FALSE(window->modalFormVisible());
    ASSERT_EQ(scripted.fileDialogs.size(), 1u);
    const ui::FileDialogRequest& request = scripted.fileDialogs[0];
    EXPECT_EQ(request.kind, ui::FileDialogKind::Save);
    EXPECT_EQ(request.defaultSuffix, "txt");
    ASSERT_EQ(request.filters.size(), 3u);
    EXPECT_EQ(request.filters[0].name, "Text (Tab delimited) (*.txt)");
    EXPECT_EQ(request.filters[1].pattern, "*.csv");
    EXPECT_EQ(request.filters[2].name, "Other");
}

// A name typed without a suffix gets the chosen filter's, not always "txt".
TEST_F(ExportCommandTest, ANameWithoutSuffixGetsTheChosenFiltersSuffix) {
    auto window = openWith(sites);
    const struct {
        const char* typed;
        int filterIndex;
        // A missing suffix comes from the filter: sites becomes sites.csv under filter 1 and
        // sites.txt under 0, but stays as typed under Other. sites.dat keeps its own suffix even
        // under CSV.
        const char* written;
    } cases[] = {
        {"sites", 1, "sites.csv"},
        {"sites", 0, "sites.txt"},
        {"sites", 2, "sites"},
        {"sites.dat", 1, "sites.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.filterIndex));
        scripted.answerFileDialog(QString::fromStdString(file(c.typed)), c.filterIndex);
        QString shown;
        scripted.answerModal([&](QDialog& form) {
            auto& dlg = dynamic_cast<TExportDlg&>(form);
            click(dlg.SelectLnk);
            shown = dlg.FileNameEd->text();
            click(dlg.CloseLnk);
        });
        window->ExportAc->trigger();
        EXPECT_EQ(shown, QString::fromStdString(file(c.written)));
    }
}

TEST_F(ExportCommandTest, AFileThatCannotBeWrittenIsReportedAndTheDialogStaysOpen) {
    auto window = openWith(sites);
    scripted.answerFileDialog(QString::fromStdString(file("no such folder/sites.txt")), 0);
    // The two answers are taken in the order they were queued, one for each click on SelectLnk.
    scripted.answerFileDialog({}); // the second Select is cancelled
    scripted.answerModal([&](QDialog& form) {
        auto& dlg = dynamic_cast<TExportDlg&>(form);
        dlg.Pause = [](int) {};
        click(dlg.SelectLnk);
        click(dlg.ExportLnk);
        EXPECT_TRUE(dlg.isVisible());
        // A failed export is not counted and leaves the gauge at 0 and the caption at Cancel; a
        // successful one gives 1, 100 and Close.
        EXPECT_EQ(dlg.ExportCount, 0);
        EXPECT_EQ(dlg.WriteGauge->value(), 0);
        EXPECT_EQ(dlg.CloseLnk->Caption(), "Cancel");
        // Cancelling the file dialog keeps the chosen file.
        click(dlg.SelectLnk);
        EXPECT_TRUE(dlg.ExportLnk->isEnabled());
        click(dlg.CloseLnk);
    });
    window->ExportAc->trigger();
    ASSERT_EQ(scripted.messages.size(), 1u);
    EXPECT_EQ(scripted.messages[0].kind, ui::MessageKind::Error);
    EXPECT_TRUE(messages()[0].contains("no such folder"));
    // The query is closed after a failed export as well.
    EXPECT_FALSE(modules.ExportMod.ABSExportQry.Active());
}

} // namespace
} // namespace korvane
