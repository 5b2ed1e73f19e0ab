// The Password Health window: the sites whose passwords are reused, weak, short or empty,
// read from a real vault, never showing a password and writing nothing.
#include "korvane/PasswordHealth.h"

#include "korvane/dialogs/PasswordHealth.h"
#include "tests/korvane/SitesFixture.h"

#include <filesystem>
#include <span>

namespace korvane {
namespace {

using Sites = std::vector<std::string>;

// One table feeds both the direct call of checkPasswordHealth and the vault behind the window, so
// a changed row changes the expected values of both tests.
struct VaultRow {
    const char* site;
    const char* password;
};

// Each site's password, and what is wrong with it.
const VaultRow kVault[] = {
    {"Bank", "correct horse battery staple"}, // reused with Mail
    {"Blank", ""},                            // empty
    {"Café", "pässwörd12é"},                  // short: 11 characters in 14 bytes
    {"Forum", "password"},                    // reused with News, weak, short
    {"Keys", "qwertyuiopasdf"},               // weak
    {"Mail", "correct horse battery staple"},
    {"News", "password"},
    {"Old", ""},              // empty, and not reused with Blank
    {"Shop", "Kx9#mQ2$vL7!"}, // sound: 12 characters are enough
    {"Wiki", "dR7#kq2Lp"},    // short
};

// Keeps the order of the rows, which is alphabetical in kVault; the expected lists follow the same
// order.
std::vector<SitePassword> sitePasswords(std::span<const VaultRow> rows) {
    std::vector<SitePassword> sites;
    for (const VaultRow& row : rows)
        sites.push_back({row.site, SecretString(row.password)});
    return sites;
}

TEST(PasswordHealth, SortsTheSitesByWhatIsWrongWithTheirPasswords) {
    const PasswordHealthReport report = checkPasswordHealth(sitePasswords(kVault));
    // Each inner list holds the sites that share one password. The empty passwords of Blank and
    // Old are equal too but form no group.
    EXPECT_EQ(report.reused, (std::vector<Sites>{{"Bank", "Mail"}, {"Forum", "News"}}));
    // Counts sites, not groups: 2 + 2 = 4.
    EXPECT_EQ(report.reusedSites(), 4u);
    EXPECT_EQ(report.weak, (Sites{"Forum", "Keys", "News"}));
    // A site can stand on several lists: Forum is reused, weak and short. Blank and Old have 0
    // characters but are listed as empty only, and Shop with exactly 12 is not short.
    EXPECT_EQ(report.shortPasswords, (Sites{"Café", "Forum", "News", "Wiki"}));
    EXPECT_EQ(report.empty, (Sites{"Blank", "Old"}));

    const VaultRow soundVault[] = {{"Shop", "Kx9#mQ2$vL7!"}};
    const PasswordHealthReport sound = checkPasswordHealth(sitePasswords(soundVault));
    EXPECT_TRUE(sound.reused.empty() && sound.weak.empty() && sound.shortPasswords.empty() &&
                sound.empty.empty());
}

class PasswordHealthTest : public test::SitesFixture {
protected:
    std::unique_ptr<TMainFrm> openVault() {
        std::vector<test::SiteRow> rows;
        for (const VaultRow& site : kVault)
            rows.push_back({site.site, "me", site.password});
        return openWith(rows);
    }
    // The list as text: each row indented by its depth.
    static QStringList listed(const QTreeWidget& tree) {
        QStringList lines;
        // std::function lets the lambda call itself by name. The invisible root is not listed, so
        // headings have depth 0 and no indent, the rows under them 2 spaces and the sites of a
        // reuse group 4.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            for (int i = 0; i < item->childCount(); ++i) {
                lines << QString(qsizetype{depth} * 2, ' ') + item->child(i)->text(0);
                walk(item->child(i), depth + 1);
            }
        };
        walk(tree.invisibleRootItem(), 0);
        return lines;
    }
    // Searches at every depth and takes the first hit. Forum would have three rows to choose from;
    // Keys and Old, which the test asks for, have one each. A site that is not listed fails the
    // test and gives nullptr.
    static QTreeWidgetItem* row(QTreeWidget& tree, const QString& site) {
        const auto found = tree.findItems(site, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_FALSE(found.isEmpty()) << site.toStdString();
        return found.isEmpty() ? nullptr : found.front();
    }
    // Maps each file's path to its bytes, so comparing two of these maps finds changed, added and
    // removed files alike.
    std::map<std::string, std::string> folderContents() {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
            if (entry.is_regular_file())
                files[entry.path().string()] = bytesOf(entry.path().string());
        return files;
    }
};

TEST_F(PasswordHealthTest, TheWindowListsTheSitesOpensOneInTheEditorAndWritesNothing) {
    auto window = openVault();
    // Taken after the vault has been opened, so that whatever opening writes does not count.
    const auto before = folderContents();
    QStringList shownLists;
    QStringList edited;
    // Queues two scripts for one round: the health window, in which choose opens a site, and then
    // the editor, which notes the site and cancels. The health window comes up again after the
    // editor, so the next round starts with a new script for it.
    auto editSite = [&](auto choose) {
        // choose is copied because it is a parameter of editSite and gone when the script runs.
        // The variables captured by reference live until the end of the test.
        scripted.answerModal([&, choose](QDialog& form) {
            auto& health = dynamic_cast<TPasswordHealthFrm&>(form);
            EXPECT_EQ(health.windowTitle(), "Password Health: 4 reused, 3 weak, 4 short, 2 empty");
            shownLists = listed(*health.HealthTv);
            choose(health);
        });
        scripted.answerModal([&](QDialog& form) {
            auto& editor = dynamic_cast<TEditFrm&>(form);
            edited << editor.SiteEd->text();
            click(editor.CancelLnk);
        });
    };
    // Enter on a site, then a double click on another, then Close.
    editSite([](TPasswordHealthFrm& health) {
        health.HealthTv->setCurrentItem(row(*health.HealthTv, "Keys"));
        QTest::keyClick(health.HealthTv, Qt::Key_Return);
    });
    editSite([](TPasswordHealthFrm& health) {
        QTreeWidget& tree = *health.HealthTv;
        QTreeWidgetItem* old = row(tree, "Old");
        // The row must be scrolled into view before its rectangle gives a point that can be
        // clicked. The rectangle is in viewport coordinates, so the clicks go to the viewport.
        tree.scrollToItem(old);
        const QPoint at = tree.visualItemRect(old).center();
        // A user's double click begins with a single click, so one is sent first.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    });
    scripted.answerModal([](QDialog& form) {
        auto& health = dynamic_cast<TPasswordHealthFrm&>(form);
        // A heading names no site: Enter on it opens nothing.
        health.HealthTv->setCurrentItem(health.HealthTv->topLevelItem(0));
        EXPECT_FALSE(health.EditSiteLnk->isEnabled());
        QTest::keyClick(health.HealthTv, Qt::Key_Return);
        // Enter must not close the window either, as it would through a default button.
        EXPECT_TRUE(form.isVisible());
        click(health.CloseLnk);
    });
    // Runs all five queued scripts: two rounds of health window and editor, then the health window
    // that is closed.
    window->PasswordHealth1->trigger();

    EXPECT_EQ(edited, (QStringList{"Keys", "Old"}));
    EXPECT_TRUE(scripted.unanswered.isEmpty()) << scripted.unanswered.join(", ").toStdString();
    // Each round overwrites shownLists, so this is the list of the second showing, after the first
    // editor was cancelled. A site stands under each heading that fits it: News appears three
    // times.
    EXPECT_EQ(shownLists,
              (QStringList{"Used on more than one site", "  The same password on 2 sites",
                           "    Bank", "    Mail", "  The same password on 2 sites", "    Forum",
                           "    News", "Weak: easy to guess", "  Forum", "  Keys", "  News",
                           "Short: fewer than 12 characters", "  Café", "  Forum", "  News",
                           "  Wiki", "Empty", "  Blank", "  Old"}));
    // No row is a password.
    for (const QString& line : shownLists)
        for (const VaultRow& site : kVault)
            EXPECT_NE(line.trimmed().toStdString(), site.password) << site.site;
    // EXPECT_TRUE on the comparison keeps a failure from printing the contents of the files, as
    // EXPECT_EQ would.
    EXPECT_TRUE(folderContents() == before);
    EXPECT_FALSE(window->modalFormVisible());
}

} // namespace
} // namespace korvane
