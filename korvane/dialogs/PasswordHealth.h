#pragma once

#include "korvane/PasswordHealth.h"
#include "korvane/dialogs/LinkLbl.h"
#include "platform/ui/DialogFrame.h"

#include <QTreeWidget>

namespace korvane {

// The sites whose passwords need attention, under what is wrong with them: reused (in groups
// of the sites that share one), weak, short, empty; the counts in the title. It shows no
// password. A double click or Enter on a site, or "Edit Site", closes it with OK and the
// site in ChosenSite, for the opener to show in the editor.
class TPasswordHealthFrm : public ui::TDialogFrame {
    Q_OBJECT
public:
    explicit TPasswordHealthFrm(QWidget* owner = nullptr);

    QTreeWidget* HealthTv;
    TMyLinkLabel *EditSiteLnk, *CloseLnk;

    // Shows the report: the title with its counts and the list.
    void ShowReport(const PasswordHealthReport& report);
    // The site chosen with OK; empty before.
    const QString& ChosenSite() const { return chosenSite_; }

    void EditSiteLnkClick();

private:
    // The site of the list's current row; empty on a row that names no site.
    QString currentSite() const;
    void UpdateEditSiteLnk();

    QString chosenSite_;
};

} // namespace korvane
