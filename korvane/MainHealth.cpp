// "Password Health...": the sites whose passwords are reused, weak, short or empty. The check
// reads the passwords into memory only, writes nothing, and wipes them when done.
#include "korvane/Main.h"
#include "korvane/PasswordHealth.h"
#include "korvane/SiteLocate.h"
#include "korvane/data/DataModules.h"
#include "korvane/dialogs/PasswordHealth.h"
#include "platform/os/ScopeGuard.h"
#include "platform/os/Secret.h"
#include "platform/ui/UiServices.h"

#include <algorithm>

namespace korvane {
namespace {

// Every site with its password; the passwords are wiped when it goes.
class SitePasswords {
public:
    explicit SitePasswords(TRunTimeMod& query) {
        query.SetSQLText("Select Site, Password from Passwords order by Site");
        query.Open();
        const auto close = atScopeExit([&query] { query.Close(); });
        // Room for all at once: a growing vector would leave short passwords behind.
        sites_.reserve(static_cast<size_t>(std::max(0, query.RecordCount())));
        for (; !query.Eof(); query.Next()) {
            // Copied into its place and wiped: a short password moved would leave its
            // characters in the string it came from.
            std::string password = query.Fields(1).AsString();
            sites_.emplace_back(query.Fields(0).AsString(), password);
            wipeSecret(password);
        }
    }
    ~SitePasswords() {
        for (SitePassword& site : sites_)
            wipeSecret(site.password);
    }
    SitePasswords(const SitePasswords&) = delete;
    SitePasswords& operator=(const SitePasswords&) = delete;

    const std::vector<SitePassword>& sites() const { return sites_; }

private:
    std::vector<SitePassword> sites_;
};

} // namespace

void TMainFrm::PasswordHealth1Click() {
    for (;;) {
        bool chosen = false;
        runGuarded(true, true, [&] {
            PasswordHealthFrm->ShowReport(
                checkPasswordHealth(SitePasswords(modules_.RunTimeMod).sites()));
            chosen = ui::services().showModal(*PasswordHealthFrm) == ui::mrOk;
        });
        if (!chosen)
            return;
        // The site is edited as the list's own: from the All Sites tab, where it is sure to be.
        SitePageControl->setCurrentWidget(DefaultTabSheet);
        SitePageControlChange();
        if (!ActiveDataSet ||
            !LocateSite(*ActiveDataSet, PasswordHealthFrm->ChosenSite().toStdString()))
            return;
        EditSiteExecute(nullptr);
    }
}

} // namespace korvane
