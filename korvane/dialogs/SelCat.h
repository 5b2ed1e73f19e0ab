#pragma once

#include "korvane/dialogs/LinkLbl.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogFrame.h"

#include <string>

namespace korvane {

class TCategoryQMod;
class TNameValuePairs;

// The category picker: every category by label, "None" shown as "All Sites". OK gives the
// chosen category's code and stored label.
class TSelCatFrm : public ui::TDialogFrame {
    Q_OBJECT
public:
    // categories are the main window's code/label pairs; both must outlive the window.
    TSelCatFrm(TCategoryQMod& categoryQuery, const TNameValuePairs& categories,
               QWidget* parent = nullptr);
    ~TSelCatFrm() override;

    // The chosen category's code; "00" for the sites of every category.
    const std::string& NewCode() const { return FNewCode; }
    // Its stored label ("None", not "All Sites").
    const std::string& NewValue() const { return FNewValue; }

    ui::TDBGrid* CategoryDBGrid;
    TMyLinkLabel *NewCategoryLnk, *CancelLnk;
    db::TDataSource CategorySrc;

    void NewCategoryLnkClick();
    void CancelLnkClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    TCategoryQMod& categoryQuery_;
    const TNameValuePairs& categories_;
    std::string FNewCode;
    std::string FNewValue;
};

} // namespace korvane
