#pragma once

#include "korvane/data/VaultMerge.h"
#include "korvane/dialogs/LinkLbl.h"
#include "platform/ui/DialogFrame.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>

namespace korvane {

// Asks for the master password of another vault that does not open with the user's own.
class TOtherVaultPasswordFrm : public ui::TDialogFrame {
    Q_OBJECT
public:
    TOtherVaultPasswordFrm(const QString& fileName, QWidget* owner = nullptr);

    QLineEdit* PasswordEd;
    TMyLinkLabel* OpenLnk;
    TMyLinkLabel* CancelLnk;
};

// What differs between this vault and another, one row per Site: the values of each side
// (passwords hidden until shown) and, ticked, the rows that take the other vault's side.
// The user ticks rows one by one or all of one side; Merge gives mrOk with Differences
// holding the choices.
class TMergeVaultFrm : public ui::TDialogFrame {
    Q_OBJECT
public:
    TMergeVaultFrm(std::vector<TMergeDifference> differences, QWidget* owner = nullptr);

    std::vector<TMergeDifference> Differences;

    QTableWidget* DifferencesGrid;
    QCheckBox* ShowPasswordsCb;
    TMyLinkLabel* TakeAllOtherLnk;
    TMyLinkLabel* KeepAllLnk;
    TMyLinkLabel* MergeLnk;
    TMyLinkLabel* CancelLnk;

    enum Column { SiteCol, HereCol, ThereCol };
    // A row takes the other vault's side (its Site cell is ticked).
    bool takesOther(int row) const;
    void setTakesOther(int row, bool other);

private:
    void fill();
    // shown: whether the password is written out (only ever on screen) or masked.
    QString sideText(const TMergeDifference& difference, bool there, bool shown) const;
    QTableWidgetItem* sideItem(const TMergeDifference& difference, bool there) const;
};

} // namespace korvane
