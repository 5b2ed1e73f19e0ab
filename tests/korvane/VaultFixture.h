#pragma once

#include "tests/korvane/MainFrmFixture.h"

#include <QTest>
#include <optional>
#include <sys/stat.h>

namespace korvane::test {

struct SiteRow {
    std::string site, userName, note;
    std::optional<std::string> url; // none: the field stays null
    std::string password, category = "00";
};

// The main window logged in on a real vault holding the given sites, and helpers to read
// files and the shown site list back.
class VaultFixture : public MainFrmFixture {
protected:
    std::unique_ptr<TMainFrm> openWith(const std::vector<SiteRow>& sites,
                                       const std::string& password = "pw") {
        makeDatabase(password);
        auto window = start();
        logIn(*window, QString::fromStdString(password));
        EXPECT_TRUE(modules.DataMod.Connected());
        addSites(sites);
        window->RefreshSiteLists();
        return window;
    }
    void addSites(const std::vector<SiteRow>& sites) {
        TPasswordMod& passwords = modules.PasswordMod;
        if (!passwords.Active())
            passwords.Open();
        for (const SiteRow& row : sites) {
            passwords.Insert();
            passwords.SetSite(row.site);
            passwords.SetUserName(row.userName);
            passwords.SetNote(row.note);
            if (row.url)
                passwords.SetURL(*row.url);
            passwords.SetPassword(row.password);
            passwords.SetCategory(row.category);
            passwords.Post();
        }
    }
    // The sites of the all-sites list, in its order.
    std::vector<std::string> shownSites() {
        std::vector<std::string> sites;
        TAllSitesMod& all = modules.AllSitesMod;
        if (!all.Active())
            return sites;
        all.First();
        while (!all.DataSet().Eof()) {
            sites.push_back(all.Site());
            all.DataSet().Next();
        }
        return sites;
    }
    static std::string bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static unsigned modeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    }
    static void click(QWidget* link) { QTest::mouseClick(link, Qt::LeftButton); }
};

// Sets the umask for a test and restores the one before.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskScope() { ::umask(previous_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t previous_;
};

} // namespace korvane::test
