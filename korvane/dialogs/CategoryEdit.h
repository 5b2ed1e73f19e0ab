#pragma once

#include "korvane/dialogs/LinkLbl.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogFrame.h"

#include <QLabel>

namespace korvane {

class TDataModules;

// The category editor: lists the categories other than the reserved "None" and adds,
// renames and deletes them in the Categories table. While a category is being added or
// renamed the list is locked and the window cannot be closed, so that the row being
// written is only ever left through Save or Cancel.
class TCategoryEditFrm : public ui::TDialogFrame {
    Q_OBJECT
public:
    // modules must outlive the window.
    TCategoryEditFrm(TDataModules& modules, QWidget* parent = nullptr);
    ~TCategoryEditFrm() override;

    // A category was added, renamed or deleted during the last showing.
    bool CategoryChanged() const { return FCategoryChanged; }
    // A category is being added or renamed.
    bool Editing() const { return FEditing; }

    ui::TDBGrid* CategoryDBGrid;
    TMyLinkLabel *NewLnk, *DeleteLnk, *SaveLnk, *CancelLnk, *CloseLnk;
    QWidget* EditPnl;
    QLabel* EditLbl;
    ui::TDBEdit* LabelEd;
    db::TDataSource CategorySrc;

    void NewLnkClick();
    void SaveLnkClick();
    void CancelLnkClick();
    void DeleteLnkClick();
    void CloseLnkClick();
    void LabelEdChange();
    void CategoryTblAfterEdit(db::TDataSet& DataSet);
    void CategoryTblAfterCancel(db::TDataSet& DataSet);

    // Refused while a category is being added or renamed.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void SetControlStates();
    // Locks the list while a row is being written, and unlocks it.
    void SetEditing(bool editing);
    bool inEditOrInsert() const;

    TDataModules& modules_;
    bool FCategoryChanged = false;
    bool FEditing = false;
};

} // namespace korvane
