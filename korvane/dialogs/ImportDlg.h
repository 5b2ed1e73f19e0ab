#pragma once

#include "korvane/data/SiteImport.h"
#include "korvane/dialogs/LinkLbl.h"
#include "platform/os/Secret.h"
#include "platform/ui/DialogFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <array>
#include <functional>

namespace korvane {

class TDataModules;

// Takes sites into the vault from a delimited text file the user picks: shows how its
// first rows map onto the site's fields, lets the user change the mapping and the way the
// file is written, lists what will not go in as it is with the user's choice for it, and
// imports in one transaction. Lives for one showing.
class TImportDlg : public ui::TDialogFrame {
    Q_OBJECT
public:
    // backUp makes the automatic backup the import waits for; false: do not import, and the
    // plan is made anew (the vault may have been loaded again).
    TImportDlg(QWidget* Owner, TDataModules& modules, std::function<bool()> backUp);

    // Sites were written during this showing.
    bool Imported = false;

    QLineEdit* FileNameEd;
    TMyLinkLabel* SelectLnk;
    QLabel* LayoutLbl;
    QComboBox* SeparatorCb;
    QLineEdit* SepOthEd;
    QComboBox* QuoteCb;
    QComboBox* EncodingCb;
    QCheckBox* FirstLineCB;
    // One per site field, in the order of allSiteFields: the column it takes.
    std::array<QComboBox*, siteFieldCount> ColumnCbs;
    QTableWidget* PreviewGrid;
    QListWidget* ProblemsLb;
    QComboBox* ExistingCb;
    QComboBox* WideCb;
    // For the existing site chosen in ProblemsLb: its own choice, or as for all.
    QComboBox* ThisSiteCb;
    QProgressBar* ImportGauge;
    TMyLinkLabel* ImportLnk;
    TMyLinkLabel* CloseLnk;

    void SelectLnkClick();
    // Reads the file, recognises its layout and shows it mapped.
    void OpenFile(const QString& FileName);
    // Reads the chosen file anew after a change of separator, quote or first line.
    void FormatChange();
    // Plans the import anew after a change of encoding or mapping.
    void MappingChange();
    void ThisSiteChange();
    void ImportLnkClick();

private:
    void showLayout();
    void fillColumnChoices(const std::vector<SecretString>& names);
    TImportLayout chosenLayout() const;
    TTextEncoding chosenEncoding() const;
    void showPlan();
    void updateLinks();
    void showItem(QListWidgetItem& item) const;
    void showOwnChoice();

    TDataModules& modules_;
    std::function<bool()> backUp_;
    SecretString bytes_;
    TImportLayout layout_;
    std::optional<TImportPlan> plan_;
    std::map<int, TExistingChoice> rowChoices_; // by line
    bool loading_ = false;
};

} // namespace korvane
