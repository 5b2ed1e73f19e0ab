// "Password Health...": the sites whose passwords are reused, weak, short or empty. The check
// reads the passwords into memory only, writes nothing, and wipes them when done.
#include "korvane/Main.h"
#include "korvane/PasswordHealth.h"
#include "korvane/SiteLocate.h"
#include "korvane/data/DataModules.h"
#include "korvane/data/SecretField.h"
#include "korvane/dialogs/PasswordHealth.h"
#include "platform/os/ScopeGuard.h"
#include "platform/ui/UiServices.h"

namespace korvane {
namespace {

// Every site with its password.
class SitePasswords {
public:
    explicit SitePasswords(TRunTimeMod& query) {
        query.SetSQLText("Select Site, Password from Passwords order by Site");
        query.Open();
        const auto close = atScopeExit([&query] { query.Close(); });
        for (; !query.Eof(); query.Next())
            sites_.push_back({query.Fields(0).AsString(), secretValue(query.Fields(1))});
    }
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
